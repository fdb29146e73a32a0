// Cursor tool tips through a replaceable handler.
#include "ui/kit/tool_tip.h"

#include <QToolTip>

namespace {
// A function-local static, built on first use, so the order in which static objects start does not
// matter.
ToolTip::Handler& handler()
{
    static ToolTip::Handler installed;
    return installed;
}
} // namespace

void ToolTip::setHandler(Handler replacement)
{
    handler() = std::move(replacement);
}

void ToolTip::show(const QPoint& globalPos, const QString& text, QWidget* over)
{
    // An empty handler tests false and Qt shows the tip.
    if (handler()) {
        handler()(globalPos, text, over);
        return;
    }
    QToolTip::showText(globalPos, text, over);
}
