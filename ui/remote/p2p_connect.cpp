// The remote devices dialog over a list of configured agents.
// The session's header first: it names a member "emit", which Qt's headers define away.
#include "p2p/session/p2p_rtc_peer.h"

#include "ui/remote/p2p_connect.h"

#include "app/app_settings.h"
#include "app/p2p_registry_hook.h"
#include "app/p2p_session_texts.h"
#include "base/sys_log.h"
#include "ui/kit/prompt.h"
#include "ui_P2PConnect.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableWidgetItem>
#include <QTimer>

namespace {

constexpr int kRefreshMs = 1000;

const QColor kGoodBg(QStringLiteral("#183B2B")), kGoodFg(QStringLiteral("#9BE6B5"));
const QColor kWarnBg(QStringLiteral("#42371F")), kWarnFg(QStringLiteral("#F4D486"));
const QColor kBadBg(QStringLiteral("#4A252C")), kBadFg(QStringLiteral("#FFAAAA"));

// The list as it is saved: the sessions stay with the live entries, so no copy
// ever holds one past the save.
P2PPeerMap withoutSessions(const P2PPeerMap& entries)
{
    // Copies only the id, code and enabled flag. The add, remove and enable handlers edit such a
    // copy and save it first, so a failed save leaves the live map untouched.
    P2PPeerMap copy;
    for (const auto& [id, entry] : entries) {
        P2PPeerEntry e;
        e.id = entry.id;
        e.verify = entry.verify;
        e.enabled = entry.enabled;
        copy[id] = e;
    }
    return copy;
}

// Maps a table row to its entry by walking the map from the start, so it holds only while
// refreshTable fills the rows in map order: with three entries, row 1 gives the second and row 3
// gives null. The pointer refers into the live map and must not be kept past a change to it.
const P2PPeerEntry* entryAtRow(const P2PPeerMap& entries, int row)
{
    if (row < 0 || row >= static_cast<int>(entries.size()))
        return nullptr;
    auto it = entries.begin();
    std::advance(it, row);
    return &it->second;
}

void paint(QTableWidgetItem* item, const P2PConnect::Cell& cell)
{
    item->setText(cell.text);
    item->setToolTip(cell.toolTip);
    if (cell.background.isValid())
        item->setBackground(cell.background);
    if (cell.foreground.isValid())
        item->setForeground(cell.foreground);
}

} // namespace

P2PConnect::Cell P2PConnect::statusCell(const P2PSessionView& view, bool enabled, bool blinkPhase)
{
    // These colours stand for an entry without a running session, and stay for a state the switch
    // does not name. A disabled entry without a session returns below with "Disabled" before its
    // view's state and reason are looked at.
    Cell cell{QString(), QColor(QStringLiteral("#3A2830")), QColor(QStringLiteral("#F0B1B8")), QString()};
    if (!view.running) {
        cell.text = enabled ? tr("Not started") : tr("Disabled");
        return cell;
    }
    cell.text = p2pSessionStateLabel(view.state);
    // A connected session names a reason only when it keeps losing its control link.
    if (!view.reason.empty()) {
        cell.toolTip = p2pSessionReasonLabel(view.reason);
        cell.text = tr("%1 \u2014 %2").arg(cell.text, cell.toolTip);
    }
    switch (view.state) {
    case P2PSessionConnected:
        cell.background = kGoodBg;
        cell.foreground = kGoodFg;
        break;
    case P2PSessionNoOffer:
    case P2PSessionConnecting:
    case P2PSessionWaitingChannel:
        cell.background = blinkPhase ? QColor(QStringLiteral("#51421F")) : kWarnBg;
        cell.foreground = kWarnFg;
        break;
    case P2PSessionFailed:
        cell.background = kBadBg;
        cell.foreground = kBadFg;
        break;
    case P2PSessionIdle:
        cell.background = QColor(QStringLiteral("#293341"));
        cell.foreground = QColor(QStringLiteral("#B8C3D1"));
        break;
    case P2PSessionVerifyCodeError:
        cell.background = QColor(QStringLiteral("#55262E"));
        cell.foreground = kBadFg;
        break;
    default:
        break;
    }
    return cell;
}

P2PConnect::Cell P2PConnect::latencyCell(const P2PSessionView& view)
{
    // The negated test catches zero and negative readings, and NaN too, for which a plain rttMs <=
    // 0 would be false.
    if (!view.running || !(view.rttMs > 0))
        return Cell{QStringLiteral("---"), QColor(), QColor(), QString()};
    // Starts as the worst case and is improved below: 59.9 ms turns green, 60 and 149.9 amber, 150
    // stays red. The colour follows the unrounded value, so 59.96 reads "60.0 ms" but is still
    // green.
    Cell cell{QString::number(view.rttMs, 'f', 1) + QStringLiteral(" ms"), kBadBg, kBadFg, QString()};
    if (view.rttMs < 60) {
        cell.background = kGoodBg;
        cell.foreground = kGoodFg;
    } else if (view.rttMs < 150) {
        cell.background = kWarnBg;
        cell.foreground = kWarnFg;
    }
    return cell;
}

P2PConnect::Cell P2PConnect::trafficCell(const P2PSessionView& view)
{
    Cell cell{QStringLiteral("---"), QColor(), QColor(), QString()};
    if (!view.running)
        return cell;
    if (view.rxKbps >= 0.1)
        cell.text = QString::number(view.rxKbps, 'f', 1) + QStringLiteral(" kbps");
    if (view.rxKbps > 0) {
        // A higher rate means a warmer colour: 999 kbps is green, 1000 and 1999 amber, 2000 red.
        // Both lines must keep the same limits, or text and background no longer match.
        cell.background = view.rxKbps < 1000 ? kGoodBg : view.rxKbps < 2000 ? kWarnBg : kBadBg;
        cell.foreground = view.rxKbps < 1000 ? kGoodFg : view.rxKbps < 2000 ? kWarnFg : kBadFg;
    }
    return cell;
}

P2PConnect::P2PConnect(QWidget* parent, Mode mode, Context context)
    : QDialog(parent), ui(new Ui_P2PConnect), mode(mode), context_(std::move(context)), refreshTimer(nullptr)
{
    ui->setupUi(this);
    setWindowTitle(tr("Vextora Connect"));
    if (QScreen* s = screen()) {
        const QRect available = s->availableGeometry();
        // Shrinks the dialog to the screen less 48 pixels, but not below its minimum size, and
        // does not enlarge it. With a width of 1200 and a minimum of 700, a 1000 pixel screen
        // gives 952, a 600 pixel screen gives 700 and a 1920 pixel screen leaves 1200.
        resize(std::min(width(), std::max(minimumWidth(), available.width() - 48)),
            std::min(height(), std::max(minimumHeight(), available.height() - 48)));
    }

    connect(ui->btnAddUpdate, &QPushButton::clicked, this, &P2PConnect::onAddUpdateClicked);
    connect(ui->btnDelete, &QPushButton::clicked, this, &P2PConnect::onDeleteClicked);
    connect(ui->tblClients->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &P2PConnect::onTableSelectionChanged);

    blinkPhase_ = false;
    refreshTimer = new QTimer(this);
    refreshTimer->setInterval(kRefreshMs);
    connect(refreshTimer, &QTimer::timeout, this, &P2PConnect::refreshTick);
    refreshTimer->start();

    refreshTable();
    QHeaderView* header = ui->tblClients->horizontalHeader();
    for (int c = 0; c < ui->tblClients->columnCount(); c++)
        header->setSectionResizeMode(c, c == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    // Columns 3 and 4, latency and traffic, are hidden until the details box is ticked.
    // refreshTable fills them all the same, so they show current values as soon as they appear.
    ui->tblClients->setColumnHidden(3, true);
    ui->tblClients->setColumnHidden(4, true);
    connect(ui->chkConnectionDetails, &QCheckBox::toggled, this, [this](bool on) {
        ui->tblClients->setColumnHidden(3, !on);
        ui->tblClients->setColumnHidden(4, !on);
    });
    connect(ui->chkShowVerifyCode, &QCheckBox::toggled, this,
        [this](bool on) { ui->edtVerifyCode->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });

    // Only what an agent can carry: other characters cannot be typed.
    ui->edtDeviceId->setMaxLength(40);
    ui->edtDeviceId->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[a-zA-Z0-9]{0,40}$")), ui->edtDeviceId));
    ui->edtVerifyCode->setMaxLength(12);
    ui->edtVerifyCode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[a-zA-Z0-9]{0,12}$")), ui->edtVerifyCode));

    // Without a signalling server no session can start: say where it is set.
    ui->labelSignalHint->setVisible(getP2PSignalServer().isEmpty());
    const QString kept = context_.config ? context_.config->lastKeptCopy() : QString();
    ui->labelListKept->setVisible(!kept.isEmpty());
    if (!kept.isEmpty())
        ui->labelListKept->setText(
            tr("The remote access list could not be read; it was kept as %1.").arg(QDir::toNativeSeparators(kept)));

    updateControls();
    ui->btnDelete->setEnabled(false);
    // Enter in a field presses the default button. Making that Add, and taking both flags from
    // Close, keeps Enter from closing the dialog halfway through an entry.
    ui->btnAddUpdate->setDefault(true);
    ui->btnAddUpdate->setAutoDefault(true);
    ui->pushButton_close->setDefault(false);
    ui->pushButton_close->setAutoDefault(false);
}

P2PConnect::~P2PConnect()
{
    // A tick would call refreshTable, which reads ui, so the timer stops first. Deleting ui frees
    // only the struct of pointers; the widgets are children of the dialog and go with its base
    // class.
    refreshTimer->stop();
    delete ui;
}

P2PSessionView P2PConnect::viewOf(const P2PPeerEntry& entry) const
{
    return context_.view ? context_.view(entry) : P2PManager::view(entry);
}

void P2PConnect::refreshDevices()
{
    if (context_.refreshDevices)
        context_.refreshDevices();
}

void P2PConnect::refreshTick()
{
    blinkPhase_ = !blinkPhase_;
    refreshTable();
}

void P2PConnect::updateControls()
{
    const bool owned = context_.entries != nullptr;
    ui->btnAddUpdate->setEnabled(owned);
    ui->edtDeviceId->setEnabled(owned);
    ui->edtVerifyCode->setEnabled(owned);
    ui->btnDelete->setEnabled(ui->tblClients->selectionModel()->hasSelection());
}

// Runs on every tick and after each change, so it refills existing items instead of rebuilding the
// table, which keeps the selection. That selection belongs to the row, not the agent, so adding or
// removing an entry ends with resetForm.
void P2PConnect::refreshTable()
{
    if (!context_.entries)
        return;
    const P2PPeerMap& entries = *context_.entries;
    QTableWidget* table = ui->tblClients;
    ui->labelNoRemoteDevices->setVisible(entries.empty());
    if (entries.empty()) {
        table->clearContents();
        table->setRowCount(0);
        return;
    }
    table->setRowCount(static_cast<int>(entries.size()));
    int row = 0;
    for (const auto& [id, entry] : entries) {
        (void)id;
        QTableWidgetItem* items[5] = {};
        for (int c = 0; c < 5; c++) {
            if (c == 2)
                continue;
            items[c] = table->item(row, c);
            if (!items[c]) {
                items[c] = new QTableWidgetItem;
                table->setItem(row, c, items[c]);
            }
        }
        items[0]->setText(entry.id);

        const P2PSessionView view = viewOf(entry);
        paint(items[1], statusCell(view, entry.enabled, blinkPhase_));

        auto* holder = table->cellWidget(row, 2);
        QCheckBox* box = holder ? holder->findChild<QCheckBox*>() : nullptr;
        // An existing box is reused because refreshTable also runs from inside the box's own
        // toggled signal, through onEnabledCheckboxChanged. Replacing the box at that point would
        // destroy the sender during its own signal.
        if (!box) {
            holder = new QWidget;
            auto* layout = new QHBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            box = new QCheckBox(holder);
            layout->addWidget(box, 0, Qt::AlignCenter);
            // The id is read from the box when it is toggled, not captured here, because a row can
            // change agents. With rows A and C, adding B between them makes the second row B; the
            // reused box then reports B, as the property is rewritten on every refresh.
            connect(box, &QCheckBox::toggled, this, [this, box](bool on) {
                onEnabledCheckboxChanged(box->property("devId").toString(), on);
            });
            table->setCellWidget(row, 2, holder);
        }
        box->setProperty("devId", entry.id);
        {
            // setChecked emits toggled, which leads to onEnabledCheckboxChanged. Blocking it keeps
            // a refresh from being handled as a click by the operator.
            const QSignalBlocker blocker(box);
            box->setChecked(entry.enabled);
        }
        box->setEnabled(true);
        box->setToolTip(QString());

        paint(items[3], latencyCell(view));
        paint(items[4], trafficCell(view));
        row++;
    }
}

void P2PConnect::resetForm()
{
    // Clearing the selection calls onTableSelectionChanged, which finds no row and returns, so it
    // does not refill the fields cleared next.
    ui->tblClients->clearSelection();
    ui->edtDeviceId->clear();
    ui->edtVerifyCode->clear();
    ui->edtVerifyCode->setPlaceholderText(tr("Enter the verification code"));
    ui->chkShowVerifyCode->setChecked(false);
    ui->btnAddUpdate->setText(tr("Add remote device"));
    ui->btnDelete->setEnabled(false);
}

bool saveP2PConfiguration(QWidget* parent, P2PConfig& config, const P2PPeerMap& entries)
{
    if (config.save(entries))
        return true;
    PromptRequest request;
    request.icon = QMessageBox::Critical;
    request.title = QObject::tr("Configuration not saved");
    request.text = QObject::tr(
        "The remote access configuration could not be saved. The previous configuration file is still intact.");
    request.buttons = QMessageBox::Ok;
    request.defaultButton = QMessageBox::Ok;
    Prompt::message(parent, request);
    return false;
}

void P2PConnect::onAddUpdateClicked()
{
    if (!context_.entries || !context_.config)
        return;
    P2PPeerMap& entries = *context_.entries;
    const QString id = ui->edtDeviceId->text().trimmed();
    const QString code = ui->edtVerifyCode->text().trimmed();
    // An agent already listed keeps its stored code when none is typed.
    const bool listed = entries.count(id) != 0;
    if (id.isEmpty() || (code.isEmpty() && !listed)) {
        PromptRequest request;
        request.icon = QMessageBox::Warning;
        request.title = tr("Vextora Connect");
        request.text = tr("Enter both the Device ID and verification code.");
        Prompt::message(this, request);
        return;
    }
    const bool keepCode = code.isEmpty();

    P2PPeerMap copy = withoutSessions(entries);
    P2PPeerEntry& saved = copy[id];
    saved.id = id;
    if (!keepCode)
        saved.verify = code;
    // Adding and updating both enable the agent, so updating a disabled one switches it on again.
    saved.enabled = true;
    if (!saveP2PConfiguration(this, *context_.config, copy))
        return;

    P2PPeerEntry& live = entries[id];
    // Has to be worked out before live.verify is overwritten. A listed agent with code abc1 keeps
    // its session when the field is empty or holds abc1; abc2, or an id not listed before, gives
    // false.
    const bool sameCode = listed && (keepCode || live.verify == code);
    live.id = id;
    if (!keepCode)
        live.verify = code;
    live.enabled = true;
    // A session still holds the old code: it ends, and the reconcile starts a new one.
    if (!sameCode && context_.manager)
        context_.manager->softStopPeer(live);
    refreshDevices();
    refreshTable();
    updateControls();
    resetForm();
}

void P2PConnect::onTableSelectionChanged()
{
    if (!context_.entries || ui->tblClients->rowCount() == 0)
        return;
    const QModelIndexList rows = ui->tblClients->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const P2PPeerEntry* entry = entryAtRow(*context_.entries, rows.first().row());
    if (!entry)
        return;
    // The stored code is never put in the field, where it could be shown: an empty
    // field keeps it.
    ui->edtDeviceId->setText(entry->id);
    ui->edtVerifyCode->clear();
    ui->edtVerifyCode->setPlaceholderText(tr("unchanged"));
    ui->chkShowVerifyCode->setChecked(false);
    ui->btnAddUpdate->setText(tr("Update remote device"));
    ui->btnDelete->setEnabled(true);
}

void P2PConnect::onDeleteClicked()
{
    if (!context_.entries)
        return;
    const QModelIndexList rows = ui->tblClients->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const P2PPeerEntry* entry = entryAtRow(*context_.entries, rows.first().row());
    if (!entry)
        return;
    // Taken as a copy: the list may change while the question is open, so fullRemovePeer looks the
    // id up again and does nothing if the entry has gone.
    const QString id = entry->id;
    if (Prompt::confirmDestructive(this, tr("Remove remote device"), tr("Remove device %1 from Vextora Connect?").arg(id)))
        fullRemovePeer(id);
}

// Saves the list without the agent, then takes the live entry apart in a fixed order: agentRemoved
// sees it while its session still runs, softStopPeer ends the session, and only then is the entry
// erased, because both calls need it->second. The agentRemoved callback must not erase the entry
// itself, or the iterator would dangle. refreshDevices follows the erase so that the reconcile no
// longer finds the agent.
void P2PConnect::fullRemovePeer(const QString& id)
{
    P2PPeerMap& entries = *context_.entries;
    auto it = entries.find(id);
    if (it == entries.end() || !context_.config)
        return;
    P2PPeerMap copy = withoutSessions(entries);
    copy.erase(id);
    if (!saveP2PConfiguration(this, *context_.config, copy))
        return;
    if (context_.agentRemoved)
        context_.agentRemoved(it->second);
    if (context_.manager)
        context_.manager->softStopPeer(it->second);
    entries.erase(it);
    refreshDevices();
    refreshTable();
    updateControls();
    resetForm();
}

void P2PConnect::onEnabledCheckboxChanged(const QString& id, bool enabled)
{
    if (!context_.entries || !context_.config)
        return;
    P2PPeerMap& entries = *context_.entries;
    auto it = entries.find(id);
    if (it == entries.end() || it->second.enabled == enabled)
        return;
    P2PPeerMap copy = withoutSessions(entries);
    copy[id].enabled = enabled;
    if (saveP2PConfiguration(this, *context_.config, copy)) {
        it->second.enabled = enabled;
        refreshDevices();
    }
    // After a failed save this puts the box back.
    refreshTable();
    updateControls();
}

void P2PConnect::accept()
{
    const QString id = ui->edtDeviceId->text().trimmed();
    const QString code = ui->edtVerifyCode->text().trimmed();
    if (id.isEmpty()) {
        PromptRequest request;
        request.icon = QMessageBox::Warning;
        request.title = QStringLiteral("P2P");
        request.text = QStringLiteral("Device ID cannot be empty.");
        Prompt::message(this, request);
        return;
    }
    acceptedId = id;
    acceptedCode = code;
    onAddUpdateClicked();
    QDialog::accept();
}

// Not connected in the constructor: the generated setupUi links it by name through
// connectSlotsByName. Renaming the slot breaks the link without a compile error.
void P2PConnect::on_pushButton_close_clicked()
{
    close();
}

namespace {

// The agents of this process until the main window's remote access owns them.
struct ProcessAgents {
    P2PConfig config;
    P2PManager manager;
    P2PPeerMap entries;
    // Set on first use, when the file is read and the sessions are started. Later dialogs then
    // reuse the live entries, and stopP2PConnectAgents knows whether there is something to stop.
    bool loaded = false;
};

ProcessAgents& processAgents()
{
    // Never destroyed: sessions must not end after main returns.
    static ProcessAgents* agents = new ProcessAgents;
    return *agents;
}

std::function<P2PConnect::Context()>& agentsProvider()
{
    static std::function<P2PConnect::Context()> provider;
    return provider;
}

} // namespace

void setP2PConnectAgents(std::function<P2PConnect::Context()> provider)
{
    agentsProvider() = std::move(provider);
}

QDialog* makeP2PConnectDialog(QWidget* parent, int mode)
{
    // A registered provider wins and is called for each new dialog, so each gets the agents as
    // they are at that moment. The process-wide list is then neither created nor loaded here.
    if (agentsProvider())
        return new P2PConnect(parent, static_cast<P2PConnect::Mode>(mode), agentsProvider()());
    ProcessAgents& agents = processAgents();
    if (!agents.loaded) {
        agents.entries = agents.config.load().entries;
        agents.loaded = true;
        agents.manager.reconcile(agents.entries);
    }
    P2PConnect::Context context;
    context.config = &agents.config;
    context.manager = &agents.manager;
    context.entries = &agents.entries;
    // The captured reference stays good after this function returns because ProcessAgents is never
    // destroyed. agentRemoved and view are left null: removal then skips that call and viewOf
    // falls back to P2PManager::view.
    context.refreshDevices = [&agents] { agents.manager.reconcile(agents.entries); };
    return new P2PConnect(parent, static_cast<P2PConnect::Mode>(mode), context);
}

void stopP2PConnectAgents()
{
    ProcessAgents& agents = processAgents();
    if (!agents.loaded)
        return;
    // Every agent is told to stop before the single wait, so they wind down side by side and share
    // one time limit.
    agents.manager.stopAll(agents.entries);
    agents.manager.waitForStopped();
}
