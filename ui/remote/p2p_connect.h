// Vextora Connect, the remote devices dialog: adds, updates, enables, disables and
// removes remote agents, and shows each agent's session state, latency and traffic.
// Every change is saved first and applied to the live list only when the save
// succeeded; the agents' sessions then follow (refreshDevices).
#pragma once

#include "p2p/config/p2p_manager.h"

#include <QColor>
#include <QDialog>
#include <QString>

#include <functional>

class QTimer;
class Ui_P2PConnect;

class P2PConnect : public QDialog {
    Q_OBJECT

public:
    enum Mode { RemoteDevices = 0 };

    // What the dialog works on; a context without entries leaves the dialog inert.
    struct Context {
        P2PConfig* config = nullptr;
        P2PManager* manager = nullptr;
        P2PPeerMap* entries = nullptr;
        // Reconciles the sessions with the list now (and synchronises the remote devices).
        std::function<void()> refreshDevices;
        // The operator removed the entry (saved already; its session still runs).
        std::function<void(const P2PPeerEntry&)> agentRemoved;
        // The session's state and statistics of an entry; null: P2PManager::view.
        std::function<P2PSessionView(const P2PPeerEntry&)> view;
    };

    // A table cell's text and colours (invalid colours: left as they are).
    struct Cell {
        QString text;
        QColor background;
        QColor foreground;
        QString toolTip;
    };
    // The status of an entry: the session's state in the interface's language with
    // the reason it is not connected beside it (and as its tooltip); without a
    // session, "Disabled" or "Not started". Colours follow the state.
    static Cell statusCell(const P2PSessionView& view, bool enabled, bool blinkPhase);
    static Cell latencyCell(const P2PSessionView& view);
    static Cell trafficCell(const P2PSessionView& view);

    P2PConnect(QWidget* parent, Mode mode, Context context);
    ~P2PConnect() override;

    void accept() override;
    // One tick of the 1 s refresh: the blink phase turns, the table is refreshed.
    void refreshTick();
    bool blinkPhase() const { return blinkPhase_; }

public slots:
    void onAddUpdateClicked();
    void onDeleteClicked();
    void onTableSelectionChanged();
    void on_pushButton_close_clicked();
    void onEnabledCheckboxChanged(const QString& id, bool enabled);

private:
    void refreshTable();
    void updateControls();
    void resetForm();
    void fullRemovePeer(const QString& id);
    P2PSessionView viewOf(const P2PPeerEntry& entry) const;
    void refreshDevices();

    Ui_P2PConnect* ui;
    Mode mode;
    Context context_;
    QTimer* refreshTimer;
    bool blinkPhase_ = false;
    QString acceptedId;
    QString acceptedCode;
};

// Saves entries through config; on failure tells the operator "Configuration not
// saved" (a modal box through the prompt seam) and returns false.
bool saveP2PConfiguration(QWidget* parent, P2PConfig& config, const P2PPeerMap& entries);

// The maker of the main window's remote devices window: the dialog over the agents
// of the window's remote access when it registered them, else over a list of this
// process loaded from its file and started when first needed.
QDialog* makeP2PConnectDialog(QWidget* parent, int mode);
// Stops every agent of the process-wide list, waiting at most 2 s in all (the
// sessions still running then are logged and end on their own threads).
void stopP2PConnectAgents();
// The window's remote access registers the agents the dialog works on (null: none).
void setP2PConnectAgents(std::function<P2PConnect::Context()> provider);
