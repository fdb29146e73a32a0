// The window's top command bar: the form's navigation row rebuilt as product name,
// the System menu button, the navigation buttons and the Help menu button; and the
// stream bar's mute-all button bound to the video wall.
#pragma once

class QMenu;
class QPushButton;
class Ui_OnvifClient;
class WidgetManager;

namespace VmsCommandBar {

// Rebuilds "topNavigation" of form with buttons for systemMenu and helpMenu, and
// binds "btnMuteAll" to the form's video wall.
void configure(Ui_OnvifClient& form, QMenu* systemMenu, QMenu* helpMenu);

// Keyboard order: the bar's buttons from System to Help, then the camera filter.
// Widgets made later join the focus chain where Qt puts them (possibly between
// Help and the filter), so the window applies it again once it is complete.
void applyTabOrder(Ui_OnvifClient& form);

// Makes button a checkable mute-all switch: its checked state is forwarded to the
// wall, and its icon, tooltip and accessible name follow it.
void bindLiveAudioMute(QPushButton* button, WidgetManager* wall);

} // namespace VmsCommandBar
