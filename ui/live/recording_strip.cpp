// REC strip layout: full row or compact button, decided by the strip's width.
#include "ui/live/recording_strip.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

namespace VmsCommandBar {

RecordingStrip::RecordingStrip(QWidget* parent)
    : QWidget(parent)
{
}

// Call it once: it installs the strip's layout, and a widget accepts only one.
void RecordingStrip::setCommands(const QList<QWidget*>& commands, QPushButton* compact)
{
    m_commands = commands;
    m_compact = compact;
    setObjectName(QStringLiteral("localRecordingControls"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 0, 0);
    row->setSpacing(5);
    // Stops the layout from imposing a minimum size, since the strip must be able to shrink below
    // the full row to turn compact.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    for (QWidget* command : m_commands) {
        // Measured with the style they will be shown in, not as plain widgets.
        command->ensurePolished();
        row->addWidget(command);
    }
    if (m_compact != nullptr) {
        m_compact->ensurePolished();
        row->addWidget(m_compact);
    }
    row->addStretch();
    updateGeometry();
    updatePresentation();
}

// Adds up the commands' own hints, because a layout leaves hidden widgets out and its hint would
// change with the mode. With a margin of 8, three commands 60 wide and spacing 5, the width is 8 +
// 180 + 10 = 198.
QSize RecordingStrip::sizeHint() const
{
    if (m_compact == nullptr)
        return QSize();
    const int leftMargin = layout() != nullptr ? layout()->contentsMargins().left() : 0;
    const int spacing = layout() != nullptr ? layout()->spacing() : 0;
    int width = leftMargin;
    int height = m_compact->sizeHint().height();
    for (const QWidget* command : m_commands) {
        width += command->sizeHint().width();
        height = std::max(height, command->sizeHint().height());
    }
    if (m_commands.size() >= 2)
        width += spacing * int(m_commands.size() - 1);
    return QSize(width, height);
}

QSize RecordingStrip::minimumSizeHint() const
{
    if (m_compact == nullptr)
        return QSize();
    const int leftMargin = layout() != nullptr ? layout()->contentsMargins().left() : 0;
    // Only the compact button has to fit in width; the height is that of the full row, so
    // switching modes does not alter it.
    return QSize(m_compact->sizeHint().width() + leftMargin, sizeHint().height());
}

bool RecordingStrip::compact() const
{
    // With a full width of 198, a strip 197 wide is compact and one 198 wide is not.
    return m_compact != nullptr && width() < sizeHint().width();
}

void RecordingStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updatePresentation();
}

void RecordingStrip::updatePresentation()
{
    if (m_compact == nullptr)
        return;
    const bool narrow = compact();
    for (QWidget* command : m_commands)
        command->setVisible(!narrow);
    m_compact->setVisible(narrow);
}

} // namespace VmsCommandBar
