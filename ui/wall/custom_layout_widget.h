// CustomLayoutWidget: the custom layout dialog. Rows and columns (1..64 each) are
// chosen in two combo boxes and merged zones drawn in the zone editor; an accepted
// dialog's getLayout() is what the wall applies.
#pragma once

#include "app/layout.h"
#include "ui/wall/custom_layout_dialog.h"

#include <memory>

class Ui_CustomLayoutWidget;
class ZoneConfig;

class CustomLayoutWidget : public CustomLayoutDialog {
    Q_OBJECT

public:
    CustomLayoutWidget(QWidget* parent, Qt::WindowFlags flags);
    ~CustomLayoutWidget() override;

    // Rows and columns of the current choices with the zones drawn so far.
    Layout getLayout() const override;
    ZoneConfig* zoneEditor() const;

public slots:
    void slotConfirm();
    void slotGridRowsChanged(int index);
    void slotGridColsChanged(int index);

private:
    std::unique_ptr<Ui_CustomLayoutWidget> ui;
};

// The dialog as the window's custom layout command makes it (run modally).
std::unique_ptr<CustomLayoutWidget> makeCustomLayoutWidget(QWidget* parent, Qt::WindowFlags flags);
