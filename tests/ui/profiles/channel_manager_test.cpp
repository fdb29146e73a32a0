// The channel managers on the camera simulator, Media and Media2: the tree, create
// with and without sources, edit (order, arguments, mends), delete, failures, and
// a camera that stops answering.
#include "ui/profiles/channel_manager.h"

#include "app/device_caption.h"
#include "tests/onvif/onvif_schema_check.h"
#include "tests/ui/profiles/profile_sim_env.h"
#include "ui/kit/device_call.h"
#include "ui/profiles/profile_tree_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using vxtest::ProfileSimEnv;

// Opens the variant under test without a parent and returns it once its first reads have ended, so
// callers can check the tree and lists straight away. The caller owns the dialog.
std::unique_ptr<ChannelManager> openDialog(ProfileSimEnv& sim, bool media2)
{
    std::unique_ptr<ChannelManager> dialog = media2
        ? std::make_unique<ChannelManager2>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags())
        : std::make_unique<ChannelManager>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function with
    // a result does not allow.
    EXPECT_TRUE(ProfileSimEnv::waitIdle(*dialog));
    return dialog;
}

// Finds a widget at any depth by object name and class together, so a widget of the right name but
// another class counts as missing. The failure prints the name that was asked for.
template <typename W> W* child(QWidget& dialog, const char* name)
{
    W* w = dialog.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

QTreeWidget* tree(ChannelManager& d)
{
    return child<QTreeWidget>(d, "treeWidget");
}

// Clicks a button and waits until the step it started has ended.
void click(ChannelManager& d, const char* button)
{
    // The spy must exist before the click, because a step that ends at once emits callEnded inside
    // it. wait() waits for a further signal, so it is run just when none has been recorded yet.
    QSignalSpy ended(&d, &ChannelManager::callEnded);
    child<QPushButton>(d, button)->click();
    if (ended.isEmpty())
        EXPECT_TRUE(ended.wait(30000)) << button;
}

// Profile names in tree order, so that a comparison with a list checks the order as well as the
// content.
QStringList topNames(ChannelManager& d)
{
    QStringList out;
    for (int i = 0; i < tree(d)->topLevelItemCount(); i++)
        out.append(tree(d)->topLevelItem(i)->text(0));
    return out;
}

// Makes the row under the profile with this name current (any depth).
bool selectUnder(ChannelManager& d, const QString& name, int depth)
{
    // The first profile with this name wins; false means there is none, and the current row is
    // left as it was.
    for (int i = 0; i < tree(d)->topLevelItemCount(); i++) {
        QTreeWidgetItem* item = tree(d)->topLevelItem(i);
        if (item->text(0) != name)
            continue;
        // Rows are built on expansion. Without this step childCount() would be 0 and the walk
        // below would stop on the profile itself.
        tree(d)->expandItem(item);
        // Steps to the last child each time: depth 0 stays on the profile, 1 gives its last row, 2
        // the last row inside that one. A row without children ends the walk early.
        for (int n = 0; n < depth && item->childCount() > 0; n++)
            item = item->child(item->childCount() - 1);
        tree(d)->setCurrentItem(item);
        return true;
    }
    return false;
}

// A plain substring search in the sent text, so parts that span several elements check their order
// and that nothing stands between them.
bool has(const std::string& body, const std::string& part)
{
    return body.find(part) != std::string::npos;
}

// Runs each test below against both services: the parameter is false for Media and true for
// Media2. Every test gets a fixture, and so a simulated camera, of its own; profiles created or
// refusals set in one test do not reach the next.
class ChannelManagerSim : public ::testing::TestWithParam<bool> {
protected:
    // A fatal failure here keeps the test body from running, so the tests can count on a device
    // that has been read.
    void SetUp() override { ASSERT_TRUE(sim.startAndRead()); }
    bool media2() const { return GetParam(); }
    // What the simulated camera holds, as JSON text. Tests compare it with the tree to tell a
    // change on the camera from one that is merely displayed.
    std::string state() const { return sim.sim.state(); }
    ProfileSimEnv sim;
};

TEST_P(ChannelManagerSim, TreeListsEveryProfileWithItsConfigurations)
{
    auto d = openDialog(sim, media2());
    // Titled with the camera as the tree names it, and its address.
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Channel Manager - ") + deviceCaption(sim.device));
    EXPECT_TRUE(d->windowTitle().endsWith(QStringLiteral(" \u00b7 127.0.0.1"))) << d->windowTitle().toStdString();
    EXPECT_EQ(topNames(*d), QStringList({"mainStream", "subStream"}));
    // The text column shows the name, while the user data carries the token that identifies the
    // profile to the camera.
    EXPECT_EQ(tree(*d)->topLevelItem(0)->data(0, Qt::UserRole).toString(), QStringLiteral("Profile_1"));
    // Opening selects nothing, so a test that edits or deletes must first make a row current.
    EXPECT_EQ(tree(*d)->currentItem(), nullptr);
    ProfileSimEnv::expandProfiles(*tree(*d));
    const QStringList lines = profileTreeLines(*tree(*d));
    // Two spaces stand for one level in the tree, so a profile's own rows start with two and the
    // rows of its configurations with four.
    EXPECT_EQ(lines.mid(0, 4), QStringList({"mainStream", "  name: mainStream", "  token: Profile_1", "  fixed: true"}));
    for (const char* heading : {"  Video Source Configuration:", "  Audio Source Configuration:",
             "  Video Encoder Configuration:", "  Audio Encoder Configuration:", "  PTZ Configuration:"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(heading))) << heading;
    // The camera counts who uses what: both profiles share the source configuration.
    EXPECT_TRUE(lines.contains(QStringLiteral("    use count: 2")));
    if (media2()) {
        // "All", as the schema spells it: a camera that checks answers configurations.
        const std::string body = sim.lastBody("GetProfiles");
        EXPECT_TRUE(has(body, "<tr2:Type>All</tr2:Type>")) << body;
        EXPECT_EQ(vxtest::onvif_schema_validate(body), "valid") << body;
    }
    EXPECT_TRUE(sim.env.prompts.isEmpty());
    // Opening and reading must not count as a change.
    EXPECT_FALSE(d->changed);
}

// A profile's rows are built when it is first expanded, once: the tree opens with
// a collapsed item per profile that offers to expand, and a profile filled on
// expansion reads as one filled for a listing.
TEST_P(ChannelManagerSim, AProfilesRowsAreBuiltOnItsFirstExpansion)
{
    auto d = openDialog(sim, media2());
    QTreeWidget* t = tree(*d);
    ASSERT_EQ(t->topLevelItemCount(), 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(t->topLevelItem(i)->childCount(), 0);
        // Qt by default draws the expand mark just for items that have children. These have none
        // yet, so without ShowIndicator the operator could not expand them.
        EXPECT_EQ(t->topLevelItem(i)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    }
    QTreeWidgetItem* main = t->topLevelItem(0);
    t->expandItem(main);
    // The second argument is the starting level: with 1 the rows are indented by two spaces, as
    // they are in a listing of the whole tree.
    const QStringList expanded = profileTreeLines(*main, 1);
    ASSERT_GT(expanded.size(), 10);
    EXPECT_EQ(expanded.mid(0, 4), QStringList({"  name: mainStream", "  token: Profile_1", "  fixed: true",
                                      "  Video Source Configuration:"}));
    // Expanding one profile must leave the other one unbuilt.
    EXPECT_EQ(t->topLevelItem(1)->childCount(), 0);
    // Collapsed and expanded again: nothing is added twice.
    t->collapseItem(main);
    t->expandItem(main);
    EXPECT_EQ(profileTreeLines(*main, 1), expanded);

    // The same rows as a profile filled for a listing of the whole tree.
    auto other = openDialog(sim, media2());
    // Builds the rows of all profiles without expanding them, as the last check of this test
    // confirms.
    other->fillAllProfiles();
    EXPECT_EQ(profileTreeLines(*tree(*other)->topLevelItem(0), 1), expanded);
    EXPECT_GT(tree(*other)->topLevelItem(1)->childCount(), 0);
    EXPECT_FALSE(tree(*other)->topLevelItem(0)->isExpanded());
}

// Calls the entry methods directly with records made by hand, to check the rows for values the
// simulator does not send, and the lookup of sources and nodes in the data stored with the device.
TEST_P(ChannelManagerSim, EntriesLookUpTheStoredSourcesAndNodes)
{
    auto d = openDialog(sim, media2());
    ONVIF_DEVICE& dev = sim.device->onvif_device;
    ASSERT_NE(dev.VideoSources, nullptr);
    ASSERT_NE(dev.PTZNodes, nullptr);
    // Runs one entry method on a parent item that belongs to no tree and returns the rows it
    // added. The lines are taken as text because the parent deletes its children when the lambda
    // ends.
    auto fill = [](const std::function<void(QTreeWidgetItem*)>& entry) {
        QTreeWidgetItem parent;
        entry(&parent);
        return profileTreeLines(parent, 0);
    };

    // The braces zero the whole record, so fields not set here read as empty text or 0.
    onvif_VideoSourceConfiguration source{};
    strcpy(source.token, "VSC_x");
    // The token comes from the device's own list, so the lookup is bound to find its source and
    // add the "Video Source:" group.
    strcpy(source.SourceToken, dev.VideoSources->VideoSource.token);
    const QStringList sourceRows = fill([&](QTreeWidgetItem* p) { d->addVideoSourceConfiguration(&source, p); });
    EXPECT_TRUE(sourceRows.contains(QStringLiteral("Video Source:"))) << sourceRows.join('\n').toStdString();
    EXPECT_TRUE(sourceRows.contains(QStringLiteral("  token: %1").arg(QString::fromLatin1(dev.VideoSources->VideoSource.token))));

    onvif_PTZConfiguration ptz{};
    strcpy(ptz.NodeToken, dev.PTZNodes->PTZNode.token);
    const QStringList ptzRows = fill([&](QTreeWidgetItem* p) { d->addPTZConfiguration(&ptz, p); });
    // Empty fields keep their row, with nothing after the label, instead of being left out.
    EXPECT_EQ(ptzRows.mid(0, 3), QStringList({"name: ", "token: ", "use count: 0"}));
    EXPECT_TRUE(ptzRows.contains(QStringLiteral("PTZ Node:"))) << ptzRows.join('\n').toStdString();
    // An unknown node or source only lacks its group.
    strcpy(ptz.NodeToken, "no-such-node");
    EXPECT_FALSE(fill([&](QTreeWidgetItem* p) { d->addPTZConfiguration(&ptz, p); }).contains(QStringLiteral("PTZ Node:")));

    onvif_MulticastConfiguration multicast{};
    // A negative TTL must be shown as it stands.
    multicast.TTL = -1;
    EXPECT_EQ(fill([&](QTreeWidgetItem* p) { d->addMulticast(&multicast, p); }),
        QStringList({"ip address: ", "port: 0", "TTL: -1", "auto start: false"}));
    if (media2()) {
        onvif_VideoEncoder2Configuration encoder{};
        strcpy(encoder.Encoding, "H265");
        const QStringList rows = fill([&](QTreeWidgetItem* p) {
            // The cast holds because openDialog() built a ChannelManager2 for this parameter.
            static_cast<ChannelManager2&>(*d).addVideoEncoder2Configuration(&encoder, p);
        });
        // The whole list is compared, so a zeroed encoder must give these six rows and no more.
        EXPECT_EQ(rows, QStringList({"name: ", "token: ", "use count: 0", "encoding: H265", "resolution: 0x0", "quality: 0"}));
    } else {
        onvif_VideoEncoderConfiguration encoder{};
        // A value outside the enumeration must still give a readable row; the expected text is
        // H264.
        encoder.Encoding = onvif_VideoEncoding(-1);
        const QStringList rows = fill([&](QTreeWidgetItem* p) { d->addVideoEncoderConfiguration(&encoder, p); });
        // The first eight rows end with the multicast heading; what follows it is not compared
        // here.
        EXPECT_EQ(rows.mid(0, 8), QStringList({"name: ", "token: ", "use count: 0", "encoding: H264", "resolution: 0x0",
                                      "session timeout: 0s", "quality: 0", "multicast:"}));
    }
}

TEST_P(ChannelManagerSim, FailedProfileReadLeavesAnEmptyTreeAndNoBox)
{
    // The reply stops inside a tag, so it cannot be parsed and the profile read fails, while the
    // other reads of the dialog get their usual answers.
    ASSERT_TRUE(sim.sim.control(media2() ? "{\"raw\": {\"tr2:GetProfiles\": \"<tr2:Bad\"}}"
                                         : "{\"raw\": {\"trt:GetProfiles\": \"<trt:Bad\"}}"));
    auto d = openDialog(sim, media2());
    EXPECT_EQ(tree(*d)->topLevelItemCount(), 0);
    EXPECT_TRUE(sim.env.prompts.isEmpty());
    // Create still has its sources.
    EXPECT_GT(child<QComboBox>(*d, "cmbVideoSourceConfig")->count(), 0);
}

// Both cases run on one camera, so the second dialog already lists the profile made by the first.
// The cases differ in whether the source groups are checked.
TEST_P(ChannelManagerSim, CreateWithAndWithoutSources)
{
    const struct {
        bool sources;
        const char* name;
    } cases[] = {{true, "with sources"}, {false, "bare"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so that the request counts below do not include the additions of the
        // case before.
        sim.sim.clear_log();
        auto d = openDialog(sim, media2());
        child<QPushButton>(*d, "btnCreate")->click();
        // The button turns the page inside the click, so no callEnded is awaited. Index 0 is the
        // tree, 1 the create page and 2 the edit page.
        EXPECT_EQ(child<QStackedWidget>(*d, "stackedWidget")->currentIndex(), 1);
        child<QLineEdit>(*d, "editChannelName")->setText(QString::fromLatin1(c.name));
        // The check mark of the group decides whether its source goes into the new profile.
        child<QGroupBox>(*d, "grpVideo")->setChecked(c.sources);
        child<QGroupBox>(*d, "grpAudio")->setChecked(c.sources);
        click(*d, "btnCreateApply");
        EXPECT_EQ(child<QStackedWidget>(*d, "stackedWidget")->currentIndex(), 0);
        EXPECT_TRUE(d->changed);
        // The new profile shows up in the tree without the dialog being opened again.
        EXPECT_TRUE(topNames(*d).contains(QString::fromLatin1(c.name)));
        const std::string body = sim.lastBody("CreateProfile");
        EXPECT_EQ(vxtest::onvif_schema_validate(body), "valid") << body;
        if (media2()) {
            EXPECT_EQ(sim.count("AddVideoSourceConfiguration"), 0);
            // Compared with the case's flag, so it works both ways: with sources the type and
            // token must be in the request, and for the bare profile they must be absent.
            EXPECT_EQ(has(body, "<tr2:Type>VideoSource</tr2:Type><tr2:Token>VSC_1</tr2:Token>"), c.sources) << body;
            EXPECT_EQ(has(body, "<tr2:Type>AudioSource</tr2:Type><tr2:Token>ASC_1</tr2:Token>"), c.sources) << body;
        } else {
            EXPECT_FALSE(has(body, "Token>")) << body; // the camera picks the token
            // Over Media a source is added by a request of its own after CreateProfile, so with
            // sources one of each kind is expected and for the bare profile none.
            EXPECT_EQ(sim.count("AddVideoSourceConfiguration"), c.sources ? 1 : 0);
            EXPECT_EQ(sim.count("AddAudioSourceConfiguration"), c.sources ? 1 : 0);
            if (c.sources)
                EXPECT_TRUE(has(sim.lastBody("AddVideoSourceConfiguration"), "VSC_1"));
        }
        // The tree alone could mislead, so the camera's own state must hold the name too.
        const std::string st = state();
        EXPECT_TRUE(has(st, std::string("\"name\": \"") + c.name + "\"")) << st;
    }
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

TEST_P(ChannelManagerSim, RefusedCreateKeepsThePageAndTellsWhy)
{
    // A refusal pairs an operation with a value its request carries, here the profile name.
    // Creating a profile under another name would still work.
    ASSERT_TRUE(sim.sim.control("{\"refuse\": [[\"CreateProfile\", \"nope\"]]}"));
    auto d = openDialog(sim, media2());
    child<QPushButton>(*d, "btnCreate")->click();
    child<QLineEdit>(*d, "editChannelName")->setText(QStringLiteral("nope"));
    click(*d, "btnCreateApply");
    // The create page stays open after the refusal instead of returning to the tree.
    EXPECT_EQ(child<QStackedWidget>(*d, "stackedWidget")->currentIndex(), 1);
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].title, QStringLiteral("Create"));
    // Just the start is compared, since the reason that follows is not fixed by this test.
    EXPECT_TRUE(sim.env.prompts[0].text.startsWith(QStringLiteral("Create profile failed! reason : "))) << sim.env.prompts[0].text.toStdString();
    EXPECT_FALSE(d->changed);
}

TEST_P(ChannelManagerSim, RefusedSourceAdditionIsTold)
{
    if (media2())
        GTEST_SKIP() << "Media2 sends the sources inside CreateProfile";
    // CreateProfile and the video source are taken; the audio source alone is refused, so one box
    // is expected.
    ASSERT_TRUE(sim.sim.control("{\"refuse\": [[\"AddAudioSourceConfiguration\", \"ASC_1\"]]}"));
    auto d = openDialog(sim, false);
    child<QPushButton>(*d, "btnCreate")->click();
    // The group boxes are not touched, so this relies on the audio group being checked when the
    // page opens.
    click(*d, "btnCreateApply");
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].title, QStringLiteral("Create"));
    EXPECT_TRUE(sim.env.prompts[0].text.startsWith(QStringLiteral("Add source configuration failed! reason : ")));
    EXPECT_TRUE(d->changed); // the profile exists all the same
}

// Creates a profile with both sources through the page and opens it for editing.
void createAndEdit(ProfileSimEnv& sim, ChannelManager& d, const QString& name)
{
    child<QPushButton>(d, "btnCreate")->click();
    child<QLineEdit>(d, "editChannelName")->setText(name);
    child<QGroupBox>(d, "grpVideo")->setChecked(true);
    child<QGroupBox>(d, "grpAudio")->setChecked(true);
    click(d, "btnCreateApply");
    // Depth 2 makes a row inside the profile's last group current, so Edit has to find the profile
    // from a nested row. A failed ASSERT leaves just this helper, and the caller goes on; it needs
    // a check of its own, such as editPageRead().
    ASSERT_TRUE(selectUnder(d, name, 2));
    sim.sim.clear_log();
    click(d, "btnEdit");
    ASSERT_EQ(child<QStackedWidget>(d, "stackedWidget")->currentIndex(), 2);
}

// Applies an edit that checks two boxes and leaves the others unchecked. A checked kind is sent as
// an addition and an unchecked one as a removal, even if the profile never held it.
TEST_P(ChannelManagerSim, EditSendsEveryKindInOrder)
{
    auto d = openDialog(sim, media2());
    createAndEdit(sim, *d, QStringLiteral("edited"));
    ASSERT_TRUE(d->editPageRead());
    EXPECT_TRUE(child<QPushButton>(*d, "btnEditApply")->isEnabled());
    // A new profile holds no encoder: every box starts unchecked, the lists filled.
    EXPECT_FALSE(child<QCheckBox>(*d, "chkVideoEncoder")->isChecked());
    QComboBox* encoders = child<QComboBox>(*d, "cmbVideoEncoder");
    // The list entries carry the token as their data. A token that is not there gives -1, and
    // choosing that index would silently clear the selection, hence the check before it is used.
    const int spare = encoders->findData(QStringLiteral("VE_Spare_1"));
    ASSERT_GE(spare, 0);
    encoders->setCurrentIndex(spare);
    child<QCheckBox>(*d, "chkVideoEncoder")->setChecked(true);
    // PTZ checked over an empty list: an Add with an empty token.
    child<QComboBox>(*d, "cmbPTZ")->clear();
    child<QCheckBox>(*d, "chkPTZ")->setChecked(true);
    // Drops the reads made when the page opened, so that the log starts with what Apply sends.
    sim.sim.clear_log();
    click(*d, "btnEditApply");
    EXPECT_EQ(child<QStackedWidget>(*d, "stackedWidget")->currentIndex(), 0);
    EXPECT_TRUE(d->changed);
    // Keeps the requests whose name starts with Add or Remove, in the order sent; reads such as
    // GetProfiles are passed over.
    std::vector<std::string> writes;
    for (const std::string& op : sim.ops())
        if (op.rfind("Add", 0) == 0 || op.rfind("Remove", 0) == 0)
            writes.push_back(op);
    if (media2()) {
        // Media2 packs all additions into one request and all removals into a second, so five
        // kinds take two calls.
        EXPECT_EQ(writes, std::vector<std::string>({"AddConfiguration", "RemoveConfiguration"}));
        const std::string add = sim.lastBody("AddConfiguration");
        // The empty token may be written as an open and close pair or as a self-closed element,
        // and both forms are accepted.
        EXPECT_TRUE(has(add, "<tr2:Type>VideoEncoder</tr2:Type><tr2:Token>VE_Spare_1</tr2:Token></tr2:Configuration>"
                             "<tr2:Configuration><tr2:Type>PTZ</tr2:Type><tr2:Token></tr2:Token>")
            || has(add, "<tr2:Type>PTZ</tr2:Type><tr2:Token/>"))
            << add;
        const std::string drop = sim.lastBody("RemoveConfiguration");
        // Removals name the type without a token. The text is matched as one run, which fixes the
        // order: audio encoder, analytics, metadata.
        EXPECT_TRUE(has(drop, "<tr2:Type>AudioEncoder</tr2:Type></tr2:Configuration><tr2:Configuration><tr2:Type>"
                              "Analytics</tr2:Type></tr2:Configuration><tr2:Configuration><tr2:Type>Metadata"))
            << drop;
        EXPECT_EQ(vxtest::onvif_schema_validate(drop), "valid") << drop;
    } else {
        // Media has one call per kind. They go out in the order of the kinds, so the PTZ addition
        // stands between two removals instead of being grouped with the other addition.
        EXPECT_EQ(writes, std::vector<std::string>({"AddVideoEncoderConfiguration", "RemoveAudioEncoderConfiguration",
                              "RemoveVideoAnalyticsConfiguration", "AddPTZConfiguration",
                              "RemoveMetadataConfiguration"}));
        EXPECT_TRUE(has(sim.lastBody("AddVideoEncoderConfiguration"), "VE_Spare_1"));
        EXPECT_EQ(vxtest::onvif_schema_validate(sim.lastBody("AddVideoEncoderConfiguration")), "valid");
    }
    // The empty PTZ token is refused, and told: over Media the other calls stand
    // (the spare encoder is the profile's), over Media2 the one request fails whole.
    EXPECT_EQ(has(state(), "\"video_encoder\": \"VE_Spare_1\""), !media2()) << state();
    // One box for the whole edit, however many calls it took.
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].title, QStringLiteral("Edit"));
    EXPECT_TRUE(sim.env.prompts[0].text.startsWith(QStringLiteral("Edit profile failed! reason : ")));
}

TEST_P(ChannelManagerSim, UnchangedEditRepeatsWithoutTellingRefusals)
{
    // The camera refuses repeating what a profile holds; the operator changed nothing.
    ASSERT_TRUE(sim.sim.control("{\"refuse\": [[\"AddVideoEncoderConfiguration\", \"VE_Profile_1\"], "
                                "[\"RemoveMetadataConfiguration\", \"Profile_1\"], "
                                "[\"AddConfiguration\", \"VE_Profile_1\"], [\"RemoveConfiguration\", \"Profile_1\"]]}"));
    auto d = openDialog(sim, media2());
    // Depth 0 leaves the profile's own row current, so Edit must work from there as well as from a
    // nested row.
    ASSERT_TRUE(selectUnder(*d, QStringLiteral("mainStream"), 0));
    click(*d, "btnEdit");
    // The page shows what the profile holds: the box is checked and the list stands on that
    // encoder's token.
    EXPECT_TRUE(child<QCheckBox>(*d, "chkVideoEncoder")->isChecked());
    EXPECT_EQ(child<QComboBox>(*d, "cmbVideoEncoder")->currentData().toString(), QStringLiteral("VE_Profile_1"));
    sim.sim.clear_log();
    click(*d, "btnEditApply");
    // Shows that the refused request really went out. Without this, the empty prompt list could
    // also mean that nothing was sent.
    EXPECT_GE(sim.count(media2() ? "AddConfiguration" : "AddVideoEncoderConfiguration"), 1);
    EXPECT_TRUE(sim.env.prompts.isEmpty()) << sim.promptTexts().join('|').toStdString();
    // Apply counts as a change even when the operator altered nothing and the camera refused the
    // repeats.
    EXPECT_TRUE(d->changed);
}

TEST_P(ChannelManagerSim, UnreadProfileKeepsApplyOff)
{
    // The edit read fails: nothing shown, so Apply would strip every configuration.
    ASSERT_TRUE(sim.sim.control(media2() ? "{\"refuse\": [[\"GetProfiles\", \"Profile_1\"]]}"
                                         : "{\"refuse\": [[\"GetProfile\", \"Profile_1\"]]}"));
    auto d = openDialog(sim, media2());
    ASSERT_TRUE(selectUnder(*d, QStringLiteral("mainStream"), 1));
    click(*d, "btnEdit");
    // The edit page opens even though its read failed; what protects the profile is that Apply
    // stays off.
    EXPECT_EQ(child<QStackedWidget>(*d, "stackedWidget")->currentIndex(), 2);
    EXPECT_FALSE(d->editPageRead());
    EXPECT_FALSE(child<QPushButton>(*d, "btnEditApply")->isEnabled());
    sim.sim.clear_log();
    // Clicking a disabled button does nothing, so the slot is called directly to test its own
    // check for an unread page.
    d->slotEditApply();
    // No step is expected to start, so there is no signal to wait for. The short wait gives a
    // wrongly started request time to reach the log.
    QTest::qWait(50);
    for (const std::string& op : sim.ops())
        EXPECT_TRUE(op.rfind("Remove", 0) != 0 && op.rfind("Add", 0) != 0) << op;
    EXPECT_FALSE(d->changed);
    // The camera must still hold the encoder the profile had before.
    EXPECT_TRUE(has(state(), "\"video_encoder\": \"VE_Profile_1\"")) << state();
}

// A fixed profile is refused with its own text before anything is sent.
TEST_P(ChannelManagerSim, DeleteOfAFixedProfileIsRefusedWithoutARequest)
{
    auto d = openDialog(sim, media2());
    ASSERT_TRUE(selectUnder(*d, QStringLiteral("subStream"), 2));
    // All rows are built before the listing is taken, so the comparison after the refusal covers
    // the configurations too.
    ProfileSimEnv::expandProfiles(*tree(*d));
    const QStringList before = profileTreeLines(*tree(*d));
    sim.sim.clear_log();
    // click() waits for callEnded, so a refusal made without any request must emit it as well.
    click(*d, "btnDelete");
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].title, QStringLiteral("Delete"));
    EXPECT_EQ(sim.env.prompts[0].text, QStringLiteral("Profile subStream is fixed and cannot be deleted."));
    // The name comes from the camera; as plain text, markup in it would be shown and not
    // interpreted.
    EXPECT_EQ(sim.env.prompts[0].textFormat, Qt::PlainText);
    // Nothing at all may be sent, not even a fresh read of the profiles.
    EXPECT_TRUE(sim.ops().empty()) << sim.ops().size();
    EXPECT_EQ(profileTreeLines(*tree(*d)), before);
    EXPECT_FALSE(d->changed);
    // Also before the profile's rows were ever built.
    d = openDialog(sim, media2());
    sim.env.prompts.clear();
    ASSERT_TRUE(tree(*d)->topLevelItemCount() > 0);
    // Nothing has been expanded here, so the refusal cannot depend on the profile's "fixed: true"
    // row being in the tree.
    tree(*d)->setCurrentItem(tree(*d)->topLevelItem(0));
    click(*d, "btnDelete");
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].text, QStringLiteral("Profile mainStream is fixed and cannot be deleted."));
    EXPECT_EQ(sim.count("DeleteProfile"), 0);
}

// Delete asks first, No being the default: No sends nothing, Yes deletes, and a
// camera that refuses still tells why.
TEST_P(ChannelManagerSim, DeleteAsksFirst)
{
    // The simulator's own profiles are fixed and would be refused before the question, so the test
    // deletes one it has created.
    auto d = openDialog(sim, media2());
    child<QPushButton>(*d, "btnCreate")->click();
    child<QLineEdit>(*d, "editChannelName")->setText(QStringLiteral("gone"));
    click(*d, "btnCreateApply");
    sim.env.prompts.clear();

    // The question's answer (NoButton: the box closed without one).
    QMessageBox::StandardButton answer = QMessageBox::No;
    QList<PromptRequest> asked;
    // Takes the handler away on every way out, including a failed ASSERT. Declared after answer
    // and asked, it is destroyed before them, so the handler cannot outlive the variables it
    // refers to.
    struct Restore {
        ~Restore() { Prompt::setHandler(nullptr); }
    } restore;
    // Records each box, and answers those that offer no Yes, such as the failure notice, with Ok.
    // A question gets the step's answer.
    Prompt::setHandler([&](const PromptRequest& request) {
        asked.append(request);
        if (!request.buttons.testFlag(QMessageBox::Yes))
            return QMessageBox::Ok;
        return answer == QMessageBox::NoButton ? Prompt::escapeAnswer(request) : answer;
    });
    // The order matters: the first three steps must leave the profile in place, because the last
    // one still has to delete it.
    const struct {
        const char* name;
        QMessageBox::StandardButton answer;
        const char* fault; // DeleteProfile answers with it; null: the camera takes it
        int sent;          // DeleteProfile requests
        bool gone;
    } steps[] = {
        {"No", QMessageBox::No, nullptr, 0, false},
        {"closed", QMessageBox::NoButton, nullptr, 0, false},
        {"Yes, refused", QMessageBox::Yes, "fault:ActionNotSupported", 1, false},
        {"Yes", QMessageBox::Yes, nullptr, 1, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The null lifts the fault set by an earlier step; without it the last step would meet the
        // refusal of the third.
        ASSERT_TRUE(sim.sim.control(std::string("{\"fault_ops\": {\"DeleteProfile\": ") +
                                    (step.fault != nullptr ? "\"" + std::string(step.fault) + "\"" : "null") + "}}"));
        ASSERT_TRUE(selectUnder(*d, QStringLiteral("gone"), 1));
        sim.sim.clear_log();
        asked.clear();
        answer = step.answer;
        click(*d, "btnDelete");
        ASSERT_GE(asked.size(), 1);
        const PromptRequest& question = asked[0];
        // Asked as every deletion is: naming the profile and the camera.
        EXPECT_EQ(question.title, QStringLiteral("Delete profile"));
        EXPECT_EQ(question.text, QStringLiteral("Delete profile gone from %1?").arg(deviceCaption(sim.device)));
        EXPECT_EQ(question.icon, QMessageBox::Question);
        EXPECT_EQ(question.textFormat, Qt::PlainText);
        EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(question.defaultButton, QMessageBox::No);
        EXPECT_EQ(Prompt::defaultAnswer(question), QMessageBox::No);
        // Three views of the outcome: the requests sent, the tree, and the camera's own state. A
        // refused Yes sends one request and still leaves the profile in both of the others.
        EXPECT_EQ(sim.count("DeleteProfile"), step.sent);
        EXPECT_EQ(topNames(*d).contains(QStringLiteral("gone")), !step.gone);
        EXPECT_EQ(has(state(), "\"name\": \"gone\""), !step.gone);
        if (step.fault != nullptr) {
            // The question comes first and the failure notice second.
            ASSERT_EQ(asked.size(), 2);
            // The texts are compared whole: the Media2 one has a colon after "reason", the Media
            // one has not.
            EXPECT_EQ(asked[1].text, (media2() ? QStringLiteral("Delete profile failed! reason : %1")
                                               : QStringLiteral("Delete profile failed! reason %1"))
                                         .arg(QStringLiteral("Handle failed")));
        } else {
            EXPECT_EQ(asked.size(), 1);
        }
    }
    // The log was last cleared before the final step, so this is the body of the deletion that
    // went through.
    if (!sim.ops().empty())
        EXPECT_EQ(vxtest::onvif_schema_validate(sim.lastBody("DeleteProfile")), "valid");
}

TEST_P(ChannelManagerSim, StoppedCameraOpensAtOnceAndCloses)
{
    // SIGSTOP freezes the simulator process without ending it, so requests sent to it stay
    // unanswered.
    ASSERT_TRUE(sim.sim.signal(SIGSTOP));
    // Built here and not with openDialog(), which would wait for an idle state that cannot come
    // while the camera is stopped.
    std::unique_ptr<ChannelManager> d = media2()
        ? std::make_unique<ChannelManager2>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags())
        : std::make_unique<ChannelManager>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    // The constructor returned with the read still waiting on the camera.
    EXPECT_FALSE(d->isIdle());
    // Create stays off while the reads it depends on are still running.
    EXPECT_FALSE(child<QPushButton>(*d, "btnCreateApply")->isEnabled());
    d->show();
    d.reset(); // cuts the read through its gate instead of waiting for the camera
    // The process is set running again so that the fixture is not torn down around a frozen
    // simulator.
    ASSERT_TRUE(sim.sim.signal(SIGCONT));
}

// Names the runs after the service, as in Media/ChannelManagerSim.DeleteAsksFirst/Media2; without
// the function they would end in 0 and 1.
INSTANTIATE_TEST_SUITE_P(Media, ChannelManagerSim, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Media2" : "Media"; });

} // namespace
