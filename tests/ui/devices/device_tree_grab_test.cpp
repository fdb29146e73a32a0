// The device tree over simulator devices (a four-source recorder with locations,
// a camera, an offline device and a remote one), flat, grouped and filtered. The
// pictures are saved in the test's working folder for a look; the test asserts
// rows and texts only.
#include "ui/devices/device_tree.h"

#include "app/camera_location_model.h"
#include "app/device_model.h"
#include "app/live_workspace.h"
#include "app/p2p_registry_hook.h"
#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"
#include "tests/app/model_test_util.h"
#include "tests/app/store_sim_util.h"
#include "ui/devices/device_tree_columns.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTranslator>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// Visible rows of the tree as indented "name | state" lines.
QStringList visibleRows(const DeviceTree& tree, const QModelIndex& parent = QModelIndex(), const QString& indent = "")
{
    // The walk goes depth first: a shown row is written, then its children with two more spaces of
    // indent, so the list reads top to bottom as on the screen.
    QStringList out;
    const QAbstractItemModel* model = tree.model();
    for (int r = 0; r < model->rowCount(parent); r++) {
        const QModelIndex row = model->index(r, 0, parent);
        // Skipping here also leaves out the children of a hidden row, expanded or not.
        if (tree.isRowHidden(r, parent))
            continue;
        // Channels and location folders have no state text, so their line is the name alone,
        // without the bar.
        const QString state = row.siblingAtColumn(9).data().toString();
        out << indent + row.data().toString() + (state.isEmpty() ? QString() : " | " + state);
        if (tree.isExpanded(row))
            out << visibleRows(tree, row, indent + "  ");
    }
    return out;
}

void save(DeviceTree& tree, const QString& name)
{
    // Pending layout and paint events run first, so that the grab shows the tree after the last
    // change.
    QApplication::processEvents();
    EXPECT_TRUE(tree.grab().save(QDir::current().filePath(name), "PNG")) << name.toStdString();
}

} // namespace

TEST(DeviceTreeGrab, SimulatorDevices)
{
    // Declared first, so it is destroyed last, after the simulators and the store.
    AppTestEnv env;
    CameraSim recorder, camera;
    ASSERT_TRUE(recorder.start("none", "admin", "admin", {"--channels", "4"}));
    ASSERT_TRUE(camera.start("none"));
    // The scope carries the name with an escaped space; the row must read "Lobby Cam".
    ASSERT_TRUE(camera.control("{\"manufacturer\":\"Kappa\",\"model\":\"Dome 2\","
                               "\"scopes\":[\"onvif://www.onvif.org/name/Lobby%20Cam\"]}"));

    DeviceData store;
    g_pDevData = &store;
    DeviceModel* model = store.deviceModel;
    model->useCompactRows();
    ONVIF_DEVICE_EX* nvr = addSimDevice(store, recorder);
    ASSERT_NE(nvr, nullptr);
    ASSERT_NE(addSimDevice(store, camera), nullptr);
    ONVIF_DEVICE_EX offline = makeDevice("192.0.2.7", 80, "urn:uuid:gone", 0);
    store.addDevice(&offline);
    // Row 2 is the offline device, after the recorder (0) and the camera (1). The empty value ends
    // its check, so the row reads "Offline" below.
    model->setData(model->index(2, 9), QVariant(), Qt::EditRole);
    ONVIF_DEVICE_EX remote = makeRemote("5f0c2a", "Shop");
    store.addDevice(&remote);
    // Channel 4 gets no location, so the grouped tree must also put a part of this recorder under
    // "No location".
    for (const auto& [source, where] : {std::pair{"VideoSource_1", "Site / Hall 1"}, {"VideoSource_2", "Site / Hall 1"},
             {"VideoSource_3", "Site / Hall 2"}})
        ASSERT_TRUE(model->setChannelLocation(LiveWorkspace::channelFor(nvr, source), where));

    DeviceTree tree;
    tree.setModel(model);
    // The header has sections to size and hide once a model is set, so this comes after setModel.
    configureDeviceTreeColumns(tree);
    tree.resize(440, 420);
    tree.show();
    tree.expandAll();
    const QString dot = QString::fromUtf8(" \u00b7 ");
    EXPECT_EQ(visibleRows(tree),
        QStringList({"VextoraSim (LAN) | Reachable", "  Channel 1" + dot + "Site / Hall 1",
            "  Channel 2" + dot + "Site / Hall 1", "  Channel 3" + dot + "Site / Hall 2", "  Channel 4",
            "Lobby Cam | Reachable", "192.0.2.7:80 | Offline", "Shop (P2P) | Offline"}));
    // Splitting into lines asks for a whole line "NVR"; a longer line that contains the word would
    // not pass.
    EXPECT_TRUE(model->getDisplayData(model->index(0, 0), true).toString().split('\n').contains("NVR"));
    EXPECT_TRUE(model->getDisplayData(model->index(1, 0), true).toString().split('\n').contains("IP Camera"));
    EXPECT_TRUE(tree.isColumnHidden(1));
    EXPECT_FALSE(tree.isColumnHidden(9));
    save(tree, "device_tree_flat.png");

    ASSERT_TRUE(tree.setLocationGrouping(true));
    // Grouping shows another model in the view, so the columns are set up again.
    configureDeviceTreeColumns(tree);
    tree.expandAll();
    // The recorder appears three times, each time with the channels of that place. The remote
    // device stays at the top level, outside "No location".
    EXPECT_EQ(visibleRows(tree),
        QStringList({"Site", "  Hall 1", "    VextoraSim (LAN) | Reachable", "      Channel 1", "      Channel 2",
            "  Hall 2", "    VextoraSim (LAN) | Reachable", "      Channel 3", "No location",
            "  VextoraSim (LAN) | Reachable", "    Channel 4", "  Lobby Cam | Reachable", "  192.0.2.7:80 | Offline",
            "Shop (P2P) | Offline"}));
    save(tree, "device_tree_grouped.png");

    // The match ignores case. The count of 1 is Channel 3; the folders and the recorder stay
    // visible as its path and add nothing.
    EXPECT_EQ(tree.filterCameras("hall 2", false, false), 1);
    EXPECT_EQ(visibleRows(tree),
        QStringList({"Site", "  Hall 2", "    VextoraSim (LAN) | Reachable", "      Channel 3"}));
    save(tree, "device_tree_filtered.png");
    g_pDevData = nullptr;
}

// The state column is wide enough for every state it can show, in both languages:
// the translated ones and a remote agent's session states, which stay in English.
TEST(DeviceTreeColumns, EveryStateTextFits)
{
    // The application keeps a pointer to an installed translator, so it lives outside the loop.
    // English goes first, while none is installed.
    QTranslator translator;
    for (const char* language : {"en", "zh"}) {
        SCOPED_TRACE(language);
        if (QLatin1String(language) == QLatin1String("zh")) {
            ASSERT_TRUE(translator.load(QFileInfo(QStringLiteral(VX_CLIENT_EXE)).absolutePath() +
                                        QStringLiteral("/onvifclient_zh.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        // Eleven columns, so that section 9 exists. The model is declared before the view and so
        // outlives it.
        QStandardItemModel model(1, 11);
        QTreeView tree;
        tree.setModel(&model);
        configureDeviceTreeColumns(tree);
        QStringList texts;
        for (const char* state : {"Offline", "Checking…", "Reachable", "Online", "Login required"})
            texts << QCoreApplication::translate("DeviceModel", state);
        for (int state = 0; state <= 6; state++)
            texts << QString::fromLatin1(p2pSessionStateToText(state));
        // A hidden section has size 0, so hiding the state column would fail here too.
        const int column = tree.header()->sectionSize(9);
        for (const QString& text : texts)
            EXPECT_GE(column, tree.fontMetrics().horizontalAdvance(text) + 8) << text.toStdString();
    }
    QCoreApplication::removeTranslator(&translator);
}
