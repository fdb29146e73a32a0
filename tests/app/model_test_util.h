// Helpers of the item model tests: Qt warnings as test failures, video sources
// and profiles written into stored device records, and a fake remote registry.
#pragma once

#include "app/device_data.h"
#include "app/onvif_device_ex.h"
#include "app/p2p_registry_hook.h"
#include "tests/app/app_test_env.h"
#include "tests/app/sim_device.h"

#include <QAbstractItemModelTester>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>

// Texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace vxtest {

// Collects the Qt warnings raised while it lives (QAbstractItemModelTester reports
// through them) and fails the test with each one.
class QtWarningsFail {
public:
    QtWarningsFail() { previous_ = qInstallMessageHandler(&QtWarningsFail::handle); }
    ~QtWarningsFail()
    {
        qInstallMessageHandler(previous_);
        for (const QString& w : warnings())
            ADD_FAILURE() << "Qt warning: " << w.toStdString();
        warnings().clear();
    }

private:
    static QStringList& warnings()
    {
        static QStringList list;
        return list;
    }
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
            warnings().append(message);
    }
    QtMessageHandler previous_ = nullptr;
};

// A device store of the test's own (the global one while the test runs), in a
// private home with its own settings.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<DeviceData>();
        g_pDevData = store.get();
        model = store->deviceModel;
    }
    void TearDown() override
    {
        store.reset();
        g_pDevData = nullptr;
    }
    ONVIF_DEVICE_EX* add(ONVIF_DEVICE_EX record) { return store->addDevice(&record); }

    AppTestEnv env;
    std::unique_ptr<DeviceData> store;
    DeviceModel* model = nullptr;
};

// A model tester reporting through warnings (to be failed by QtWarningsFail).
inline std::unique_ptr<QAbstractItemModelTester> testModel(QAbstractItemModel* model)
{
    return std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning);
}

// Replaces the ONVIF lists of a stored record with sources S1..Sn, each with a
// 1920x1080 and a 640x360 profile named after configName (empty: generic names).
inline void giveSources(ONVIF_DEVICE_EX* device, int n, const QStringList& configNames = {})
{
    ONVIF_DEVICE* d = &device->onvif_device;
    onvif_free_VideoSources(&d->VideoSources);
    onvif_free_profiles(&d->profiles);
    d->curProfile = nullptr;
    for (int i = 1; i <= n; i++) {
        const std::string source = "S" + std::to_string(i);
        set_text(onvif_add_VideoSource(&d->VideoSources)->VideoSource.token, source.c_str());
        for (int q = 1; q <= 2; q++) {
            ONVIF_PROFILE* p = onvif_add_profile(&d->profiles);
            const std::string token = "P" + std::to_string(i) + "_" + std::to_string(q);
            set_text(p->token, token.c_str());
            set_text(p->Name, q == 1 ? "mainStream" : "subStream");
            snprintf(p->StreamUri, sizeof(p->StreamUri), "rtsp://10.0.0.1/%s", token.c_str());
            onvif_VideoSourceConfiguration& c =
                onvif_add_VideoSourceConfiguration(&p->VideoSourceConfiguration)->VideoSourceConfiguration;
            set_text(c.token, ("VSC" + std::to_string(i)).c_str());
            set_text(c.SourceToken, source.c_str());
            const QString name = i <= configNames.size() ? configNames[i - 1] : QString("VSC%1").arg(i);
            set_text(c.Name, name.toUtf8().constData());
            onvif_VideoEncoderConfiguration& e =
                onvif_add_VideoEncoderConfiguration(&p->VideoEncoderConfiguration)->VideoEncoderConfiguration;
            e.Resolution.Width = q == 1 ? 1920 : 640;
            e.Resolution.Height = q == 1 ? 1080 : 360;
        }
    }
}

// A remote registry whose peers the test sets by uuid.
class FakeRegistry : public P2PRegistry {
public:
    class Peer : public P2PPeerLink {
    public:
        explicit Peer(int s) : state(s) {}
        bool controlChannelOpen() const override { return true; }
        int overallSessionState() const override { return state; }
        int state;
    };
    int listDevices(p2p_device_info*, int) override { return 0; }
    std::shared_ptr<P2PPeerLink> peerForUuid(const std::string& uuid) override
    {
        auto it = peers.find(uuid);
        return it == peers.end() ? nullptr : it->second;
    }
    std::map<std::string, std::shared_ptr<P2PPeerLink>> peers;
};

// Registers a registry for the scope of one test.
class RegistryScope {
public:
    explicit RegistryScope(std::shared_ptr<P2PRegistry> registry) { p2p_register_registry(std::move(registry)); }
    ~RegistryScope() { p2p_register_registry(nullptr); }
};

// A remote record as the store holds it after a synchronisation.
inline ONVIF_DEVICE_EX makeRemote(const char* uuid, const char* name = "", uint32_t state = 1)
{
    ONVIF_DEVICE_EX device;
    memset(&device, 0, sizeof(device));
    device.is_p2p = 1;
    device.flag = 1;
    device.state = state;
    snprintf(device.onvif_device.binfo.XAddr.host, sizeof(device.onvif_device.binfo.XAddr.host), "p2p://%s", uuid);
    device.onvif_device.binfo.XAddr.port = 80;
    snprintf(device.onvif_device.binfo.EndpointReference, sizeof(device.onvif_device.binfo.EndpointReference),
        "urn:uuid:%s", uuid);
    snprintf(device.name, sizeof(device.name), "%s", name);
    return device;
}

} // namespace vxtest
