// TileMediaDialogs: one tile's two information windows, media information and
// stream details. Each is modeless, one per tile, a child of the tile deleted on
// close, raised when asked for again and refreshed on a timer of its own. It reads
// its tile through the Tile view the tile hands in. User interface thread only.
#pragma once

#include "app/live_diagnostics.h"
#include "app/live_transport.h"
#include "app/p2p_advertised.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class CVideoPlayer;
class MediaInfo;
class QDialog;
class QWidget;

class TileMediaDialogs : public QObject {
    Q_OBJECT

public:
    // What stream details show of the tile's stream.
    struct StreamFacts {
        bool remote = false;       // a remote stream (it has a channel row)
        bool remoteActive = false; // a remote live stream plays
        LiveDiagnostics::State state = LiveDiagnostics::StateNone;
        LiveDiagnostics::Issue issue = LiveDiagnostics::IssueNone;
        RtspVideoLink link;
        int64_t lastFrameWallMs = 0;
        QString address;
        bool explicitAddress = false;
        // The profile's name (of a remote live stream: the commanded profile's).
        QString profileName;
        bool streamUriKnown = false;
        bool hasAlternative = false;
        bool mainStream = false;
        QString channelCaption;
        // The agent's streams of a remote live stream.
        P2PLiveProfiles remoteProfiles;
    };

    // What the dialogs ask of their tile.
    class Tile {
    public:
        virtual ~Tile() = default;
        // The tile: it parents the dialogs.
        virtual QWidget* widget() const = 0;
        // The tile's player, or null.
        virtual CVideoPlayer* player() const = 0;
        virtual bool remoteStream() const = 0;
        // A direct live tile, not an inspection preview.
        virtual bool liveStream() const = 0;
        // The address the player opened (the transport candidate of a direct live stream).
        virtual QString openAddress() const = 0;
        // The live stream can be opened anew now.
        virtual bool refreshAvailable() const = 0;
        virtual bool recordingInProgress() const = 0;
        virtual void refreshLiveStream() = 0;
        virtual StreamFacts streamFacts() const = 0;
        virtual int64_t steadyNowMs() const = 0;
        virtual int64_t wallNowMs() const = 0;
    };

    TileMediaDialogs(std::unique_ptr<Tile> tile, QObject* parent = nullptr);
    ~TileMediaDialogs() override;

    void showMediaInfo();
    void showStreamDetails();
    MediaInfo* mediaInfoDialog() const;
    QDialog* streamDetailsDialog() const { return m_streamDetails; }

private:
    void refreshMediaInfo();
    void refreshStreamDetails();

    std::unique_ptr<Tile> m_tileView;
    Tile& m_tile;
    QPointer<QDialog> m_mediaInfo; // a MediaInfo
    QPointer<QDialog> m_streamDetails;
};
