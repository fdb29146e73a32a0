// The event action rules dialog of one device.
#include "ui/live/event_action_setting.h"

#include "app/device_caption.h"
#include "app/event_action_texts.h"
#include "app/text_field.h"
#include "ui/live/add_event_action.h"
#include "ui/kit/prompt.h"

#include "ui_EventActionSetting.h"

#include <QHeaderView>

namespace {
// The dialog edits a working copy of the device's event action rules, and the table itself is that
// copy. Opening it loads the used slots as rows, adding and removing touch rows only, and
// confirming rewrites the slots from the rows, so closing it any other way leaves the record as it
// was. Event type and action travel as numbers stored behind their cell labels, while the other
// fields travel as cell text, two of them in hidden columns. The column order here has to match
// the header labels and widths set in initDialog.
enum Column { ColEventType, ColAction, ColDevice, ColData, ColKey, ColPort, ColCount };
}

// The device record is borrowed, so it must outlive the dialog. setupUi comes first because the
// two calls after it use the widgets it creates.
EventActionSetting::EventActionSetting(DeviceModel* model, ONVIF_DEVICE_EX* device, QWidget* parent,
    Qt::WindowFlags flags)
    : DialogTitleBar(parent, flags), ui(new Ui_EventActionSetting), m_model(model), m_device(device)
{
    ui->setupUi(this);
    initDialog();
    connSignalSlot();
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
EventActionSetting::~EventActionSetting() = default;

void EventActionSetting::initDialog()
{
    setWindowTitle(tr("Event action setting") +
        tr(" - %1").arg(deviceCaption(m_device).left(160)));
    QTableWidget* table = ui->tableActions;
    table->setColumnCount(ColCount);
    table->setHorizontalHeaderLabels({tr("Event type"), tr("Action"), tr("Device"), tr("Data"), tr("Key"), tr("Port")});
    const int widths[] = {120, 180, 120, 100};
    for (int i = 0; i < 4; i++)
        table->setColumnWidth(i, widths[i]);
    // The hidden cells still hold each rule's key and port, which slotConfirm reads back; dropping
    // these columns would lose both values on Confirm.
    table->setColumnHidden(ColKey, true);
    table->setColumnHidden(ColPort, true);
    table->verticalHeader()->setVisible(false);
    // Unused slots are skipped, so gaps close: rules in slots 0 and 2 become rows 0 and 1, and
    // Confirm stores them in slots 0 and 1.
    for (const EventAction& action : m_device->event_actions) {
        if (action.used != 0)
            addEventAction(action);
    }
    // Needed for a device without rules, where addEventAction never ran to set the button.
    updateAddButton();
}

void EventActionSetting::connSignalSlot()
{
    connect(ui->btnAdd, &QPushButton::clicked, this, &EventActionSetting::slotAdd);
    connect(ui->btnRemove, &QPushButton::clicked, this, &EventActionSetting::slotRemove);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &EventActionSetting::slotConfirm);
}

void EventActionSetting::addEventAction(const EventAction& action)
{
    QTableWidget* table = ui->tableActions;
    const int row = table->rowCount();
    table->insertRow(row);
    auto* type = new QTableWidgetItem(eventTypeToString(action.eventType));
    // slotConfirm stores this number, so the label never has to be parsed back.
    type->setData(Qt::UserRole, int(action.eventType));
    table->setItem(row, ColEventType, type);
    auto* kind = new QTableWidgetItem(actionTypeToString(action.actionType));
    kind->setData(Qt::UserRole, int(action.actionType));
    table->setItem(row, ColAction, kind);
    table->setItem(row, ColDevice, new QTableWidgetItem(textField(action.device)));
    table->setItem(row, ColData, new QTableWidgetItem(textField(action.name)));
    table->setItem(row, ColKey, new QTableWidgetItem(textField(action.data)));
    table->setItem(row, ColPort, new QTableWidgetItem(QString::number(action.port)));
    updateAddButton();
}

void EventActionSetting::updateAddButton()
{
    const bool full = ui->tableActions->rowCount() >= DEVICE_EVENT_ACTION_MAX;
    ui->btnAdd->setEnabled(!full);
    // The 10 is plain text, so a change of DEVICE_EVENT_ACTION_MAX has to be made in this string
    // too.
    ui->btnAdd->setToolTip(full ? tr("A device holds at most 10 event actions.") : QString());
}

void EventActionSetting::slotAdd()
{
    // The slot is public and can be called without the button, so the limit is checked again.
    if (ui->tableActions->rowCount() >= DEVICE_EVENT_ACTION_MAX)
        return;
    AddEventAction dialog(m_model, &m_device->onvif_device, this, Qt::Dialog | Qt::WindowCloseButtonHint);
    if (Prompt::exec(dialog) == QDialog::Accepted)
        addEventAction(dialog.eventAction());
}

void EventActionSetting::slotRemove()
{
    // currentRow is -1 when no cell is current, as in an empty table.
    const int row = ui->tableActions->currentRow();
    if (row < 0)
        return;
    ui->tableActions->removeRow(row);
    updateAddButton();
}

// Rows go to the slots from 0 in table order; at most the device's slot count.
void EventActionSetting::slotConfirm()
{
    // Clearing every slot first resets those past the last row: with three rules cut to one, slots
    // 1 and 2 return to their defaults.
    for (EventAction& action : m_device->event_actions)
        action = EventAction {};
    QTableWidget* table = ui->tableActions;
    const int rows = std::min(table->rowCount(), DEVICE_EVENT_ACTION_MAX);
    auto text = [table](int row, int column) {
        const QTableWidgetItem* item = table->item(row, column);
        return item != nullptr ? item->text() : QString();
    };
    for (int row = 0; row < rows; row++) {
        EventAction& action = m_device->event_actions[row];
        action.used = 1;
        // Both items are read without a null check because addEventAction, which creates the rows,
        // sets them in each one.
        action.eventType = table->item(row, ColEventType)->data(Qt::UserRole).toInt();
        action.actionType = table->item(row, ColAction)->data(Qt::UserRole).toInt();
        copyTextField(action.device, text(row, ColDevice));
        copyTextField(action.name, text(row, ColData));
        copyTextField(action.data, text(row, ColKey));
        bool ok = false;
        const int port = text(row, ColPort).toInt(&ok);
        action.port = ok ? port : 0;
    }
    accept();
}
