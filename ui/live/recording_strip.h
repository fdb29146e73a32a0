// The command bar's REC strip: the local recording commands in a row, or, when the
// bar is too narrow for all of them, one compact "REC" button with their menu.
#pragma once

#include <QList>
#include <QWidget>

class QPushButton;

namespace VmsCommandBar {

class RecordingStrip : public QWidget {
public:
    explicit RecordingStrip(QWidget* parent = nullptr);

    // Takes the command widgets (in order) and the compact button; lays them out.
    void setCommands(const QList<QWidget*>& commands, QPushButton* compact);
    // Shows every command when the strip is as wide as they need, else the compact button.
    void updatePresentation();
    bool compact() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QWidget*> m_commands;
    QPushButton* m_compact = nullptr;
};

} // namespace VmsCommandBar
