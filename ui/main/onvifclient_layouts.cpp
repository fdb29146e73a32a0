// The window's layout, full-screen and tour slots: each forwards to the wall's
// layout controls (ui/wall/wall_layout_controls.h); the window opens the dialogs.
#include "ui/main/onvifclient.h"

#include "ui/main/app_dialogs.h"
#include "ui/kit/prompt.h"
#include "ui/wall/custom_layout_dialog.h"
#include "ui/wall/video_poll_setting.h"
#include "ui/wall/wall_layout_controls.h"

#include <QKeyEvent>

// Each preset slot hands its own tile count straight to applyPresetLayout and keeps no state here;
// only the 64-tile slot does more, because it ends the tour first.
void OnvifClient::slotLayoutOne()
{
    wallLayoutControls_->applyPresetLayout(1);
}

void OnvifClient::slotLayoutFour()
{
    wallLayoutControls_->applyPresetLayout(4);
}

void OnvifClient::slotLayoutSix()
{
    wallLayoutControls_->applyPresetLayout(6);
}

void OnvifClient::slotLayoutNine()
{
    wallLayoutControls_->applyPresetLayout(9);
}

void OnvifClient::slotLayoutSixteen()
{
    wallLayoutControls_->applyPresetLayout(16);
}

void OnvifClient::slotLayout32()
{
    wallLayoutControls_->applyPresetLayout(32);
}

// Sixty-four tiles leave no room for a tour page: the tour stops.
void OnvifClient::slotLayout64()
{
    wallLayoutControls_->stopTour();
    wallLayoutControls_->applyPresetLayout(64);
}

void OnvifClient::slotLayoutCustom()
{
    // The buttons are synced on both sides of the dialog, so they are set again after a cancel as
    // well as after an accepted layout.
    wallLayoutControls_->syncLayoutButtonState();
    std::unique_ptr<CustomLayoutDialog> dialog = AppDialogs::makers().customLayout(this, Qt::WindowCloseButtonHint);
    if (Prompt::exec(*dialog) == QDialog::Accepted)
        wallLayoutControls_->applyCustomLayout(dialog->getLayout());
    wallLayoutControls_->syncLayoutButtonState();
}

void OnvifClient::slotFullScreen()
{
    wallLayoutControls_->enterFullScreen();
}

void OnvifClient::keyPressEvent(QKeyEvent* event)
{
    // Escape is taken here only while the wall is full screen. The return keeps that key press
    // from the base class, which gets every other key, and Escape too when the wall is not full
    // screen.
    if (event->key() == Qt::Key_Escape && wallLayoutControls_->wallFullScreen()) {
        wallLayoutControls_->leaveFullScreen();
        return;
    }
    DialogTitleBar::keyPressEvent(event);
}

// slotSystemSetting connects the settings dialog's saveLayout signal to this slot, so it runs
// while that dialog still exists.
void OnvifClient::slotSaveLayoutToFile(QString path)
{
    wallLayoutControls_->saveLayoutToFile(path);
}

void OnvifClient::slotLoadLayoutFromFile(QString path)
{
    wallLayoutControls_->loadLayoutFromFile(path);
}

void OnvifClient::slotStartVideoPoll()
{
    wallLayoutControls_->toggleTour();
}

void OnvifClient::slotVideoPollSetting()
{
    // The dialog starts from the current tour configuration, and the edited one is written back
    // only on Accepted, so a cancel leaves the tour as it was.
    VideoPollSetting dialog(wallLayoutControls_->tourConfig(), this, Qt::WindowCloseButtonHint, 16);
    if (Prompt::exec(dialog) == QDialog::Accepted)
        wallLayoutControls_->setTourConfig(dialog.config());
}

void OnvifClient::slotPollTimeout()
{
    wallLayoutControls_->showTourStep();
}
