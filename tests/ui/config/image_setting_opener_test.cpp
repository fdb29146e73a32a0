// "Image settings" from the window: a LAN camera's dialog runs at once; a remote
// one opens only past its guards (a channel whose source no profile uses opens
// nothing) and once both reads succeeded, on a scratch copy
// of the record; a failed remote read shows its reason (with the fault's subcode)
// and no dialog.
#include "ui/main/onvifclient.h"

#include "app/device_caption.h"
#include "app/device_model.h"
#include "onvif/core/onvif_p2p_bridge.h"
#include "tests/ui/config/config_sim_env.h"
#include "ui/config/image_setting.h"
#include "ui/devices/device_tree.h"

#include <QLabel>

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The test's remote agent: each request of a "p2p://" device goes to the camera
// simulator on loopback, and its status and body come back.
const vxtest::CameraSim* g_bridged = nullptr;
// When set, the agent answers every request with this status and body instead.
std::optional<std::pair<int, std::string>> g_canned;

// Called for each request to a remote device. It returns the length of the reply, with the HTTP
// status in status, or 0 when there is no usable answer. Unless g_canned is set, g_bridged must
// point to a running simulator.
int forwardToSimulator(const char*, const char* path, const char* action, const char* request, int, char* reply,
    int size, int* status)
{
    const std::string body(request);
    if (g_canned.has_value()) {
        *status = g_canned->first;
        memcpy(reply, g_canned->second.data(), g_canned->second.size());
        reply[g_canned->second.size()] = '\0';
        return int(g_canned->second.size());
    }
    // Rebuilds the request as a plain HTTP POST. Content-Length is the byte length of the body,
    // and the SOAP action travels inside the content type.
    const auto [code, answer] = g_bridged->raw("POST " + std::string(path) +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/soap+xml; charset=utf-8; action=\"" + action +
        "\"\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    *status = code;
    // The terminating zero needs a place too, so an answer of exactly size bytes is refused: a
    // buffer of 100 takes at most 99.
    if (answer.empty() || int(answer.size()) >= size)
        return 0;
    memcpy(reply, answer.data(), answer.size());
    reply[answer.size()] = '\0';
    return int(answer.size());
}

// Opens the image settings of one simulated camera, as a LAN device or, after makeRemote, through
// the test's agent. The dialog handler notes the state of the dialog at the moment it opens, and
// the tests read those notes after the call, when the dialog may be gone.
class ImageSettingOpener : public ::testing::Test {
protected:
    void SetUp() override
    {
        OnvifClient::options().isLocalHost = [](const char*) { return true; };
        ASSERT_TRUE(sim.start(simOptions));
        window = std::make_unique<OnvifClient>();
        window->deviceTree()->setCurrentDeviceIndex(sim.env.store.deviceModel->index(0, 0));
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return sim.device->info_thread == 0 && sim.device->onvif_device.curProfile != nullptr; }, 30000));
        sim.sim.clear_log();
        sim.env.prompts.clear();
        // Runs in place of exec() and closes every dialog with Rejected, so no setting is
        // confirmed.
        Prompt::setDialogHandler([this](QDialog& dialog) {
            auto* image = qobject_cast<ImageSetting*>(&dialog);
            if (image == nullptr)
                return int(QDialog::Rejected);
            opened++;
            // Taken before any waiting, so it tells whether the reads were over when the dialog
            // opened. A LAN camera may still be reading here; a remote one must not be.
            loadedWhenOpened = image->settingsLoaded();
            remoteWhenOpened = image->isRemote();
            // Ends on loaded settings or on a box, since a failed read never loads anything and
            // would otherwise use up the full 30 seconds.
            title = image->windowTitle();
            // Worked in place of exec(): the reads of a LAN camera end meanwhile.
            if (!QTest::qWaitFor([&] { return image->settingsLoaded() || !sim.env.prompts.isEmpty(); }, 30000))
                ADD_FAILURE() << "the reads neither ended nor prompted";
            // Copied while the dialog is alive, after the wait, so it holds the value the reads
            // filled in.
            brightnessLabel = image->findChild<QLabel*>(QStringLiteral("labBrightness"))->text();
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        // The agent is unregistered before g_bridged is cleared, because a request arriving in
        // between would use the null pointer.
        p2p_register_http_handler(nullptr);
        g_bridged = nullptr;
        g_canned.reset();
        Prompt::setDialogHandler(nullptr);
        window.reset();
    }

    // Makes the record a remote device behind the test's agent that passes every guard.
    void makeRemote()
    {
        // Set before the handler is registered, as forwardToSimulator uses it from the first
        // request on.
        g_bridged = &sim.sim;
        p2p_register_http_handler(&forwardToSimulator);
        strcpy(sim.device->onvif_device.binfo.XAddr.host, "p2p://agent-1/cam-1");
        sim.device->is_p2p = 1;
        sim.device->state = 1;
        sim.device->login_required = 0;
        sim.device->onvif_device.Capabilities.Imaging.support = 1;
    }

    // Passed to the simulator in SetUp, so a derived fixture has to fill it in its constructor.
    std::vector<std::string> simOptions;
    vxtest::ConfigSimEnv sim;
    std::unique_ptr<OnvifClient> window;
    // Counts the image dialogs opened since the test last reset it.
    int opened = 0;
    bool loadedWhenOpened = false;
    bool remoteWhenOpened = false;
    QString title;
    QString brightnessLabel;
};

TEST_F(ImageSettingOpener, ALanCameraOpensAtOnceAndFillsWhenTheReadsReturn)
{
    window->slotImageSetting();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(remoteWhenOpened);
    EXPECT_EQ(title, QStringLiteral("Image settings - ") + deviceCaption(sim.device));
    // The handler waited for the reads, so this is the camera's value and not the label's initial
    // text.
    EXPECT_EQ(brightnessLabel, QStringLiteral("50"));
    // The angle brackets close the token on both sides, so a longer token starting the same way
    // would not match.
    EXPECT_TRUE(sim.lastBody("GetImagingSettings").find(">VideoSource_1<") != std::string::npos);
}

TEST_F(ImageSettingOpener, ARemoteChannelOpensOnlyPastItsGuardsWithItsSettingsRead)
{
    makeRemote();
    const QPersistentModelIndex row(sim.env.store.deviceModel->index(0, 0));
    // Each row breaks one condition that makeRemote has set up, and mend restores just that one.
    const struct {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> mend;
    } guards[] = {
        {"offline", [&] { sim.device->state = 0; }, [&] { sim.device->state = 1; }},
        {"login required", [&] { sim.device->login_required = 1; }, [&] { sim.device->login_required = 0; }},
        {"no imaging service", [&] { sim.device->onvif_device.Capabilities.Imaging.support = 0; },
            [&] { sim.device->onvif_device.Capabilities.Imaging.support = 1; }},
        {"read in flight", [&] { window->setRemoteReadInFlight(row, true); },
            [&] { window->setRemoteReadInFlight(row, false); }},
    };
    // The same call is made twice, with the guard broken and then mended. The second call opening
    // the dialog shows that this guard alone held back the first.
    for (const auto& guard : guards) {
        SCOPED_TRACE(guard.name);
        guard.spoil();
        window->openImageSettings(row);
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(sim.count("GetImagingSettings"), 0);
        guard.mend();
        window->openImageSettings(row);
        EXPECT_EQ(opened, 1);
        // A remote dialog opens only with its settings already read, unlike that of a LAN camera.
        EXPECT_TRUE(loadedWhenOpened);
        EXPECT_TRUE(remoteWhenOpened);
        EXPECT_EQ(brightnessLabel, QStringLiteral("50"));
        opened = 0;
        sim.sim.clear_log();
    }
    // The guards refuse silently, so any box is reported with its text.
    for (const PromptRequest& prompt : sim.env.prompts)
        ADD_FAILURE() << prompt.text.toStdString();
    // Without a current profile the device row names no source: the box, no dialog.
    sim.device->onvif_device.curProfile = nullptr;
    window->openImageSettings(row);
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].text,
        QStringLiteral("The selected remote channel did not provide an ONVIF video source token."));
    // The refusal comes before the read: without a source token there is nothing to ask the camera
    // for.
    EXPECT_EQ(sim.count("GetImagingSettings"), 0);
}

// A camera with two sources, so the device row has a channel row per source.
class ImageSettingOpenerChannels : public ImageSettingOpener {
protected:
    // Set in the constructor because the base SetUp starts the simulator with these options.
    ImageSettingOpenerChannels() { simOptions = {"--channels", "2"}; }
};

TEST_F(ImageSettingOpenerChannels, ARemoteChannelWithoutAProfileOfItsSourceOpensNothing)
{
    makeRemote();
    const QModelIndex deviceRow = sim.env.store.deviceModel->index(0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.env.store.deviceModel->rowCount(deviceRow) == 2; }, 30000));
    // Row 1 below the device is the second channel, which the next check ties to VideoSource_2.
    const QPersistentModelIndex channel(sim.env.store.deviceModel->index(1, 0, deviceRow));
    ASSERT_EQ(sim.env.store.deviceModel->videoSourceToken(channel), QStringLiteral("VideoSource_2"));
    // The source token fields of the profiles on the channel's source.
    std::vector<char*> sourceFields;
    // Collects pointers into the device record itself, so writing through them later changes the
    // source of these profiles in place.
    for (ONVIF_PROFILE* p = sim.device->onvif_device.profiles; p != nullptr; p = p->next)
        if (p->VideoSourceConfiguration != nullptr &&
            strcmp(p->VideoSourceConfiguration->VideoSourceConfiguration.SourceToken, "VideoSource_2") == 0)
            sourceFields.push_back(p->VideoSourceConfiguration->VideoSourceConfiguration.SourceToken);
    // With no field to overwrite, the rows below would all run on unchanged profiles.
    ASSERT_FALSE(sourceFields.empty());
    // The source must match exactly. The refused names are one character longer, one shorter, in
    // another case, and empty, so a prefix match or a comparison that ignores case would open a
    // dialog here.
    const struct {
        const char* profileSource; // what those profiles name as their source
        bool opens;
    } cases[] = {
        {"VideoSource_2", true},
        {"VideoSource_22", false},
        {"VideoSource_", false},
        {"videosource_2", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profileSource);
        for (char* field : sourceFields)
            strcpy(field, c.profileSource);
        opened = 0;
        sim.sim.clear_log();
        // The channel row is the same in every case; only the profiles change what they point to.
        window->openImageSettings(channel);
        EXPECT_EQ(opened, c.opens ? 1 : 0);
        // A refused channel must not even be read.
        EXPECT_EQ(sim.count("GetImagingSettings"), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_NE(sim.lastBody("GetImagingSettings").find(">VideoSource_2<"), std::string::npos);
        }
    }
    for (const PromptRequest& prompt : sim.env.prompts)
        ADD_FAILURE() << prompt.text.toStdString();
}

TEST_F(ImageSettingOpener, AFailedRemoteReadShowsItsReasonAndNoDialog)
{
    makeRemote();
    const QPersistentModelIndex row(sim.env.store.deviceModel->index(0, 0));
    // Stays in force for both halves of the test, so the remote and the LAN texts come from the
    // same fault.
    ASSERT_TRUE(sim.sim.control("{\"fault\": \"fault:NoSource\"}"));
    window->openImageSettings(row);
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(sim.env.prompts.size(), 1);
    const QString text = sim.env.prompts[0].text;
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("Could not read the camera's image settings (GetImagingSettings).\n\nReason: ")));
    // The camera's reason with its subcode, which differs from it.
    EXPECT_TRUE(text.endsWith(QStringLiteral(" (ter:NoSource)"))) << text.toStdString();
    // Both endings are checked because a text holding only the subcode would satisfy the first
    // one.
    EXPECT_FALSE(text.endsWith(QStringLiteral("Reason: (ter:NoSource)"))) << text.toStdString();
    // A LAN camera shows the reason alone.
    sim.env.prompts.clear();
    // Turns the record back into a LAN device, flag and address both, so the request goes straight
    // to the simulator.
    sim.device->is_p2p = 0;
    strcpy(sim.device->onvif_device.binfo.XAddr.host, "127.0.0.1");
    window->openImageSettings(row);
    // A LAN dialog is already open when its read fails, so here the box comes on top of a dialog
    // instead of replacing it.
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_FALSE(sim.env.prompts[0].text.contains(QStringLiteral("(ter:NoSource)")));
    ASSERT_TRUE(sim.sim.control("{\"fault\": null}"));
}

TEST_F(ImageSettingOpener, ARemoteReadErrorGivesTheReasonWithTheSubcodeOnce)
{
    makeRemote();
    const QPersistentModelIndex row(sim.env.store.deviceModel->index(0, 0));
    // Builds a SOAP 1.2 fault. An empty subcode leaves the whole Subcode element out, which
    // differs from sending an empty one.
    const auto fault = [](const char* reason, const char* subcode) {
        return std::string("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
                           "xmlns:ter=\"http://www.onvif.org/ver10/error\"><s:Body><s:Fault><s:Code><s:Value>s:Sender"
                           "</s:Value>") +
            (subcode[0] != '\0' ? std::string("<s:Subcode><s:Value>") + subcode + "</s:Value></s:Subcode>" : "") +
            "</s:Code><s:Reason><s:Text xml:lang=\"en\">" + reason + "</s:Text></s:Reason></s:Fault></s:Body></s:Envelope>";
    };
    // The subcode is added in parentheses only when it says more than the reason: an equal text is
    // shown once, and an empty reason leaves the subcode alone. A reason of blanks counts as
    // empty. A fault sent with status 200 is a failure as well.
    const struct {
        int status;
        const char* reason;
        const char* subcode;
        const char* shown; // after "Reason: "
    } cases[] = {
        {500, "Sensor busy", "", "Sensor busy"},
        {500, "Sensor busy", "ter:Busy", "Sensor busy (ter:Busy)"},
        {500, "ter:Busy", "ter:Busy", "ter:Busy"},
        {200, "", "ter:Busy", "ter:Busy"},
        {200, "   ", "", "The camera did not provide an error description."},
        // A refused login says so, without the subcode.
        {401, "Not authorized", "ter:NotAuthorized", "Authentication failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // From here the agent answers by itself and the simulator sees no request, so the status
        // and the fault text can be combined freely.
        g_canned = std::make_pair(c.status, fault(c.reason, c.subcode));
        sim.env.prompts.clear();
        window->openImageSettings(row);
        // A failed remote read ends in the box alone, whatever the fault looked like.
        EXPECT_EQ(opened, 0);
        ASSERT_EQ(sim.env.prompts.size(), 1);
        EXPECT_EQ(sim.env.prompts[0].text,
            QStringLiteral("Could not read the camera's image settings (GetImagingSettings).\n\nReason: ") +
                QString::fromUtf8(c.shown));
    }
}

} // namespace
