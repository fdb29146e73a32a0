// What the encoder, OSD and channel manager dialog tests share: the device dialogs' simulator
// environment with the stored record read the way the window reads a camera
// (profiles, Media2 profiles, capabilities) and its first profile current.
#pragma once

#include "onvif/device_state/onvif_read_sequence.h"
#include "tests/ui/config/config_sim_env.h"

#include <QTest>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace vxtest {

class ProfileSimEnv : public ConfigSimEnv {
public:
    // Starts the simulator (extra: its options), adds the device and reads it.
    bool startAndRead(const std::vector<std::string>& extra = {}, MediaChoice media = MediaChoice::Auto)
    {
        return start(extra) && reread(media);
    }
    // Reads the stored record again (after the camera's profiles changed).
    bool reread(MediaChoice media = MediaChoice::Auto)
    {
        ONVIF_DEVICE& d = device->onvif_device;
        if (!run_device_read(&d, media).ok || d.profiles == nullptr)
            return false;
        d.curProfile = d.profiles;
        sim.clear_log();
        return true;
    }
    // Waits (generously) until dialog says it is idle.
    template <typename Dialog> static bool waitIdle(Dialog& dialog)
    {
        return QTest::qWaitFor([&] { return dialog.isIdle(); }, 30000);
    }
    // Expands every profile of a channel manager's tree, as the operator would: a
    // profile's rows are built when it is first expanded.
    static void expandProfiles(QTreeWidget& tree)
    {
        for (int i = 0; i < tree.topLevelItemCount(); i++)
            tree.expandItem(tree.topLevelItem(i));
    }
    // The texts of the prompts shown so far.
    QStringList promptTexts() const
    {
        QStringList out;
        for (const PromptRequest& request : env.prompts)
            out.append(request.text);
        return out;
    }
};

} // namespace vxtest
