// The camera group editor.
#include "ui/live/live_group_editor.h"

#include "app/device_model.h"
#include "ui/kit/prompt.h"
#include "ui/live/live_workspace_panel.h"

#include "ui_livegroupeditor.h"

#include <QPushButton>

namespace {

// Edits one camera group as a list of checkable channels and writes the checked ones back to the
// panel's groups map. The constructor adds the channels the device model offers first, then the
// saved ones it did not offer. Each row carries its channel map and its search text as item data,
// so filtering and saving work from the list alone. m_offered holds the keys already listed, which
// makes the first row for a channel the one that counts. save validates, stores, refreshes the
// panel's list and only then accepts.
void inform(QWidget* parent, const QString& title, const QString& text)
{
    PromptRequest request;
    request.icon = QMessageBox::Information;
    request.title = title;
    request.text = text;
    Prompt::message(parent, request);
}

} // namespace

// panel must not be null, as it is used while the base class is built. model may be null: no
// device rows are added then, and the group's saved channels are listed as unavailable.
LiveGroupEditor::LiveGroupEditor(LiveWorkspacePanel* panel, DeviceModel* model, const QString& name)
    : DialogTitleBar(panel->dialogParent(), Qt::WindowFlags()), ui(std::make_unique<Ui_LiveGroupEditor>()), m_panel(panel),
      m_originalName(name)
{
    ui->setupUi(this);
    setWindowTitle(name.isEmpty() ? tr("New camera group") : tr("Edit camera group"));
    ui->buttonBox->button(QDialogButtonBox::Save)->setText(tr("Save"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    ui->editName->setText(name);

    // The saved selection, by channel key, in stored order.
    QHash<QString, LiveWorkspace::Channel> saved;
    QStringList savedOrder;
    for (const QVariant& entry : panel->workspaceGroups().value(name).toList()) {
        const LiveWorkspace::Channel channel = LiveWorkspace::Channel::fromMap(entry.toMap());
        // Invalid and repeated entries are dropped. The order is kept in a separate list because
        // QHash has none.
        if (channel.isValid() && !saved.contains(channel.key())) {
            saved.insert(channel.key(), channel);
            savedOrder << channel.key();
        }
    }
    for (int r = 0; model != nullptr && r < model->rowCount(); ++r) {
        const QModelIndex row = model->index(r, 0);
        const ONVIF_DEVICE_EX* device = model->getOrgData(row);
        const LiveWorkspace::Channel deviceChannel = LiveWorkspace::channelFor(device, QString());
        if (!deviceChannel.isValid())
            continue;
        const QString caption = row.data(Qt::DisplayRole).toString();
        const QString host = deviceChannel.host;
        // The host is added only when the caption does not already contain it.
        const QString label = caption.contains(host) ? caption : tr("%1 (%2)").arg(caption, host);
        const QString search = model->searchableText(row, true);
        const int children = model->rowCount(row);
        // A device with child rows is listed by its children and gets no row of its own.
        if (children > 0) {
            for (int c = 0; c < children; ++c) {
                const QModelIndex child = model->index(c, 0, row);
                const LiveWorkspace::Channel channel = LiveWorkspace::channelFor(device, model->videoSourceToken(child));
                const QString rowLabel = tr("%1 \u2014 %2").arg(child.data(Qt::DisplayRole).toString(), label);
                addRow(channel, rowLabel, rowLabel + QLatin1Char(' ') + search, saved.contains(channel.key()));
            }
        } else if (device->info_thread == 0) {
            // A device without children is offered as one channel, identified by the token of its
            // main stream. If info_thread is set or no stream address is found, no row is added
            // here, and a saved channel of the device then appears as unavailable below.
            const OnvifLiveStream stream = selectOnvifLiveStream(device, QString(), StreamKind::Main);
            if (!stream.uri.isEmpty()) {
                const LiveWorkspace::Channel channel = LiveWorkspace::channelFor(device, stream.videoSourceToken);
                addRow(channel, label, search, saved.contains(channel.key()));
            }
        }
    }
    // Saved channels not offered above stay listed and checked, so saving a group while a camera
    // is missing does not drop it. The operator can still uncheck them.
    for (const QString& key : savedOrder) {
        if (m_offered.contains(key))
            continue;
        const LiveWorkspace::Channel& channel = saved[key];
        const QString alias = model != nullptr ? model->channelAlias(channel) : QString();
        const QString label = alias.isEmpty() ? tr("Unavailable channel") : tr("%1 (unavailable)").arg(alias);
        addRow(channel, label, label, true);
    }
    connect(ui->editSearch, &QLineEdit::textChanged, this, &LiveGroupEditor::filter);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected to save and not to accept, so the Save button closes the dialog only once storing
    // has worked.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &LiveGroupEditor::save);
}

LiveGroupEditor::~LiveGroupEditor() = default;

void LiveGroupEditor::addRow(const LiveWorkspace::Channel& channel, const QString& label, const QString& search,
    bool checked)
{
    // The same channel met twice, for instance through two device rows, gives a single row.
    if (!channel.isValid() || m_offered.contains(channel.key()))
        return;
    m_offered.insert(channel.key());
    auto* item = new QListWidgetItem(label, ui->listChannels);
    // save writes this map to the group unchanged; the next role holds the text that filter
    // searches.
    item->setData(Qt::UserRole, channel.toMap());
    item->setData(Qt::UserRole + 1, search);
    // The qt tag forces rich text, where plain line breaks would collapse, hence the br tags.
    // Escaping must come first, or it would escape those tags as well.
    item->setToolTip(QStringLiteral("<qt>%1</qt>").arg(search.toHtmlEscaped().replace(QLatin1Char('\n'), "<br>")));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void LiveGroupEditor::filter(const QString& text)
{
    const QString needle = text.trimmed();
    for (int i = 0; i < ui->listChannels->count(); ++i) {
        QListWidgetItem* item = ui->listChannels->item(i);
        // Hiding leaves the check state alone. An empty needle is contained in every text, so
        // clearing the search shows all rows again.
        item->setHidden(!item->data(Qt::UserRole + 1).toString().contains(needle, Qt::CaseInsensitive));
    }
}

QList<LiveGroupEditor::Row> LiveGroupEditor::rows() const
{
    QList<Row> rows;
    for (int i = 0; i < ui->listChannels->count(); ++i) {
        const QListWidgetItem* item = ui->listChannels->item(i);
        rows.append({item->text(), item->checkState() == Qt::Checked, item->isHidden()});
    }
    return rows;
}

void LiveGroupEditor::setRowChecked(int row, bool checked)
{
    // item() returns null for a row out of range, which makes such a call do nothing.
    if (QListWidgetItem* item = ui->listChannels->item(row))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void LiveGroupEditor::setName(const QString& name)
{
    ui->editName->setText(name);
}

void LiveGroupEditor::setSearch(const QString& text)
{
    // Goes through the field, so its textChanged signal runs filter just as typing does.
    ui->editSearch->setText(text);
}

void LiveGroupEditor::save()
{
    // Trims the ends, reduces inner runs of white space to one space and keeps at most 80
    // characters, so "  Front   door " is stored as "Front door".
    const QString name = ui->editName->text().simplified().left(80);
    if (name.isEmpty()) {
        ui->editName->setFocus();
        return;
    }
    QVariantMap others = m_panel->workspaceGroups();
    // Taking the edited group out first lets it keep its name or change only its case. For a new
    // group the original name is empty.
    others.remove(m_originalName);
    for (auto it = others.begin(); it != others.end(); ++it) {
        // Names clash regardless of case: "yard" is refused while another group is called "Yard".
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            inform(this, windowTitle(), tr("That group name already exists."));
            return;
        }
    }
    QVariantList list;
    // Walks hidden rows too, so a search still in the field does not cut channels from the group.
    // The channels are stored in list order.
    for (int i = 0; i < ui->listChannels->count(); ++i) {
        const QListWidgetItem* item = ui->listChannels->item(i);
        if (item->checkState() == Qt::Checked)
            list.append(item->data(Qt::UserRole));
    }
    if (list.isEmpty()) {
        inform(this, windowTitle(), tr("Select at least one channel."));
        return;
    }
    others.insert(name, list);
    // On a failed store the dialog stays open with the entries intact, and the panel's list is not
    // refreshed.
    if (!m_panel->saveWorkspaceItems(true, others))
        return;
    m_panel->refreshWorkspaceList(name);
    accept();
}
