// The recording strip's session switches, Auto REC and REC on motion, with the
// channels armed to record on motion. The recording controls own them and change
// them; the camera event intake reads them to know which motion messages start or
// end recordings.
#pragma once

#include "app/live_motion_arming.h"

#include <QPointer>
#include <QString>

class QAbstractButton;

class RecordingSwitches {
public:
    // The strip's "Auto REC" and "REC on motion" toggles (null: no strip).
    void setButtons(QAbstractButton* autoRec, QAbstractButton* recOnMotion);
    QAbstractButton* autoRecButton() const;
    QAbstractButton* recOnMotionButton() const;
    // Whether a strip handed its toggles in, and their states (off without one).
    bool present() const { return !autoRec_.isNull(); }
    bool autoRec() const;
    bool recOnMotion() const;

    // The channels armed one by one or in bulk.
    LiveCameraEvents::MotionRecordingScope& scope() { return scope_; }
    const LiveCameraEvents::MotionRecordingScope& scope() const { return scope_; }
    // Whether motion changes of the camera key start or end recordings: a strip is
    // there, Auto REC is off and the channel is armed.
    bool motionRecordingArmed(const QString& key) const;

private:
    QPointer<QAbstractButton> autoRec_;
    QPointer<QAbstractButton> recOnMotion_;
    LiveCameraEvents::MotionRecordingScope scope_;
};
