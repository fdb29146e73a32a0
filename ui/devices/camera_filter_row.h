// The check boxes of the camera panel's filter row (group by location, the maker
// filter, IPv6): their layout, their sheet, and a check mark drawn over the
// indicator so that it reads on the dark panel whatever the style draws.
#pragma once

#include <QCheckBox>

#include <initializer_list>

class QHBoxLayout;

namespace MacCameraFilterRow {

// Lays the boxes out in order in layout, styles them through the layout's parent
// widget, and widens container so that the row never clips.
void configure(QHBoxLayout& layout, QWidget& container, std::initializer_list<QCheckBox*> boxes);

// The sheet configure gives the row's parent widget.
extern const char* const kRowStyleSheet;

class CheckBox : public QCheckBox {
    Q_OBJECT

public:
    using QCheckBox::QCheckBox;
    ~CheckBox() override = default;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace MacCameraFilterRow
