// The dialog makers of the main window's menus. The settings, About and remote
// devices dialogs are not built yet, so their built-in makers are empty.
#include "ui/main/app_dialogs.h"

#include "ui/wall/custom_layout_widget.h"

namespace {

AppDialogs::Makers builtInMakers()
{
    AppDialogs::Makers makers;
    makers.customLayout = [](QWidget* parent, Qt::WindowFlags flags) -> std::unique_ptr<CustomLayoutDialog> {
        return makeCustomLayoutWidget(parent, flags);
    };
    return makers;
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
    const bool restore = !replacement.systemSetting && !replacement.about && !replacement.p2pConnect &&
        !replacement.customLayout;
    g_makers = restore ? builtInMakers() : std::move(replacement);
}

} // namespace AppDialogs
