// The camera filter row: layout, sheet and the drawn check mark.
#include "ui/devices/camera_filter_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOptionButton>

namespace MacCameraFilterRow {

// Styles and lays out a row of check boxes and paints their check marks. configure puts this sheet
// on the layout's parent widget, from which the boxes inherit it, and sizes the row. CheckBox then
// draws its mark inside the indicator that the sheet defines, so indicator size and mark must be
// changed together.
const char* const kRowStyleSheet =
    "QCheckBox { spacing: 6px; padding: 0 2px; }"
    "QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #8594A9; border-radius: 4px; "
    "background-color: #202733; }"
    "QCheckBox::indicator:checked { border: 1px solid #CEE7FF; background-color: #3B82D0; }"
    "QCheckBox::indicator:disabled { border-color: #536175; background-color: #19212C; }";

void configure(QHBoxLayout& layout, QWidget& container, std::initializer_list<QCheckBox*> boxes)
{
    layout.setSpacing(8);
    if (QWidget* parent = layout.parentWidget())
        parent->setStyleSheet(QString::fromLatin1(kRowStyleSheet));
    for (QCheckBox* box : boxes) {
        // Applies style and font first, because the width below is measured with that font.
        box->ensurePolished();
        box->setAttribute(Qt::WA_LayoutUsesWidgetRect);
        // The extra 32 pixels must hold the indicator, spacing and padding from the sheet; a 60
        // pixel text gives a minimum of 92.
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(box->text()) + 32);
        box->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        layout.addWidget(box);
    }
    // Takes up the spare width, keeping the boxes together at the start.
    layout.addStretch();
    int margins = 0;
    if (QLayout* containerLayout = container.layout()) {
        const QMargins m = containerLayout->contentsMargins();
        margins = m.left() + m.right();
    }
    // Never shrinks the container: margins of 9 + 9 and a 300 pixel row ask for 320, but a larger
    // existing minimum stays.
    container.setMinimumWidth(std::max(container.minimumWidth(), margins + layout.minimumSize().width() + 2));
}

void CheckBox::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so the mark lies on top.
    QCheckBox::paintEvent(event);
    if (!isChecked())
        return;
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    QPainter painter(this);
    painter.setClipRect(indicator);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(isEnabled() ? QColor(Qt::white) : QColor(0x85, 0x94, 0xA9), 1.5, Qt::SolidLine, Qt::RoundCap,
        Qt::RoundJoin));
    const QPointF c = QPointF(indicator.topLeft()) + QPointF(indicator.width(), indicator.height()) / 2.0;
    // Offsets from the centre: a 14 pixel indicator at (10, 10) has its centre at (17, 17), and
    // the stroke runs (13, 17), (16, 20), (21, 14).
    const QPointF mark[] = {c + QPointF(-4, 0), c + QPointF(-1, 3), c + QPointF(4, -3)};
    painter.drawPolyline(mark, 3);
}

} // namespace MacCameraFilterRow
