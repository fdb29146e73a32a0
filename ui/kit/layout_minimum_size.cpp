// A window's minimum size kept at its layout's minimum (see layout_minimum_size.h).
#include "ui/kit/layout_minimum_size.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

LayoutMinimumSize::LayoutMinimumSize(QWidget* window)
    : QObject(window), window_(window), floor_(window->minimumSize())
{
    window_->installEventFilter(this);
    apply();
}

void LayoutMinimumSize::apply()
{
    QLayout* layout = window_->layout();
    if (layout == nullptr)
        return;
    // The sheet's fonts arrive with polish; a size taken before would be short.
    window_->ensurePolished();
    const QSize minimum = floor_.expandedTo(layout->totalMinimumSize());
    if (window_->minimumSize() != minimum)
        window_->setMinimumSize(minimum);
}

bool LayoutMinimumSize::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Show:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::LanguageChange:
            apply();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
