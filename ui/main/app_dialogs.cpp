// The dialog makers of the main window's menus. The settings, About and remote
// devices dialogs are not built yet, so the built-in makers are empty.
#include "ui/main/app_dialogs.h"

namespace {

// Used on the UI thread only.
AppDialogs::Makers g_makers;

} // namespace

namespace AppDialogs {

const Makers& makers()
{
    return g_makers;
}

void setMakers(Makers replacement)
{
    g_makers = std::move(replacement);
}

} // namespace AppDialogs
