// The camera group editor: a name, a search field and one check box row per LAN
// channel the device list offers, plus the group's channels no longer offered.
// Save stores the groups map through the workspace panel and keeps the dialog open on
// an empty name, a name clash, an empty selection or a failed store.
#pragma once

#include "app/live_workspace.h"
#include "ui/kit/dialog_title_bar.h"

#include <QHash>
#include <QSet>

#include <memory>

class DeviceModel;
class LiveWorkspacePanel;
class Ui_LiveGroupEditor;

class LiveGroupEditor : public DialogTitleBar {
    Q_OBJECT

public:
    // name: the group edited, empty for a new one; its channels come from panel,
    // and the dialog opens over the panel's window.
    LiveGroupEditor(LiveWorkspacePanel* panel, DeviceModel* model, const QString& name);
    ~LiveGroupEditor() override;

    // Rows in order: label, whether checked, whether hidden by the search.
    struct Row {
        QString label;
        bool checked = false;
        bool hidden = false;
    };
    QList<Row> rows() const;
    void setRowChecked(int row, bool checked);
    void setName(const QString& name);
    void setSearch(const QString& text);

public slots:
    // Saves and accepts, or keeps the dialog open with a message.
    void save();

private:
    void addRow(const LiveWorkspace::Channel& channel, const QString& label, const QString& search, bool checked);
    void filter(const QString& text);

    std::unique_ptr<Ui_LiveGroupEditor> ui;
    LiveWorkspacePanel* m_panel = nullptr;
    QString m_originalName;
    QSet<QString> m_offered;
};
