// The dialog makers of the main window's menus: the settings, About, custom layout
// and remote devices dialogs.
#include "ui/main/app_dialogs.h"

#include "ui/main/about.h"
#include "ui/main/system_setting.h"
#include "ui/remote/p2p_connect.h"
#include "ui/wall/custom_layout_widget.h"

namespace {

AppDialogs::Makers builtInMakers()
{
    AppDialogs::Makers m;
    m.systemSetting = [](const SysConfig& config, QWidget* parent, Qt::WindowFlags flags) {
        SysConfig copy = config;
        return std::unique_ptr<SystemSettingDialog>(std::make_unique<SystemSetting>(copy, parent, flags));
    };
    m.about = [](QWidget* parent) { return std::unique_ptr<QDialog>(std::make_unique<About>(parent, Qt::WindowFlags())); };
    m.customLayout = [](QWidget* parent, Qt::WindowFlags flags) -> std::unique_ptr<CustomLayoutDialog> {
        return makeCustomLayoutWidget(parent, flags);
    };
    m.p2pConnect = makeP2PConnectDialog;
    return m;
}

// Used on the UI thread only.
AppDialogs::Makers g_makers = builtInMakers();

} // namespace

namespace AppDialogs {

const Makers& makers()
{
    return g_makers;
}

void setMakers(Makers replacement)
{
    // A built dialog always has its maker.
    Makers builtIn = builtInMakers();
    if (!replacement.systemSetting)
        replacement.systemSetting = std::move(builtIn.systemSetting);
    if (!replacement.about)
        replacement.about = std::move(builtIn.about);
    if (!replacement.p2pConnect)
        replacement.p2pConnect = std::move(builtIn.p2pConnect);
    if (!replacement.customLayout)
        replacement.customLayout = std::move(builtIn.customLayout);
    g_makers = std::move(replacement);
}

} // namespace AppDialogs
