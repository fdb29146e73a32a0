// The colour combo box: swatches, the standard colours, "More..." with the colour
// dialog, and the colour signals.
#include "ui/kit/color_combo_box.h"

#include "ui/kit/prompt.h"

#include <QColorDialog>
#include <QEvent>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionComboBox>

// Offers colours as swatches and turns the base box's index signals into colour signals. Each
// colour entry carries its QColor as user data, which color() reads back and indexOfColor
// searches. "More..." carries none and is known only by being last while m_dialogEnabled is set,
// so insertions stop at colorCount(). Choosing it asks for a colour, inserts that before it and
// selects it; a cancelled dialog goes back to m_lastActivated or, failing that, to the entry
// m_lastColorIndex remembers.
QColorComboBox::QColorComboBox(QWidget* parent, const char*) : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, &QColorComboBox::emitActivatedColor);
    connect(this, &QComboBox::highlighted, this, &QColorComboBox::emitHighlightedColor);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && !isMoreEntry(index))
            m_lastColorIndex = index;
    });
}

bool QColorComboBox::isMoreEntry(int index) const
{
    return m_dialogEnabled && index >= 0 && index == count() - 1;
}

int QColorComboBox::colorCount() const
{
    return count() - (m_dialogEnabled ? 1 : 0);
}

void QColorComboBox::insertColor(int index, const QColor& color, const QString& name)
{
    QPixmap swatch(12, 12);
    // Transparent first: no pixel is left undefined, whatever the colour.
    swatch.fill(Qt::transparent);
    {
        QPainter painter(&swatch);
        painter.setPen(Qt::gray);
        // An invalid colour leaves the inside transparent, with only the grey frame.
        if (color.isValid())
            painter.setBrush(QBrush(color, Qt::SolidPattern));
        // With a one-pixel pen the outline reaches one pixel past the given size, so 11 fills the
        // 12 by 12 swatch.
        painter.drawRect(0, 0, 11, 11);
    }
    QIcon icon;
    icon.addPixmap(swatch, QIcon::Normal, QIcon::Off);
    // With sixteen colours and "More..." at 16, an index of 99 becomes 16 and pushes "More..." to
    // 17; -1 becomes 0.
    const int at = std::clamp(index, 0, colorCount());
    insertItem(at, icon, name, color);
}

void QColorComboBox::setStandardColors()
{
    const struct {
        Qt::GlobalColor color;
        const char* name;
    } standard[] = {
        {Qt::black, QT_TR_NOOP("Black")},
        {Qt::white, QT_TR_NOOP("White")},
        {Qt::darkRed, QT_TR_NOOP("Dark red")},
        {Qt::green, QT_TR_NOOP("Green")},
        {Qt::darkGreen, QT_TR_NOOP("Dark green")},
        {Qt::blue, QT_TR_NOOP("Blue")},
        {Qt::darkBlue, QT_TR_NOOP("Dark blue")},
        {Qt::cyan, QT_TR_NOOP("Cyan")},
        {Qt::darkCyan, QT_TR_NOOP("Dark cyan")},
        {Qt::magenta, QT_TR_NOOP("Magenta")},
        {Qt::darkMagenta, QT_TR_NOOP("Dark magenta")},
        {Qt::yellow, QT_TR_NOOP("Yellow")},
        {Qt::darkYellow, QT_TR_NOOP("Dark yellow")},
        {Qt::gray, QT_TR_NOOP("Gray")},
        {Qt::darkGray, QT_TR_NOOP("Dark gray")},
        {Qt::lightGray, QT_TR_NOOP("Light gray")},
    };
    for (const auto& entry : standard)
        insertColor(colorCount(), QColor(entry.color), tr(entry.name));
}

void QColorComboBox::setColorDialogEnabled(bool enabled)
{
    if (enabled == m_dialogEnabled)
        return;
    if (enabled) {
        addItem(tr("More..."));
        m_dialogEnabled = true;
    } else {
        // Cleared before the removal: if that moves the selection to the last colour, the index
        // handler must not take it for "More...".
        m_dialogEnabled = false;
        removeItem(count() - 1);
    }
}

QColor QColorComboBox::color(int index) const
{
    if (index < 0 || index >= count() || isMoreEntry(index))
        return QColor();
    const QVariant data = itemData(index, Qt::UserRole);
    return data.canConvert<QColor>() ? data.value<QColor>() : QColor();
}

QColor QColorComboBox::currentColor() const
{
    return color(currentIndex());
}

int QColorComboBox::indexOfColor(const QColor& wanted) const
{
    // The first match wins. QColor compares the colour model too, so an HSV colour does not match
    // the same shade stored as RGB.
    for (int i = 0; i < colorCount(); i++)
        if (color(i) == wanted)
            return i;
    return -1;
}

void QColorComboBox::setCurrentColor(const QColor& wanted)
{
    const int index = indexOfColor(wanted);
    if (index >= 0)
        setCurrentIndex(index);
}

void QColorComboBox::emitActivatedColor(int index)
{
    QColor chosen;
    if (isMoreEntry(index)) {
        QColorDialog dialog(Qt::white);
        dialog.setWindowTitle(QString());
        const QColor picked = Prompt::exec(dialog) == QDialog::Accepted ? dialog.selectedColor() : QColor();
        if (picked.isValid()) {
            m_userColors++;
            insertColor(colorCount(), picked, tr("User color %1").arg(m_userColors));
            // The new colour took the place of "More...": chosen at 16, that entry moved to 17 and
            // index 16 is now the picked colour. setCurrentIndex does not emit the base box's
            // activated signal, so this slot is not entered again.
            setCurrentIndex(index);
            chosen = picked;
        } else if (m_lastActivated.isValid()) {
            const int back = indexOfColor(m_lastActivated);
            if (back >= 0)
                setCurrentIndex(back);
            // Announced again, even when no entry holds that colour any more.
            chosen = m_lastActivated;
        } else {
            // Nothing was chosen before: the entry current before "More..." comes
            // back, and no invalid colour is announced.
            if (m_lastColorIndex >= 0 && m_lastColorIndex < colorCount())
                setCurrentIndex(m_lastColorIndex);
            update();
            return;
        }
    } else {
        chosen = color(index);
    }
    update();
    m_lastActivated = chosen;
    emit activated(chosen);
}

void QColorComboBox::emitHighlightedColor(int index)
{
    if (isMoreEntry(index))
        return;
    emit highlighted(color(index));
}

QSize QColorComboBox::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // Measured from a sample name plus fixed margins, so the hint does not change as entries are
    // added.
    const QSize text(metrics.horizontalAdvance(tr("User Color 99")) + 20, metrics.height() + 4);
    QStyleOptionComboBox option;
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
}

bool QColorComboBox::event(QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        // The pop-up is a third wider than the box: a width of 150 gives 200.
        if (auto* list = qobject_cast<QListView*>(view()))
            list->window()->setFixedWidth(4 * width() / 3);
    }
    return QComboBox::event(event);
}
