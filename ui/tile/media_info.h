// MediaInfo: a tile's stream information window (codec, picture size, frame
// rate, audio format, address) with a "Refresh stream" button the tile offers
// while it can reconnect. The tile creates, fills and refreshes it.
#pragma once

#include "ui/kit/dialog_title_bar.h"

#include <memory>

class QPushButton;
class Ui_MediaInfo;

class MediaInfo : public DialogTitleBar {
    Q_OBJECT

public:
    MediaInfo(QWidget* parent, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MediaInfo() override;

    void setUrl(const QString& url);
    // codec: kit video codec code; width and height below 1 leave the size empty;
    // a rate of 0 or less leaves the rate empty.
    void setVideoInfo(int codec, int width, int height, double frameRate);
    // codec: kit audio codec code.
    void setAudioInfo(int codec, int sampleRate, int channels);
    // The refresh button is shown while available and enabled unless recording.
    void setRefreshAvailable(bool available, bool recording);

    Ui_MediaInfo* form() const { return ui.get(); }
    QPushButton* refreshButton() const { return m_refresh; }

signals:
    // The user asked to reconnect the stream and read its information again.
    void refreshRequested();

public slots:
    void slotClose();

private:
    std::unique_ptr<Ui_MediaInfo> ui;
    QPushButton* m_refresh = nullptr;
};
