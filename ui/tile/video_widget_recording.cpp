// The tile's side of its recording: what TileRecording reads of the tile and
// shows on it, the record button's prompt, local playback of the recordings and
// the time after motion. Callers reach the rest through recording().
#include "ui/tile/video_widget.h"

#include "ui/kit/prompt.h"
#include "ui/tile/float_widget.h"
#include "ui/tile/video_sub_widget.h"
#include "ui_FloatWidget.h"

#include "app/motion_recording_tail.h"

#include <QInputDialog>
#include <QSettings>
#include <QUrl>

// Gives TileRecording, which does the recording, a narrow view of the tile and forwards the tile's
// own recording calls to it. RecordingTile holds a reference and reads the tile afresh on each
// call, so a replaced player or channel is seen at once. initRecording must run before the other
// methods here, because they use m_recording without a null test. Local playback and the time
// after motion are handled on the tile itself, which leaves full screen first.
class VideoWidget::RecordingTile : public TileRecording::Tile {
public:
    explicit RecordingTile(VideoWidget& tile) : m_tile(tile) {}

    CVideoPlayer* recordingPlayer() const override { return m_tile.m_player; }
    bool recordsLocally() const override { return m_tile.m_openState.liveOnWall(); }
    bool liveVideo() const override { return m_tile.m_diag.state == LiveDiagnostics::StateLive; }
    QString recordingCameraKey() const override
    {
        // The channel's key is preferred because it does not depend on which stream address is
        // open.
        if (!m_tile.m_diag.cameraKey.isEmpty())
            return m_tile.m_diag.cameraKey;
        // Without a channel key the address serves, stripped of login and fragment, so the same
        // stream opened with a changed password keeps its key.
        QUrl address(m_tile.m_source.address);
        const QString bare = address.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
        return LiveDiagnostics::cameraKey(bare);
    }
    QString recordingCaption() const override { return m_tile.m_source.shown.channelCaption; }
    QString plainRecordingName() const override { return m_tile.m_source.host; }
    QString motionChannelKey() const override
    {
        // An empty key tells the recorder that this tile has no channel whose motion could be
        // recorded.
        return m_tile.canRequestMotionAlert() ? m_tile.tileChannel().key() : QString();
    }
    void showRecordingBadge(bool on) override { m_tile.surface()->setRecordingBadge(on); }
    void showRecordingControl(int state, const QString& tip) override
    {
        if (m_tile.m_floatWidget)
            m_tile.m_floatWidget->setRecordingControl(state, tip);
    }
    void showLocalRecordingControl(int state, const QString& tip, bool running, bool enabled) override
    {
        FloatWidget* toolbar = m_tile.m_floatWidget;
        if (!toolbar)
            return;
        QPushButton* button = toolbar->form()->btnRecord;
        // The last state is kept on the button itself, so repeated syncs do not redo the control.
        // The first call finds no stored value and goes through; a tip is passed on together with
        // a state change.
        const QVariant stored = button->property("recordingControlState");
        if (!stored.isValid() || stored.toInt() != state) {
            button->setProperty("recordingControlState", state);
            toolbar->setRecordingControl(state, tip);
        }
        // The stream switch button is refreshed just when recording starts or stops, not on each
        // sync.
        const QVariant wasRunning = button->property("localRecordingRunning");
        if (!wasRunning.isValid() || wasRunning.toBool() != running) {
            button->setProperty("localRecordingRunning", running);
            m_tile.updateStreamSwitchButton();
        }
        // Set on each call, since the button can become usable or not while its state number stays
        // the same.
        button->setEnabled(enabled);
    }

private:
    VideoWidget& m_tile;
};

void VideoWidget::initRecording()
{
    m_recording = new TileRecording(std::make_unique<RecordingTile>(*this), this);
    m_recording->setTiming({m_timing.motionCapMs, m_timing.motionTailUnitMs, m_timing.recordingVolume});
}

// ---- the record button and plain recording ----

void VideoWidget::slotRecord()
{
    // True means the click was carried out; otherwise the recorder's status text explains the
    // refusal to the operator.
    if (m_recording->toggle())
        return;
    PromptRequest request;
    request.icon = QMessageBox::Warning;
    request.title = tr("Local recordings");
    request.text = m_recording->status();
    Prompt::message(this, request);
}

bool VideoWidget::startRecord()
{
    return m_recording->startPlain();
}

void VideoWidget::stopRecord()
{
    m_recording->stop();
}

// ---- local recording ----

void VideoWidget::syncLocalRecordingUi()
{
    m_recording->syncUi();
}

void VideoWidget::requestLocalPlayback()
{
    if (!m_openState.liveOnWall())
        return;
    const QString key = m_recording->cameraKey();
    if (key.isEmpty())
        return;
    if (m_input.fullScreen)
        resumeWidget();
    emit localPlaybackRequested(key);
}

// ---- motion recording ----

void VideoWidget::configureMotionRecordingTail()
{
    if (!canRequestMotionAlert())
        return;
    // The key is taken before the dialog opens, so the value is saved for the channel the operator
    // asked about even if the tile changes channel meanwhile.
    const QString key = LiveDiagnostics::cameraKey(tileChannel().key());
    if (m_input.fullScreen)
        resumeWidget();
    QSettings settings;
    QInputDialog dialog(window());
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setWindowTitle(tr("Time after motion"));
    dialog.setLabelText(tr("Keep recording after motion ends (seconds):\nApplies the next time motion ends."));
    dialog.setIntRange(0, LiveCameraEvents::maximumMotionRecordingTailSeconds);
    dialog.setIntStep(1);
    dialog.setIntValue(LiveCameraEvents::readMotionRecordingTail(settings, key));
    // Cancelling leaves the stored time as it was.
    if (Prompt::exec(dialog) != QDialog::Accepted)
        return;
    LiveCameraEvents::saveMotionRecordingTail(settings, key, dialog.intValue());
}
