/*
 * Watches a slider through its signals and an event filter, and puts its position to SeekPacing as
 * Held, Jump or Released. takeAction asks while the slider moves, release when the handle or the
 * mouse lets go. The mouse is tracked here as well because a press on the groove need not set
 * isSliderDown.
 */
#include "ui/tile/progress_seek.h"

#include <QEvent>
#include <QMouseEvent>
#include <QSlider>

ProgressSeek::ProgressSeek(QSlider* slider, QObject* parent)
    : QObject(parent), slider_(slider), watched_(slider)
{
    if (slider == nullptr)
        return;
    slider->installEventFilter(this);
    // Both pointers are nulled when the slider goes, so later calls find none: takeAction returns
    // false and held() rests on mouseDown_ alone.
    connect(slider, &QObject::destroyed, this, [this] { slider_ = nullptr; watched_ = nullptr; });
    connect(slider, &QSlider::sliderReleased, this, &ProgressSeek::release);
}

bool ProgressSeek::held() const
{
    return mouseDown_ || (slider_ && slider_->isSliderDown());
}

bool ProgressSeek::takeAction(int action)
{
    if (!slider_ || action == QAbstractSlider::SliderNoAction)
        return false;
    return pacing_.decide(held() ? SeekPacing::Move::Held : SeekPacing::Move::Jump, slider_->sliderPosition());
}

void ProgressSeek::release()
{
    if (slider_ && pacing_.decide(SeekPacing::Move::Released, slider_->sliderPosition()))
        emit releasedAt(slider_->sliderPosition());
}

bool ProgressSeek::eventFilter(QObject* watched, QEvent* event)
{
    if (watched_ != nullptr && watched == watched_) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            mouseDown_ = true;
        } else if (event->type() == QEvent::MouseButtonRelease && mouseDown_
            && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
            mouseDown_ = false;
            // After the slider has taken the release (a held handle lets go there).
            QMetaObject::invokeMethod(this, &ProgressSeek::release, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}
