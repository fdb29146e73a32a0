// The event viewer of one device.
#include "ui/live/event_viewer.h"

#include "app/text_field.h"
#include "onvif/model/onvif_enums.h"
#include "onvif/model/onvif_util.h"

#include "ui_EventViewer.h"

#include <QHeaderView>

namespace {

// The items of a list as "Name:Value" lines; control characters a camera sent are
// shown as spaces.
QString formatItems(const _SimpleItemList* items)
{
    QString out;
    int count = 0;
    // At most 32 items are shown, which bounds the cell however long the list is.
    for (const _SimpleItemList* item = items; item != nullptr && count < 32; item = item->next, count++) {
        // The two-argument arg() fills both places in one pass, so a %2 inside a camera's item
        // name stays literal text.
        out += QStringLiteral("%1:%2\n").arg(textField(item->SimpleItem.Name), textField(item->SimpleItem.Value));
    }
    // The line feed is spared because it separates the items; a tab, for example, becomes a space.
    for (QChar& c : out) {
        if (c.unicode() < 0x20 && c != QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    // Drops the line feed after the last item, which would otherwise add an empty line to the
    // cell.
    return out.trimmed();
}

} // namespace

// The device is borrowed and must outlive the dialog. initDialog ends with a refresh, so messages
// already stored show at once.
EventViewer::EventViewer(ONVIF_DEVICE* device, QWidget* parent, Qt::WindowFlags flags)
    : DialogTitleBar(parent, flags), ui(new Ui_EventViewer), m_device(device)
{
    ui->setupUi(this);
    initDialog();
    connSignalSlot();
}

EventViewer::~EventViewer() = default;

void EventViewer::initDialog()
{
    setWindowTitle(tr("Event viewer - ") + textField(m_device->binfo.XAddr.host));
    QTableWidget* table = ui->tableEvent;
    table->setColumnCount(6);
    table->setHorizontalHeaderLabels(
        {tr("Arrival time"), tr("Topic"), tr("Operation"), tr("Source"), tr("Key"), tr("Data")});
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    const int widths[] = {120, 200, 180, 220};
    for (int i = 0; i < 4; i++) {
        // The four widths belong to columns 2 to 5: i = 0 gives Operation 120 and i = 3 gives Data
        // 220.
        header->setSectionResizeMode(2 + i, QHeaderView::Interactive);
        table->setColumnWidth(2 + i, widths[i]);
    }
    slotRefresh();
}

void EventViewer::connSignalSlot()
{
    connect(ui->btnClose, &QPushButton::clicked, this, &EventViewer::close);
}

void EventViewer::slotRefresh()
{
    QTableWidget* table = ui->tableEvent;
    table->setRowCount(0);
    for (const _NotificationMessageList* node = m_device->NotificationMessages; node != nullptr; node = node->next) {
        // Inserting at row 0 reverses the list: nodes A, B, C end up as rows C, B, A.
        table->insertRow(0);
        setTableRow(0, &node->NotificationMessage);
    }
    // Runs after the rows are filled, since cells with several items need taller rows.
    table->resizeRowsToContents();
}

void EventViewer::setTableRow(int row, const onvif_NotificationMessage* message)
{
    char time[64] = "";
    onvif_format_datetime_str(message->Message.UtcTime, 0, "%Y-%m-%d %H:%M:%S", time, sizeof(time));
    const onvif_Message& m = message->Message;
    const QString texts[] = {
        QString::fromLatin1(time),
        textField(message->Topic),
        QString::fromLatin1(onvif_PropertyOperationToString(m.PropertyOperationFlag ? m.PropertyOperation : 0)),
        formatItems(m.Source.SimpleItem),
        formatItems(m.Key.SimpleItem),
        formatItems(m.Data.SimpleItem),
    };
    for (int column = 0; column < 6; column++) {
        auto* item = new QTableWidgetItem(texts[column]);
        item->setToolTip(texts[column]);
        ui->tableEvent->setItem(row, column, item);
    }
}

void EventViewer::slotEventNotifyEx(ONVIF_DEVICE_EX* device, int)
{
    // m_device points at the ONVIF_DEVICE embedded in the extended record, so comparing addresses
    // identifies the device; announcements for others cause no rebuild.
    if (device != nullptr && &device->onvif_device == m_device)
        slotRefresh();
}
