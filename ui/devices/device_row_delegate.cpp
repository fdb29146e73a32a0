// Fits a device-tree row's text into its column.
#include "ui/devices/device_row_delegate.h"

#include "app/device_row_roles.h"

#include <QApplication>
#include <QStyle>

DeviceRowDelegate::DeviceRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QString DeviceRowDelegate::shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem copy(option);
    initStyleOption(&copy, index);
    return copy.text;
}

void DeviceRowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() != 0 || option->text.isEmpty())
        return;
    const QWidget* widget = option->widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // The style draws the text inside the text rectangle less its focus margins.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int width = style->subElementRect(QStyle::SE_ItemViewItemText, option, widget).width() - 2 * margin;
    option->text = fittedRowText(option->fontMetrics, width, option->text,
        index.data(DeviceRowRole::Name).toString(), index.data(DeviceRowRole::Location).toString());
}

QString DeviceRowDelegate::fittedRowText(const QFontMetrics& metrics, int width, const QString& text,
    const QString& name, const QString& location)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // The location goes first, from its end; the name is cut only when it alone
    // does not fit, and then at its end.
    if (!name.isEmpty() && !location.isEmpty() && text.startsWith(name) && text.endsWith(location)) {
        const QString head = text.chopped(location.size());
        const int room = width - metrics.horizontalAdvance(head);
        const QString tail = room > 0 ? metrics.elidedText(location, Qt::ElideRight, room) : QString();
        // Keep at least one character of the location, else show the name alone.
        if (tail.size() >= 2)
            return head + tail;
        return metrics.elidedText(name, Qt::ElideRight, width);
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}
