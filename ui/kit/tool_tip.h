// The one seam the window's cursor tool tips go through, so tests can read what
// the operator would see without a real tool tip window.
#pragma once

#include <QPoint>
#include <QString>

#include <functional>

class QWidget;

namespace ToolTip {

// The handler gets the global position, the text and the widget it is shown over;
// null restores QToolTip.
using Handler = std::function<void(const QPoint& globalPos, const QString& text, QWidget* over)>;
void setHandler(Handler handler);

// Shows text at globalPos over the widget (default display time).
void show(const QPoint& globalPos, const QString& text, QWidget* over);

} // namespace ToolTip
