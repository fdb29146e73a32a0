// The live-open queue shared by the opener and the workspace panel: its timer,
// its steps, room on the wall and the notices between the two sides.
#include "ui/live/live_open_queue.h"

#include "ui/kit/prompt.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/wall_layout_controls.h"
#include "ui/wall/widget_manager.h"

// Decides when the next queued open is due and makes room for it on the wall. schedule arms one
// single-shot timer, and each firing emits one signal for one side. This class neither removes the
// entry nor arms the timer again; the receiver has to do both for the queue to move on.
// ensureFreeTiles is separate from the timing and may run a modal question, so wall and queues can
// change during that call.
LiveOpenQueue::LiveOpenQueue(QWidget* window, WidgetManager* wall, WallLayoutControls* layouts, QObject* parent)
    : QObject(parent), window_(window), wall_(wall), layouts_(layouts)
{
    // Precise: a coarse timer may fire up to 5 % early, and the spacing is a floor.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    clock_.start();
    connect(&timer_, &QTimer::timeout, this, &LiveOpenQueue::due);
}

LiveOpenQueue::~LiveOpenQueue() = default;

void LiveOpenQueue::schedule(int ms)
{
    timer_.start(ms);
}

void LiveOpenQueue::stop()
{
    timer_.stop();
}

void LiveOpenQueue::due()
{
    // Chosen when the timer fires, not when it was armed, so a view or group channel added during
    // the wait still goes first. The other signal is sent even if no channel row is left, and its
    // receiver must cope with that.
    if (workspaceJobsPending())
        emit workspaceJobDue();
    else
        emit channelRowDue();
}

void LiveOpenQueue::noteStep(LivePacingStep::Kind kind, int tile, const QString& address)
{
    if (pacing_.recordSteps)
        steps_.append({kind, tile, address, clock_.elapsed()});
}

bool LiveOpenQueue::busy() const
{
    return playAllRunning_ || !channelRows_.isEmpty() || !workspaceJobs_.isEmpty();
}

StreamKind LiveOpenQueue::preferredKind() const
{
    // Counts the tiles of the layout, not the streams: 4 tiles give main, 6 give sub.
    return wall_->getWidgetNums() > 4 ? StreamKind::Sub : StreamKind::Main;
}

bool LiveOpenQueue::ensureFreeTiles(int count, bool ask)
{
    if (count <= 0)
        return true;
    WidgetManager* wall = wall_;
    // A tile counts as used when its source has an address, whether or not video is playing.
    auto tilesInUse = [wall] {
        int used = 0;
        for (int i = 0; i < wall->getWidgetNums(); ++i) {
            const VideoWidget* tile = wall->getWidget(i);
            used += tile != nullptr && !tile->source().address.isEmpty() ? 1 : 0;
        }
        return used;
    };
    int need = tilesInUse() + count;
    if (wall->getWidgetNums() >= need)
        return true;
    // Picks the smallest preset that fits: 5 tiles in use plus 3 new ones need 8, so 9 is chosen.
    // A need of 33 to 64 keeps the initial 64, and 65 is refused below.
    int layout = 64;
    for (int preset : {4, 6, 9, 16, 32}) {
        if (need <= preset) {
            layout = preset;
            break;
        }
    }
    if (need > layout) {
        PromptRequest limit;
        limit.title = tr("Not enough live tiles");
        limit.text = tr("A live layout can show up to 64 tiles. Open fewer channels at a time.");
        Prompt::message(window_, limit);
        return false;
    }
    if (ask) {
        PromptRequest question;
        question.icon = QMessageBox::Question;
        question.title = tr("Open more live channels");
        question.text = tr("There are not enough free tiles. Switch to a %1-tile layout without closing the current "
                           "streams?")
                            .arg(layout);
        question.buttons = QMessageBox::Yes | QMessageBox::Cancel;
        question.defaultButton = QMessageBox::Yes;
        if (Prompt::message(window_, question) != QMessageBox::Yes)
            return false;
    }
    // The question ran an event loop: streams may have opened or closed meanwhile.
    need = tilesInUse() + count;
    if (wall->getWidgetNums() >= need)
        return true;
    // Only the layout named in the question may be applied. If 9 tiles were agreed and the need
    // has since grown to 10, the call fails without a further message.
    if (need > layout)
        return false;
    layouts_->stopTour();
    wall->setLayoutMode(layout);
    layouts_->syncLayoutButtonState();
    return true;
}

void LiveOpenQueue::showPlaybackHelp(VideoWidget* tile, const QPersistentModelIndex& index,
    LiveDiagnostics::PlaybackBlock block)
{
    // A persistent index turns invalid when its row is removed, and the help is then shown with an
    // empty name.
    const QString name = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
    tile->showPlaybackHelp(index, name, LiveDiagnostics::playbackHelp(block));
}
