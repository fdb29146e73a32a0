// The video wall's layouts: applying a zone list with parking, re-use, purges and
// suspension, the staggered resume of suspended tiles, zone geometry, the look-ups
// the main window and the live workspace ask, and the wall-wide settings.
#include "ui/wall/widget_manager.h"

#include "ui/tile/tile_audio.h"
#include "ui/tile/video_widget.h"

#include <QResizeEvent>

namespace {

// Pause between two resumed streams: with ten suspended tiles the first resumes at once and the
// last about 900 ms later.
constexpr int kResumeIntervalMs = 100;
// Above this many zones the wall is dense: tiles mute new direct streams and
// spread their reconnects.
constexpr int kDenseZoneCount = 32;

// Together with the recording state this decides which parked tiles outlive a purge in setLayout.
bool isDirect(const VideoWidget* tile)
{
    return tile->openState().liveOnWall() && !tile->isRemoteStream();
}

} // namespace

WidgetManager::WidgetManager(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    // Single shot, because resumeNextHiddenLocalStream arms the next step itself and the chain
    // ends when it finds no suspended tile.
    m_resumeTimer.setSingleShot(true);
    m_resumeTimer.setInterval(kResumeIntervalMs);
    connect(&m_resumeTimer, &QTimer::timeout, this, &WidgetManager::resumeNextHiddenLocalStream);
    // Nothing is placed or parked yet, so all four tiles are new. No one can be connected to
    // layoutChanged at this point and miss it knowingly: later listeners have to ask for the
    // current layout.
    setLayoutMode(4);
    setAutoFillBackground(false);
}

WidgetManager::~WidgetManager()
{
    m_resumeTimer.stop();
    // A full-screen tile is a top-level window, no longer among the children the
    // QWidget base deletes: the wall deletes it here. (Re-parenting it now, while the
    // window's focus chain is being torn down, is not safe.)
    for (WidgetZone& zone : m_layout.zones) {
        if (zone.widget && zone.widget->input().fullScreen) {
            // Cut off first, so that nothing the tile emits while it is deleted reaches the
            // half-destroyed wall.
            disconnect(zone.widget, nullptr, this, nullptr);
            zone.widget->releaseKeyboard();
            delete zone.widget;
            zone.widget = nullptr;
        }
    }
    // The tiles die with the QWidget base, after this object is gone: what they
    // report while closing must not reach it.
    for (VideoWidget* tile : findChildren<VideoWidget*>(Qt::FindDirectChildrenOnly))
        disconnect(tile, nullptr, this, nullptr);
}

// ---- layout ----

void WidgetManager::setLayoutMode(int count)
{
    // The side serves as both rows and columns. Count 6 gives side 3: one 2 × 2 zone, two cells on
    // the right and three along the bottom. Count 32 gives side 6 and leaves the last four of the
    // 36 cells empty.
    int side = 0;
    QList<LayoutZone> zones = presetZones(count, &side);
    if (zones.isEmpty())
        return;
    // Preset zones name no stream, so setLayout fills them with the playing tiles in order and the
    // pictures survive a change of preset.
    setLayout(side, side, zones, false);
}

void WidgetManager::setLayout(int rows, int cols, QList<LayoutZone>& zones, bool purge)
{
    if (rows < 1 || cols < 1 || zones.isEmpty() || zones.size() > kMaxWallZones)
        return;
    // A pending step belongs to the old grid; the call near the end starts the chain afresh.
    m_resumeTimer.stop();
    // Has to be read before the old zones are cleared. Going from 64 zones to 16 purges; 64 to 36
    // or 16 to 4 does not.
    const bool shrinkPurge = m_layout.zones.size() > kDenseZoneCount && zones.size() <= kDenseZoneCount;
    m_layout.rows = rows;
    m_layout.cols = cols;

    // Tiles that play something park ahead of older parked ones, in layout order;
    // idle tiles go.
    int parkedNow = 0;
    for (const WidgetZone& zone : std::as_const(m_layout.zones)) {
        VideoWidget* tile = zone.widget;
        if (!tile->source().address.isEmpty()) {
            tile->hide();
            // The counter keeps layout order at the front: with X parked and zones playing A,
            // nothing and B, the list becomes A, B, X.
            m_parked.insert(parkedNow++, tile);
        } else {
            delete tile;
        }
    }
    // The old entries now point at parked or deleted tiles and must not be used again.
    m_layout.zones.clear();

    const bool dense = zones.size() > kDenseZoneCount;
    for (const LayoutZone& zone : std::as_const(zones)) {
        VideoWidget* tile = nullptr;
        if (!zone.url.isEmpty()) {
            // The first parked tile with the zone's address is taken out of the list, so a second
            // zone with the same address cannot get the same tile.
            for (int i = 0; i < m_parked.size() && !tile; ++i) {
                if (m_parked.at(i)->source().address == zone.url)
                    tile = m_parked.takeAt(i);
            }
        }
        // Without a match the front parked tile moves in, whatever it plays; a purge leaves the
        // zone to a new tile instead. Going from A, B, C, D to one tile keeps A and parks the
        // rest, and going back to four restores the old order.
        if (!tile && !purge && !m_parked.isEmpty())
            tile = m_parked.takeFirst();
        WidgetZone placed {zone.left, zone.right, zone.top, zone.bottom, zone.url, zone.acct, zone.pass, zone.ip,
            zone.port, nullptr};
        // Sets placed.widget, which must happen before the append because the list stores a copy.
        // The loops over the zones rely on that pointer not being null.
        initVideoWidget(tile, placed, dense);
        placed.widget->setDenseWall(dense);
        m_layout.zones.append(placed);
    }

    if (purge || shrinkPurge) {
        // Runs backwards, so taking out an entry shifts only those already checked.
        for (int i = m_parked.size() - 1; i >= 0; --i) {
            VideoWidget* tile = m_parked.at(i);
            const bool direct = isDirect(tile);
            const bool recording = tile->recording().inProgress();
            // A parked remote stream survives the shrink from a dense wall but not a purge, and a
            // purge keeps a direct stream only while it records.
            const bool stays = purge ? (direct && recording) : (direct || tile->isRemoteStream() || recording);
            if (!stays)
                delete m_parked.takeAt(i);
        }
    }
    for (VideoWidget* tile : std::as_const(m_parked)) {
        tile->suspendHiddenLocalStream();
        // A hidden tile cannot stay selected: it would come back selected beside
        // the tile selected meanwhile.
        if (tile->isSelected())
            tile->setSelected(false);
    }

    // Tiles that came back from parking may still be suspended; the first resumes now and the
    // timer takes the others.
    resumeNextHiddenLocalStream();
    update();
    // Emitted last, when grid and tiles are complete, because listeners read the layout back at
    // once.
    emit layoutChanged();
}

void WidgetManager::getLayout(int& rows, int& cols, QList<LayoutZone>& zones)
{
    rows = m_layout.rows;
    cols = m_layout.cols;
    zones.clear();
    for (const WidgetZone& zone : std::as_const(m_layout.zones)) {
        const VideoWidget* tile = zone.widget;
        // The stream fields come from the tile and not from the placed zone, since a re-used tile
        // can play something other than what the zone asked for.
        const bool plays = !tile->source().address.isEmpty();
        LayoutZone out;
        out.left = zone.left;
        out.right = zone.right;
        out.top = zone.top;
        out.bottom = zone.bottom;
        if (plays) {
            out.url = tile->source().address;
            out.acct = tile->source().account;
            out.pass = tile->source().password;
            out.ip = tile->source().host;
            out.port = tile->source().port;
        }
        zones.append(out);
    }
}

int WidgetManager::currentPresetLayout() const
{
    return presetLayoutOf(m_layout);
}

int WidgetManager::getWidgetNums() const
{
    return m_layout.zones.size();
}

void WidgetManager::setCameraControlsHost(QWidget* host)
{
    m_cameraControlsHost = host;
    // The tiles the wall already holds (the four starting ones among them) get it too.
    for (const WidgetZone& zone : m_layout.zones)
        if (zone.widget)
            zone.widget->setCameraControlsHost(host);
    // A parked tile can return to a zone later, so it needs the current host as well.
    for (VideoWidget* tile : m_parked)
        tile->setCameraControlsHost(host);
}

// ---- geometry ----

QRect WidgetManager::zoneRect(const WidgetZone& zone, QSize wallSize) const
{
    // On a wall 1000 pixels wide with 3 columns, a zone over columns 0 and 1 spans x 0 to 665 and
    // column 2 starts at 666.
    return zoneGeometry(zone.left, zone.right, zone.top, zone.bottom, wallSize, m_layout.rows, m_layout.cols);
}

void WidgetManager::resizeVideoWidgets(int width, int height)
{
    // Parked tiles have no zone and keep their old geometry.
    for (const WidgetZone& zone : std::as_const(m_layout.zones))
        zone.widget->setGeometry(zoneRect(zone, QSize(width, height)));
}

void WidgetManager::resizeEvent(QResizeEvent* event)
{
    resizeVideoWidgets(event->size().width(), event->size().height());
}

void WidgetManager::paintEvent(QPaintEvent*)
{
    // The tiles cover the wall; the wall itself draws nothing.
}

// ---- look-ups ----

VideoWidget* WidgetManager::getWidget(int index) const
{
    // The index counts from 0, unlike the zone numbers of liveMediaTiles, which start at 1.
    if (index < 0 || index >= m_layout.zones.size())
        return nullptr;
    return m_layout.zones.at(index).widget;
}

VideoWidget* WidgetManager::getWidget(const QString& host, int port) const
{
    for (const WidgetZone& zone : m_layout.zones) {
        if (zone.widget->source().host == host && zone.widget->source().port == port)
            return zone.widget;
    }
    return nullptr;
}

VideoWidget* WidgetManager::getIdleWidget() const
{
    for (const WidgetZone& zone : m_layout.zones) {
        if (zone.widget->source().address.isEmpty())
            return zone.widget;
    }
    return nullptr;
}

VideoWidget* WidgetManager::getSelectedWidget() const
{
    for (const WidgetZone& zone : m_layout.zones) {
        if (zone.widget->isSelected())
            return zone.widget;
    }
    return nullptr;
}

bool WidgetManager::hasRemoteVideo() const
{
    for (const WidgetZone& zone : m_layout.zones) {
        if (zone.widget->isRemoteStream())
            return true;
    }
    for (const VideoWidget* tile : m_parked) {
        if (tile->isRemoteStream())
            return true;
    }
    return false;
}

bool WidgetManager::hasActiveVideo() const
{
    // A visible tile with an address counts even while suspended; a parked one counts only when it
    // is not.
    for (const WidgetZone& zone : m_layout.zones) {
        if (!zone.widget->source().address.isEmpty())
            return true;
    }
    for (const VideoWidget* tile : m_parked) {
        if (!tile->source().address.isEmpty() && !tile->openState().suspended)
            return true;
    }
    return false;
}

QList<VideoWidget*> WidgetManager::localRecordingTiles() const
{
    QList<VideoWidget*> tiles;
    // Visible live tiles are listed whether or not they record; only the parked ones must be
    // recording.
    for (const WidgetZone& zone : m_layout.zones) {
        if (zone.widget->openState().liveOnWall())
            tiles.append(zone.widget);
    }
    for (VideoWidget* tile : m_parked) {
        if (tile->openState().liveOnWall() && tile->recording().inProgress())
            tiles.append(tile);
    }
    return tiles;
}

QList<QPair<int, VideoWidget*>> WidgetManager::liveMediaTiles() const
{
    auto counts = [](const VideoWidget* tile) {
        return !tile->source().address.isEmpty() && !tile->isRemoteStream() && !tile->openState().suspended;
    };
    QList<QPair<int, VideoWidget*>> tiles;
    for (int i = 0; i < m_layout.zones.size(); ++i) {
        // With zones 1 and 3 playing and one parked tile running, the numbers are 1, 3 and 0.
        if (counts(m_layout.zones.at(i).widget))
            tiles.append({i + 1, m_layout.zones.at(i).widget});
    }
    for (VideoWidget* tile : m_parked) {
        if (counts(tile))
            tiles.append({0, tile});
    }
    return tiles;
}

// ---- wall-wide settings ----

void WidgetManager::setLiveAudioMuted(bool muted)
{
    if (muted == m_audioMuted)
        return;
    m_audioMuted = muted;
    for (const WidgetZone& zone : std::as_const(m_layout.zones))
        zone.widget->audio().setWallAudioMuted(muted);
    for (VideoWidget* tile : std::as_const(m_parked))
        tile->audio().setWallAudioMuted(muted);
}

void WidgetManager::setInfoBadgesOnHover(bool on)
{
    m_infoBadgesOnHover = on;
    for (const WidgetZone& zone : std::as_const(m_layout.zones))
        zone.widget->setInfoBadgesOnHover(on);
    for (VideoWidget* tile : std::as_const(m_parked))
        tile->setInfoBadgesOnHover(on);
}

// ---- streams ----

void WidgetManager::closeAll()
{
    // Otherwise a pending step could resume a stream after the wall was closed.
    m_resumeTimer.stop();
    for (const WidgetZone& zone : std::as_const(m_layout.zones)) {
        if (!zone.widget->source().address.isEmpty())
            zone.widget->slotCloseVideo();
    }
    for (int i = m_parked.size() - 1; i >= 0; --i) {
        // Parked tiles that are not suspended stay as they are, for example one that is still
        // recording.
        if (m_parked.at(i)->openState().suspended)
            delete m_parked.takeAt(i);
    }
}

void WidgetManager::suspendHiddenLocalStreams()
{
    // setLayout makes the same pass after parking; this one repeats it without a layout change.
    for (VideoWidget* tile : std::as_const(m_parked))
        tile->suspendHiddenLocalStream();
}

void WidgetManager::resumeNextHiddenLocalStream()
{
    // Each step searches again from the first zone, so no position has to survive a layout change.
    // Progress depends on the resumed tile no longer being marked suspended, or the next step
    // would pick it again.
    for (const WidgetZone& zone : std::as_const(m_layout.zones)) {
        if (zone.widget->openState().suspended) {
            zone.widget->resumeHiddenLocalStream();
            // Armed even after the last suspended tile: three tiles resume at about 0, 100 and 200
            // ms, and the step at 300 ms finds none and ends the chain.
            m_resumeTimer.start();
            return;
        }
    }
}
