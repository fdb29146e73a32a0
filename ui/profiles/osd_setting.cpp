// The OSD list: reading the camera's OSDs on a worker, the table, and the add,
// modify and delete commands.
#include "ui/profiles/osd_setting.h"

#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/model/onvif_enums.h"
#include "onvif/model/onvif_list.h"
#include "onvif/services/media/trt_req.h"
#include "onvif/services/media/trt_res.h"
#include "onvif/services/media2/tr2_res.h"
#include "ui/kit/device_call.h"
#include "ui/kit/prompt.h"
#include "ui/profiles/add_osd.h"
#include "ui_OSDSetting.h"

#include <QCoreApplication>
#include <QTableWidgetItem>

#include <cstring>

namespace {

// Shows a camera's OSDs in a table and adds, changes or deletes them, with media2_ choosing
// between Media and Media2 requests. Reads and deletes go to call_->start as two lambdas: the
// first talks to the device through a working record, the second takes the outcome and updates the
// widgets. Modify and Delete find their OSD through the token kept in a hidden column. Rows are
// not patched after a change: the whole list is read again. The strings are listed under both
// contexts because the constructor picks one of the two.
[[maybe_unused]] const char* const kMessages[] = {
    QT_TRANSLATE_NOOP("OSDSetting", "OSD Setting"),
    QT_TRANSLATE_NOOP("OSDSetting", "Type"),
    QT_TRANSLATE_NOOP("OSDSetting", "Position"),
    QT_TRANSLATE_NOOP("OSDSetting", "Content"),
    QT_TRANSLATE_NOOP("OSDSetting", "Token"),
    QT_TRANSLATE_NOOP("OSDSetting", "Error"),
    QT_TRANSLATE_NOOP("OSDSetting", "Get OSD configurations failed! reason : %1"),
    QT_TRANSLATE_NOOP("OSDSetting", "Delete OSD"),
    QT_TRANSLATE_NOOP("OSDSetting", "Delete OSD %1 from %2?"),
    QT_TRANSLATE_NOOP("OSDSetting2", "OSD Setting"),
    QT_TRANSLATE_NOOP("OSDSetting2", "Type"),
    QT_TRANSLATE_NOOP("OSDSetting2", "Position"),
    QT_TRANSLATE_NOOP("OSDSetting2", "Content"),
    QT_TRANSLATE_NOOP("OSDSetting2", "Token"),
    QT_TRANSLATE_NOOP("OSDSetting2", "Error"),
    QT_TRANSLATE_NOOP("OSDSetting2", "Get OSD configurations failed! reason : %1"),
    QT_TRANSLATE_NOOP("OSDSetting2", "Delete OSD"),
    QT_TRANSLATE_NOOP("OSDSetting2", "Delete OSD %1 from %2?"),
};

// Must stay the index of "Token" in the headers of initOSDTable, since addOSD writes the token
// here and currentToken reads it back.
constexpr int kTokenColumn = 3;

} // namespace

OSDSetting::OSDSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : OSDSetting(device, workers, parent, flags, false)
{
}

// Both public classes end up here; the flag picks the translation context as well as the service.
OSDSetting::OSDSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags, bool media2)
    : DeviceDialog(device, workers, parent, flags, media2 ? "OSDSetting2" : "OSDSetting", media2),
      ui(new Ui_OSDSetting)
{
    // The widgets exist only after this call, and each of the next three lines uses them.
    ui->setupUi(this);
    setStatusLabel(ui->labStatus);
    initDialog();
    connSignalSlot();
}

// Defined here because the header only forward-declares Ui_OSDSetting, and the unique_ptr needs
// the complete type to delete it.
OSDSetting::~OSDSetting() = default;

OSDSetting2::OSDSetting2(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : OSDSetting(device, workers, parent, flags, true)
{
}

void OSDSetting::initDialog()
{
    setWindowTitle(text("OSD Setting") + QStringLiteral(" - %1").arg(call_->caption()));
    initOSDTable();
}

// Besides laying out the columns, this starts the first read, so the dialog opens with an empty
// table that fills later.
void OSDSetting::initOSDTable()
{
    ui->tableOSDs->setColumnCount(4);
    // The order must match the cells addOSD writes, and each text must match an entry in kMessages
    // to be picked up for translation.
    const char* headers[] = {"Type", "Position", "Content", "Token"};
    for (int column = 0; column < 4; column++)
        ui->tableOSDs->setHorizontalHeaderItem(column, new QTableWidgetItem(text(headers[column])));
    // A hidden column still holds its items, so the token stays readable.
    ui->tableOSDs->setColumnHidden(kTokenColumn, true);
    refreshOSDTable();
}

void OSDSetting::connSignalSlot()
{
    connect(ui->btnAdd, &QPushButton::clicked, this, &OSDSetting::slotAdd);
    connect(ui->btnModify, &QPushButton::clicked, this, &OSDSetting::slotModify);
    connect(ui->btnDelete, &QPushButton::clicked, this, &OSDSetting::slotDelete);
    connect(ui->btnClose, &QPushButton::clicked, this, &OSDSetting::close);
    // The signal carries the clicked item, which Qt drops because slotModify takes no argument and
    // works from the current row.
    connect(ui->tableOSDs, &QTableWidget::itemDoubleClicked, this, &OSDSetting::slotModify);
}

void OSDSetting::refreshOSDTable()
{
    // Shared by both lambdas, so the records outlive this function and pass from the read to the
    // table.
    auto osds = std::make_shared<std::vector<onvif_OSDConfiguration>>();
    // Copied so that the reading lambda does not need to capture the dialog.
    const bool media2 = media2_;
    const bool started = call_->start(DeviceCall::Read,
        [osds, media2](ONVIF_DEVICE_EX& working) {
            _OSDConfigurationList* list = nullptr;
            bool ok;
            if (media2) {
                tr2_GetOSDs_RES reply {};
                ok = onvif_tr2_GetOSDs(&working.onvif_device, nullptr, &reply) != 0;
                list = reply.OSDs;
            } else {
                trt_GetOSDs_RES reply {};
                ok = onvif_trt_GetOSDs(&working.onvif_device, nullptr, &reply) != 0;
                list = reply.OSDs;
            }
            // A failed call copies nothing. Each record is copied by value, so the nodes can be
            // freed right after the loop.
            for (_OSDConfigurationList* node = list; ok && node != nullptr; node = node->next)
                osds->push_back(node->OSDConfiguration);
            // Runs on success and failure alike, so a list left by a failed call is released too.
            onvif_free_OSDConfigurations(&list);
            return ok;
        },
        [this, osds](bool ok, ONVIF_DEVICE_EX& working) {
            readDone_ = true;
            if (!ok) {
                // The table keeps its rows.
                PromptRequest request;
                request.title = text("Error");
                request.text = text("Get OSD configurations failed! reason : %1")
                                   .arg(QString::fromUtf8(onvif_GetErrString(&working.onvif_device)));
                // The reason is shown literally; Qt would otherwise guess the format and could
                // render markup in it.
                request.textFormat = Qt::PlainText;
                emit refreshed(false);
                Prompt::message(this, request);
                return;
            }
            // The rows are rebuilt before the signal, so a listener told true finds the new list.
            initOSDs(*osds);
            emit refreshed(true);
        });
    // When no read was started, the flag is set here and no refreshed signal is sent from this
    // branch.
    if (!started)
        readDone_ = true;
}

void OSDSetting::initOSDs(const std::vector<onvif_OSDConfiguration>& osds)
{
    // Dropping all rows also clears the current row, so Modify and Delete do nothing until a row
    // is picked again.
    ui->tableOSDs->setRowCount(0);
    for (const onvif_OSDConfiguration& osd : osds)
        addOSD(&osd);
}

QString OSDSetting::contentText(const onvif_OSDConfiguration& osd)
{
    if (osd.Type == OSDType_Image)
        return textField(osd.Image.ImgPath);
    if (osd.Type != OSDType_Text)
        return QString();
    const onvif_OSDTextConfiguration& t = osd.TextString;
    switch (t.Type) {
    case OSDTextType_Plain:
        return textField(t.PlainText);
    case OSDTextType_Date:
        return textField(t.DateFormat);
    case OSDTextType_Time:
        return textField(t.TimeFormat);
    case OSDTextType_DateAndTime:
        // Formats "yyyy-MM-dd" and "HH:mm:ss" give "yyyy-MM-dd HH:mm:ss"; the space stays even if
        // one of them is empty.
        return textField(t.DateFormat) + QLatin1Char(' ') + textField(t.TimeFormat);
    default:
        return QString();
    }
}

void OSDSetting::addOSD(const onvif_OSDConfiguration* osd)
{
    // Taken before the insert, the count is the new row's index: with two rows present, the new
    // one is row 2.
    const int row = ui->tableOSDs->rowCount();
    ui->tableOSDs->insertRow(row);
    ui->tableOSDs->setItem(row, 0, new QTableWidgetItem(QString::fromLatin1(onvif_OSDTypeToString(osd->Type))));
    ui->tableOSDs->setItem(row, 1,
        new QTableWidgetItem(QString::fromLatin1(onvif_OSDPosTypeToString(osd->Position.Type))));
    ui->tableOSDs->setItem(row, 2, new QTableWidgetItem(contentText(*osd)));
    ui->tableOSDs->setItem(row, kTokenColumn, new QTableWidgetItem(textField(osd->token)));
}

// Returns an empty string when no row is current. An empty token is also what slotAdd hands the
// editor, so callers check the row first.
QString OSDSetting::currentToken() const
{
    const int row = ui->tableOSDs->currentRow();
    QTableWidgetItem* item = row >= 0 ? ui->tableOSDs->item(row, kTokenColumn) : nullptr;
    return item != nullptr ? item->text() : QString();
}

void OSDSetting::runEditor(const QString& token)
{
    ONVIF_DEVICE_EX* device = call_->stored();
    if (device == nullptr)
        return;
    // The dialog is parent for window placement, but the unique_ptr deletes the editor when this
    // function ends.
    std::unique_ptr<AddOSD> editor = media2_
        ? std::make_unique<AddOSD2>(device, token, call_->workers(), this, Qt::WindowCloseButtonHint)
        : std::make_unique<AddOSD>(device, token, call_->workers(), this, Qt::WindowCloseButtonHint);
    if (Prompt::exec(*editor) == QDialog::Accepted) {
        // The editor is destroyed before the new read starts; a cancelled editor causes no read.
        editor.reset();
        refreshOSDTable();
    }
}

void OSDSetting::slotAdd()
{
    if (busy())
        return;
    runEditor(QString());
}

void OSDSetting::slotModify()
{
    if (busy() || ui->tableOSDs->currentRow() < 0)
        return;
    runEditor(currentToken());
}

void OSDSetting::slotDelete()
{
    const int row = ui->tableOSDs->currentRow();
    if (busy() || row < 0)
        return;
    // Read before the prompt opens, so the token deleted is the one the user was asked about.
    const QString selected = currentToken();
    // Named by its token and, when it has one, what it shows.
    const QTableWidgetItem* content = ui->tableOSDs->item(row, 2);
    const QString shown = content != nullptr ? content->text() : QString();
    // Token "osd1" showing "Lobby" becomes "osd1 (Lobby)". The two-argument arg fills both places
    // in one pass, so a "%2" inside the token is left alone.
    const QString osd = shown.isEmpty() ? selected : QStringLiteral("%1 (%2)").arg(selected, shown);
    if (!Prompt::confirmDestructive(this, text("Delete OSD"), text("Delete OSD %1 from %2?").arg(osd, call_->caption())))
        return;
    auto token = std::make_shared<QByteArray>(selected.toUtf8());
    const bool media2 = media2_;
    // Stays off until the outcome arrives, which keeps a second click from sending another delete.
    ui->btnDelete->setEnabled(false);
    const bool started = call_->start(DeviceCall::Write,
        [token, media2](ONVIF_DEVICE_EX& working) {
            // The memcpy below copies this whole buffer into req.OSDToken, so the two sizes must
            // stay in step.
            char field[100] = {};
            copyTextField(field, *token);
            if (media2)
                return onvif_tr2_DeleteOSD(&working.onvif_device, field, nullptr) != 0;
            trt_DeleteOSD_REQ req {};
            memcpy(req.OSDToken, field, sizeof(field));
            return onvif_trt_DeleteOSD(&working.onvif_device, &req, nullptr) != 0;
        },
        [this](bool ok, ONVIF_DEVICE_EX&) {
            ui->btnDelete->setEnabled(true);
            // A refused delete leaves the table as it was, without a message.
            if (ok)
                refreshOSDTable();
        });
    // Without this, a delete that never started would leave the button disabled.
    if (!started)
        ui->btnDelete->setEnabled(true);
}
