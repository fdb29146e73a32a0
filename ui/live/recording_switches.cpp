// The recording strip's switches and the motion recording scope.
#include "ui/live/recording_switches.h"

#include <QAbstractButton>

void RecordingSwitches::setButtons(QAbstractButton* autoRec, QAbstractButton* recOnMotion)
{
    autoRec_ = autoRec;
    recOnMotion_ = recOnMotion;
}

QAbstractButton* RecordingSwitches::autoRecButton() const
{
    return autoRec_.data();
}

QAbstractButton* RecordingSwitches::recOnMotionButton() const
{
    return recOnMotion_.data();
}

// The QPointer turns null when its button is destroyed, so a vanished strip reads as off.
bool RecordingSwitches::autoRec() const
{
    return autoRec_ && autoRec_->isChecked();
}

bool RecordingSwitches::recOnMotion() const
{
    return autoRec_ && recOnMotion_ && recOnMotion_->isChecked();
}

bool RecordingSwitches::motionRecordingArmed(const QString& key) const
{
    // Auto REC overrides the motion scope without clearing it: an armed channel reports false
    // while it is on and true again once it is off.
    if (!present() || autoRec())
        return false;
    return scope_.contains(key);
}
