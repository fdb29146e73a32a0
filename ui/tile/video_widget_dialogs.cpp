// VideoWidget's Media information and Stream details windows, handed to
// TileMediaDialogs (tile_media_dialogs.cpp): the dialogs' view of the tile, their
// creation and the menu's Media information slot.
#include "ui/tile/video_widget.h"

#include "ui/tile/tile_media_dialogs.h"
#include "ui/tile/tile_remote_playback.h"

#include "app/text_field.h"

// Gives the media dialogs a narrow view of one tile, so that they can query it without knowing
// VideoWidget itself. Being nested, the adapter reads the tile's private members directly and
// keeps no copy of them, so each call answers with the tile's present state. The tile creates the
// dialogs object with this adapter inside and then forwards the menu action to it.
class VideoWidget::DialogsTile : public TileMediaDialogs::Tile {
public:
    // Holds a plain reference, so the adapter must not be used after the tile is gone.
    explicit DialogsTile(VideoWidget& tile) : m_tile(tile) {}

    QWidget* widget() const override { return &m_tile; }
    CVideoPlayer* player() const override { return m_tile.m_player; }
    bool remoteStream() const override { return m_tile.isRemoteStream(); }
    bool liveStream() const override { return m_tile.m_openState.liveOnWall(); }
    QString openAddress() const override
    {
        const TileStream& open = m_tile.m_open;
        // A direct stream reports the candidate address being tried or played. The index is
        // checked at both ends, so with an index of -1 or an empty list the configured source
        // address is returned instead.
        if (m_tile.m_openState.directLive && !m_tile.isRemoteStream() && open.index() >= 0
            && open.index() < open.candidates().size())
            return open.candidates().at(open.index());
        return m_tile.m_source.address;
    }
    bool refreshAvailable() const override
    {
        // Refreshing needs something to reopen: a live, unsuspended direct stream with an address
        // and at least one candidate.
        return liveStream() && !m_tile.isRemoteStream() && !m_tile.m_openState.suspended && !m_tile.m_source.address.isEmpty()
            && !m_tile.m_open.candidates().isEmpty();
    }
    bool recordingInProgress() const override { return m_tile.m_recording->inProgress(); }
    void refreshLiveStream() override { m_tile.refreshLiveStream(); }
    TileMediaDialogs::StreamFacts streamFacts() const override
    {
        // Filled by value in one pass, so the dialog gets a set of facts that doesn't change while
        // it is being shown; a later change needs a new call.
        TileMediaDialogs::StreamFacts f;
        f.remote = m_tile.isRemoteStream();
        f.remoteActive = m_tile.m_remote->active();
        f.state = m_tile.m_diag.state;
        f.issue = m_tile.m_diag.issue;
        f.link = m_tile.m_diag.link;
        f.lastFrameWallMs = m_tile.m_diag.lastFrameWallMs;
        f.address = m_tile.m_source.address;
        f.explicitAddress = m_tile.m_source.explicitAddress;
        f.profileName = m_tile.m_source.shown.profileName;
        f.streamUriKnown = !m_tile.m_source.stream.uri.isEmpty();
        f.hasAlternative = m_tile.m_source.stream.hasAlternative;
        f.mainStream = m_tile.m_source.shown.main;
        f.channelCaption = m_tile.m_source.shown.channelCaption;
        if (f.remoteActive) {
            f.remoteProfiles = m_tile.m_remote->remoteLiveProfiles();
            const ONVIF_DEVICE_EX* device = m_tile.cameraControlDevice();
            // An active remote stream takes its profile name from the device record, replacing the
            // one set above. An unnamed profile shows its token, and either text is cut to 100
            // characters.
            if (const ONVIF_PROFILE* record = m_tile.cameraControlProfile(device)) {
                const QString name = textField(record->Name);
                f.profileName = (name.isEmpty() ? textField(record->token) : name).left(100);
            }
        }
        return f;
    }
    // Both clocks come from the tile, so ages worked out in the dialogs match the frame times the
    // tile recorded.
    int64_t steadyNowMs() const override { return m_tile.steadyNowMs(); }
    int64_t wallNowMs() const override { return m_tile.wallNowMs(); }

private:
    VideoWidget& m_tile;
};

void VideoWidget::initMediaDialogs()
{
    m_dialogs = new TileMediaDialogs(std::make_unique<DialogsTile>(*this), this);
}

void VideoWidget::slotMediaInfo()
{
    // Relies on initMediaDialogs() having run, as the pointer is used unchecked.
    m_dialogs->showMediaInfo();
}
