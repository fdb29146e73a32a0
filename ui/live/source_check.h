// The source check: for one LAN ONVIF camera or channel, whether the endpoint
// accepts this client, a playable profile exists, the stream really decodes here
// and carries an audio track. The video test runs on a private preview tile.
#pragma once

#include "ui/kit/dialog_title_bar.h"

#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class DeviceModel;
class QPushButton;
class Ui_SourceCheck;
class VideoWidget;

namespace SourceCheckText {
// The check's word for a tile state: "Connecting", "Waiting for video",
// "Reconnecting", "No video", "Paused", else "Stopped".
QString status(int state);
} // namespace SourceCheckText

class SourceCheck : public DialogTitleBar {
    Q_OBJECT

public:
    // deviceRow: the device row (column 0) of model; token: the channel chosen.
    SourceCheck(DeviceModel* model, const QPersistentModelIndex& deviceRow, const QString& token, int renderMode,
        QWidget* parent);
    ~SourceCheck() override;

    bool running() const { return m_running; }
    VideoWidget* preview() const { return m_preview; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* stopButton() const { return m_stop; }

    void refresh();
    void startCheck();
    void stopCheck();
    void selectionChanged();
    void poll();

protected:
    void done(int result) override;

private:
    void finish(const QString& text);
    bool sourceGone() const;

    std::unique_ptr<Ui_SourceCheck> ui;
    DeviceModel* m_model;
    QPersistentModelIndex m_deviceRow;
    QString m_token0;
    QStringList m_shownTokens;
    bool m_tokensShown = false;
    bool m_running = false;
    bool m_confirmed = false;
    QElapsedTimer m_clock;
    QTimer m_pollTimer;
    VideoWidget* m_preview = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
};
