// TileAudio: one tile's camera audio and talk-back. It keeps the volume, the
// tile's own mute and the wall-wide mute and applies them to the player and the
// toolbar; it switches the microphone on the back channel and reopens the stream
// with or without it, watched by the talk-back watchdog. It reaches its tile
// through the Tile view the tile hands in. User interface thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class CVideoPlayer;
class FloatWidget;
class QMenu;
class QWidget;

class TileAudio : public QObject {
    Q_OBJECT

public:
    // What the audio asks of its tile.
    class Tile {
    public:
        virtual ~Tile() = default;
        // The tile: it parents the tool tips.
        virtual QWidget* widget() const = 0;
        // The tile's player and hover toolbar, or null.
        virtual CVideoPlayer* player() const = 0;
        virtual FloatWidget* toolbar() const = 0;
        // The tile's stream plays.
        virtual bool playing() const = 0;
        virtual bool remoteStream() const = 0;
        // A direct live tile, not an inspection preview: it may talk to the camera.
        virtual bool talkbackAllowed() const = 0;
        virtual bool recordingInProgress() const = 0;
        // The open that timed out had already played on its transport.
        virtual bool openWithoutFallback() const = 0;
        virtual void showMessage(const QString& text) = 0;
        // Closes the player and opens the stream anew on the same transport; the
        // tile's tip is cleared first when clearTips.
        virtual void reopen(bool clearTips) = 0;
    };

    TileAudio(std::unique_ptr<Tile> tile, QObject* parent = nullptr);
    ~TileAudio() override;

    // ---- camera audio ----
    int volume() const { return m_volume; }
    bool isMuted() const { return m_mute; }
    bool isWallAudioMuted() const { return m_wallMute; }
    bool playbackMuted() const;
    void setPlaybackMuted(bool muted);
    // The wall mute (the wall sets it on every tile): the toolbar's volume controls
    // are restricted while it is on.
    void setWallAudioMuted(bool muted);
    // A new channel starts at full volume, muted on a wall mute or when muteLive.
    void resetForChannel(bool muteLive);
    void syncPlaybackAudio();
    void applyPlayerVolume();
    void updateVolumeControl();
    void addCameraAudioAction(QMenu& menu);
    // The toolbar's mute and volume buttons and its volume slider.
    void mute();
    void toggleVolume();
    void volumeChanged(int value);

    // ---- talk-back ----
    int talkbackFlag() const { return m_talkback; }
    void clearTalkback() { m_talkback = 0; }
    bool talkbackWatchdogActive() const { return m_talkbackWatchdog.isActive(); }
    void setWatchdogInterval(int ms) { m_talkbackWatchdog.setInterval(ms); }
    void startTalkbackWatchdog(int ms) { m_talkbackWatchdog.start(ms); }
    void stopTalkbackWatchdog() { m_talkbackWatchdog.stop(); }
    void setMicphone(int on);
    // The microphone button: on an existing back channel, or by reopening the stream.
    void toggleMicphone();
    // Talk-back failed: the stream reopens without the microphone.
    void recoverWithoutTalkback(const char* reason);
    // The capture device index the talk-back of a new open uses: the settings'
    // device name, the first input device for an empty name, -1 when none matches.
    static int talkbackCaptureDevice();

private:
    // A volume of nothing goes back to full, on the toolbar's slider too.
    void restoreVolume();

    std::unique_ptr<Tile> m_tileView;
    Tile& m_tile;
    int m_volume = 255;
    bool m_mute = false;
    bool m_wallMute = false;
    int m_talkback = 0;
    QTimer m_talkbackWatchdog;
};
