// The dialog base of the main window and of every dialog: Escape does not close
// or reject a dialog (operators press it to leave full screen, and a stray Escape
// must not drop what was typed into a settings dialog); every other key, Return
// and Enter on the default button among them, behaves as in QDialog. A window
// that only shows things closes with Escape once it asks for it. Every window
// opens inside the screen's available area (see window_placement.h).
#pragma once

#include <QDialog>

class DialogTitleBar : public QDialog {
    Q_OBJECT

public:
    // Both arguments go to QDialog unchanged; the platform draws the title bar.
    DialogTitleBar(QWidget* parent, Qt::WindowFlags flags);

    bool closesOnEscape() const { return closesOnEscape_; }

protected:
    // For windows with nothing to lose: Escape closes them as their Close button does.
    void setClosesOnEscape(bool closes) { closesOnEscape_ = closes; }
    // For the main window, which fits itself to the screen when built and is then
    // sized by the operator (or restored): showing it does not move or resize it.
    void setPlacesItself(bool places) { placesItself_ = places; }

    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool closesOnEscape_ = false;
    bool placesItself_ = false;
};
