// The dialog base of the main window and of every dialog: Escape never closes or
// rejects a dialog (operators press it to leave full screen); every other key,
// Return and Enter on the default button among them, behaves as in QDialog.
#pragma once

#include <QDialog>

class DialogTitleBar : public QDialog {
    Q_OBJECT

public:
    // Both arguments go to QDialog unchanged; the platform draws the title bar.
    DialogTitleBar(QWidget* parent, Qt::WindowFlags flags);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
