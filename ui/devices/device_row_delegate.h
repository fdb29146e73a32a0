// How a device-tree row fits its text into the column: the camera or channel name
// and the location after it.
#pragma once

#include <QStyledItemDelegate>

class DeviceRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit DeviceRowDelegate(QObject* parent = nullptr);

    // The text the row at index paints inside option.rect.
    QString shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // text (name, a separator, location) fitted into width pixels: whole when it
    // fits, else the name whole and the location cut at its end, else the name
    // alone, cut at its end only when it does not fit by itself.
    static QString fittedRowText(const QFontMetrics& metrics, int width, const QString& text, const QString& name,
        const QString& location);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
