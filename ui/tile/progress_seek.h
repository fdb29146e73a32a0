// The tile toolbar's progress slider turned into seeks, paced by SeekPacing: a
// drag (the mouse holding the handle or the groove) seeks when let go and at most
// every 250 ms before, instead of once per step.
#pragma once

#include "app/seek_pacing.h"

#include <QObject>

class QSlider;

class ProgressSeek : public QObject {
    Q_OBJECT

public:
    explicit ProgressSeek(QSlider* slider, QObject* parent = nullptr);

    // An action of the slider (actionTriggered's code): whether its position,
    // the slider's sliderPosition(), seeks now.
    bool takeAction(int action);
    // The mouse holds the slider: the position it shows is the operator's.
    bool held() const;
    // The decisions made (tests read them and set its clock).
    SeekPacing& pacing() { return pacing_; }

signals:
    // A drag was let go at position, where none of its seeks went yet.
    void releasedAt(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void release();

    // Null once the slider is gone (compared, never cast, while it is destroyed).
    QSlider* slider_ = nullptr;
    QObject* watched_ = nullptr; // the slider as the filter sees it
    bool mouseDown_ = false;
    SeekPacing pacing_;
};
