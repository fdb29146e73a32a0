// The OSD editors: options and the OSD read on a worker, the controls they fill,
// and the record Confirm sends.
#include "ui/profiles/add_osd.h"

#include "app/encoder_values.h"
#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/model/onvif_enums.h"
#include "onvif/model/onvif_list.h"
#include "onvif/services/media/trt_req.h"
#include "onvif/services/media/trt_res.h"
#include "onvif/services/media2/tr2_req.h"
#include "onvif/services/media2/tr2_res.h"
#include "ui/kit/device_call.h"
#include "ui/kit/prompt.h"
#include "ui_AddOSD.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSignalBlocker>

#include <algorithm>
#include <cstring>

namespace {

// Edits one text or image overlay of a camera over either media service, chosen by media2_.
// startRead's worker fills a shared Read record; readEnded then builds the choices with
// initOptions and, when modifying, shows the loaded OSD with showOSD. Confirm runs the other way:
// slotConfirm prepares a zeroed record, getOSDConfiguration fills it from the controls, and send
// writes it and accepts the dialog on success. Both filling steps block the combo boxes' signals,
// so they set visibility and enabled state themselves instead of leaving that to the change slots.
[[maybe_unused]] const char* const kMessages[] = {
    QT_TRANSLATE_NOOP("AddOSD", "Add OSD"),
    QT_TRANSLATE_NOOP("AddOSD", "Modify OSD"),
    QT_TRANSLATE_NOOP("AddOSD", "OSD settings"),
    QT_TRANSLATE_NOOP("AddOSD", "Get video source configuration failed"),
    QT_TRANSLATE_NOOP("AddOSD", "Error"),
    QT_TRANSLATE_NOOP("AddOSD", "Get OSD configuration options failed. reason : %1"),
    QT_TRANSLATE_NOOP("AddOSD", "Get OSD configuration failed. reason : %1"),
    QT_TRANSLATE_NOOP("AddOSD", "Modify OSD configuration failed. reason : %1"),
    QT_TRANSLATE_NOOP("AddOSD", "Add OSD configuration failed. reason : %1"),
    QT_TRANSLATE_NOOP("AddOSD2", "Add OSD"),
    QT_TRANSLATE_NOOP("AddOSD2", "Modify OSD"),
    QT_TRANSLATE_NOOP("AddOSD2", "OSD settings"),
    QT_TRANSLATE_NOOP("AddOSD2", "Get video source configuration failed"),
    QT_TRANSLATE_NOOP("AddOSD2", "Error"),
    QT_TRANSLATE_NOOP("AddOSD2", "Get OSD configuration options failed. reason : %1"),
    QT_TRANSLATE_NOOP("AddOSD2", "Get OSD configuration failed. reason : %1"),
    QT_TRANSLATE_NOOP("AddOSD2", "Modify OSD configuration failed. reason : %1"),
    QT_TRANSLATE_NOOP("AddOSD2", "Add OSD configuration failed. reason : %1"),
};

// Taking the array by reference keeps its length in the type for textField. A field of any other
// size does not compile until it gets its own overload.
QString listText(const char (&text)[64])
{
    return textField(text);
}

QString listText(const char (&text)[256])
{
    return textField(text);
}

} // namespace

// What the worker hands to readEnded. failed names the step that went wrong, because a failed Load
// still leaves usable options while a failed Options leaves nothing to show. osd stays empty when
// adding, and also when the camera's reply does not contain the token.
struct AddOSD::Read {
    enum Step { None, Options, Load };
    Step failed = None;
    onvif_OSDOptions options {};
    std::optional<onvif_OSDConfiguration> osd;
};

// The public constructor is the Media1 editor; AddOSD2 reaches the same code through the overload
// below with media2 set to true.
AddOSD::AddOSD(ONVIF_DEVICE_EX* device, const QString& token, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : AddOSD(device, token, workers, parent, flags, false)
{
}

AddOSD::AddOSD(ONVIF_DEVICE_EX* device, const QString& token, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags, bool media2)
    : DeviceDialog(device, workers, parent, flags, media2 ? "AddOSD2" : "AddOSD", media2),
      ui(new Ui_AddOSD),
      token_(token)
{
    ui->setupUi(this);
    setStatusLabel(ui->labStatus);
    // Must come before initDialog, which decides from the video source configuration whether a
    // read can start at all.
    tokens_ = currentProfileTokens(device);
    initDialog();
    connSignalSlot();
}

AddOSD::~AddOSD() = default;

AddOSD2::AddOSD2(ONVIF_DEVICE_EX* device, const QString& token, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : AddOSD(device, token, workers, parent, flags, true)
{
}

// The upper bound of bounded is exclusive, so the suffix runs from 1 to 2147483646.
QString AddOSD::newToken()
{
    // Two OSDs added in the same second still get different tokens.
    return QStringLiteral("osdtoken_%1").arg(QRandomGenerator::global()->bounded(1, 2147483647));
}

void AddOSD::message(const QString& title, const QString& body)
{
    PromptRequest request;
    request.title = title;
    request.text = body;
    // The body can carry error text from a device call, so any markup in it is shown as written,
    // not rendered.
    request.textFormat = Qt::PlainText;
    Prompt::message(this, request);
}

// When the value is not in the box, findData gives -1 and the current choice stays; setting index
// -1 would clear the selection.
void AddOSD::selectComboboxItemByData(QComboBox* box, const QVariant& value)
{
    const int found = box->findData(value);
    if (found >= 0)
        box->setCurrentIndex(found);
}

void AddOSD::initDialog()
{
    setWindowTitle(modifyMode() ? text("Modify OSD") : text("Add OSD"));
    // The colour controls stay hidden for both services. Colours of an existing OSD travel through
    // loaded_ to slotConfirm instead.
    ui->chkFontColor->hide();
    ui->cmbFontColor->hide();
    ui->chkBackgroundColor->hide();
    ui->cmbBackgroundColor->hide();
    ui->cmbFontColor->setStandardColors();
    ui->cmbFontColor->setColorDialogEnabled(true);
    ui->cmbBackgroundColor->setStandardColors();
    ui->cmbBackgroundColor->setColorDialogEnabled(true);
    // Modify sends nothing until the OSD is loaded: it would lose its video source.
    if (modifyMode())
        ui->btnConfirm->setEnabled(false);
    // The options are requested for this configuration token. Without one no read starts, so
    // readDone_ is set here because readEnded will not run.
    if (tokens_.videoSourceConfig.isEmpty()) {
        readDone_ = true;
        message(text("OSD settings"), text("Get video source configuration failed"));
        return;
    }
    startRead();
}

void AddOSD::connSignalSlot()
{
    connect(ui->btnCancel, &QPushButton::clicked, this, &AddOSD::close);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &AddOSD::slotConfirm);
    // The three change slots answer the user's choices. Whoever fills these boxes in code with
    // signals blocked must also set the dependent controls.
    connect(ui->cmbType, qOverload<int>(&QComboBox::currentIndexChanged), this, &AddOSD::slotTypeChanged);
    connect(ui->cmbPosition, qOverload<int>(&QComboBox::currentIndexChanged), this, &AddOSD::slotPositionChanged);
    connect(ui->cmbTextType, qOverload<int>(&QComboBox::currentIndexChanged), this, &AddOSD::slotTextTypeChanged);
}

void AddOSD::startRead()
{
    // Shared by the worker function that writes it and the completion that reads it, so it lives
    // until both are gone.
    auto read = std::make_shared<Read>();
    // Everything the worker needs is copied into locals first. Its function does not capture this,
    // so it touches no widget or member from the other thread.
    const QByteArray source = tokens_.videoSourceConfig;
    const QByteArray token = token_.toUtf8();
    const bool media2 = media2_;
    const bool modify = modifyMode();
    // Off in Modify mode, where initDialog has already disabled the button. It is put back as it
    // was if the call does not start.
    const bool confirmWas = ui->btnConfirm->isEnabled();
    ui->btnConfirm->setEnabled(false);
    const bool started = call_->start(DeviceCall::Read,
        [read, source, token, media2, modify](ONVIF_DEVICE_EX& working) {
            ONVIF_DEVICE* dev = &working.onvif_device;
            char sourceToken[100] = {};
            copyTextField(sourceToken, source);
            if (media2) {
                tr2_GetOSDOptions_RES options {};
                if (!onvif_tr2_GetOSDOptions(dev, sourceToken, &options)) {
                    read->failed = Read::Options;
                    return false;
                }
                read->options = options.OSDOptions;
            } else {
                trt_GetOSDOptions_REQ req {};
                copyTextField(req.ConfigurationToken, source);
                trt_GetOSDOptions_RES options {};
                if (!onvif_trt_GetOSDOptions(dev, &req, &options)) {
                    read->failed = Read::Options;
                    return false;
                }
                read->options = options.OSDOptions;
            }
            // Adding needs the options alone; read->osd stays empty.
            if (!modify)
                return true;
            if (media2) {
                tr2_GetOSDs_REQ req {};
                // Asks for the one OSD by token. The reply is still a list, so the entry is looked
                // up by the same token rather than taken from the front.
                req.OSDTokenFlag = 1;
                copyTextField(req.OSDToken, token);
                tr2_GetOSDs_RES reply {};
                if (!onvif_tr2_GetOSDs(dev, &req, &reply)) {
                    read->failed = Read::Load;
                    return false;
                }
                // Assigning to the optional copies the record, which must happen before the list
                // that holds it is freed below. No match is not an error here: the call succeeds
                // with osd empty.
                if (_OSDConfigurationList* found = onvif_find_OSDConfiguration(reply.OSDs, req.OSDToken))
                    read->osd = found->OSDConfiguration;
                onvif_free_OSDConfigurations(&reply.OSDs);
                return true;
            }
            trt_GetOSD_REQ req {};
            copyTextField(req.OSDToken, token);
            trt_GetOSD_RES reply {};
            if (!onvif_trt_GetOSD(dev, &req, &reply)) {
                read->failed = Read::Load;
                return false;
            }
            read->osd = reply.OSD;
            return true;
        },
        [this, read](bool ok, ONVIF_DEVICE_EX& working) {
            readEnded(ok, *read, QString::fromUtf8(onvif_GetErrString(&working.onvif_device)));
        });
    // readEnded will not run for a call that never started, so its bookkeeping is done here.
    if (!started) {
        readDone_ = true;
        ui->btnConfirm->setEnabled(confirmWas);
    }
}

// Ends the read in one of four ways: no options, so Confirm is off; adding, so Confirm is on;
// modifying with a failed load, so the choices are filled but Confirm is off; or modifying with
// the OSD shown and Confirm on if its video source is known.
void AddOSD::readEnded(bool ok, const Read& read, const QString& reason)
{
    readDone_ = true;
    // Tests the step and not ok, because a failed Load must still go on to fill the choices below.
    if (read.failed == Read::Options) {
        // Empty lists: Confirm has nothing it could send.
        ui->btnConfirm->setEnabled(false);
        message(text("Error"), text("Get OSD configuration options failed. reason : %1").arg(reason));
        return;
    }
    {
        // Filled as the camera offers, without running the control slots.
        const QSignalBlocker typeQuiet(ui->cmbType);
        const QSignalBlocker positionQuiet(ui->cmbPosition);
        const QSignalBlocker textQuiet(ui->cmbTextType);
        initOptions(read.options);
    }
    if (!modifyMode()) {
        ui->btnConfirm->setEnabled(true);
        return;
    }
    if (!ok) {
        message(text("Error"), text("Get OSD configuration failed. reason : %1").arg(reason));
        return; // Confirm stays off: the OSD's video source is unknown
    }
    // Without an OSD in the reply, Confirm stays off, as startRead left it.
    if (read.osd) {
        loaded_ = read.osd;
        showOSD(*read.osd);
        // slotConfirm sends this token back with the changed OSD, so an empty one must not be
        // sent.
        ui->btnConfirm->setEnabled(!videoSourceConfigurationToken_.isEmpty());
    }
}

// Fills the boxes from what the camera offers and hides what it does not. Each item carries its
// enum value as data, which getOSDConfiguration casts back, so the visible text is never parsed.
// It appends without clearing, so it is meant to run once per dialog.
void AddOSD::initOptions(const onvif_OSDOptions& o)
{
    if (o.OSDType_Text) {
        ui->cmbType->addItem(QString::fromLatin1(onvif_OSDTypeToString(OSDType_Text)), int(OSDType_Text));
        if (o.TextOptionFlag)
            initTextOptions(o.TextOption);
    } else {
        ui->groupText->hide();
    }
    if (o.OSDType_Image) {
        ui->cmbType->addItem(QString::fromLatin1(onvif_OSDTypeToString(OSDType_Image)), int(OSDType_Image));
        if (o.ImageOptionFlag)
            initImageOptions(o.ImageOption);
    } else {
        ui->groupImage->hide();
    }
    // The index doubles as the enum value given to the item, so this order must match
    // onvif_OSDPosType.
    const bool positions[] = {bool(o.OSDPosType_UpperLeft), bool(o.OSDPosType_UpperRight), bool(o.OSDPosType_LowerLeft),
        bool(o.OSDPosType_LowerRight), bool(o.OSDPosType_Custom)};
    for (int type = 0; type < 5; type++)
        if (positions[type])
            ui->cmbPosition->addItem(QString::fromLatin1(onvif_OSDPosTypeToString(type)), type);
    if (!o.OSDPosType_Custom)
        ui->widgetPosition->hide();
    // The first item added becomes current, but with signals blocked slotPositionChanged has not
    // run. With UpperLeft and Custom offered, UpperLeft is current, so the coordinate fields are
    // visible but disabled until Custom is picked.
    if (ui->cmbPosition->count() > 0 && ui->cmbPosition->itemData(0).toInt() != OSDPosType_Custom)
        ui->widgetPosition->setEnabled(false);
    // The same for text: Plain, when offered, is added first and so is current, and it uses
    // neither format box.
    if (ui->cmbTextType->count() > 0 && ui->cmbTextType->itemData(0).toInt() == OSDTextType_Plain) {
        ui->cmbDateFormat->setEnabled(false);
        ui->cmbTimeFormat->setEnabled(false);
    }
}

void AddOSD::initTextOptions(const onvif_OSDTextOptions& o)
{
    auto add = [this](int type) {
        ui->cmbTextType->addItem(QString::fromLatin1(onvif_OSDTextTypeToString(type)), type);
    };
    if (o.OSDTextType_Plain) {
        add(OSDTextType_Plain);
    } else {
        ui->labPlainText->hide();
        ui->editPlainText->hide();
    }
    if (o.OSDTextType_DateAndTime)
        add(OSDTextType_DateAndTime);
    // A combined date and time needs a date format too, so the date list is also filled when
    // DateAndTime is the one offered.
    if (o.OSDTextType_Date || o.OSDTextType_DateAndTime) {
        add(OSDTextType_Date);
        // The count comes from the camera's reply, so at most 10 entries are read whatever it
        // says: a count of 12 still stops after index 9.
        for (uint32_t i = 0; i < std::min<uint32_t>(o.sizeDateFormat, 10); i++)
            ui->cmbDateFormat->addItem(listText(o.DateFormat[i]));
    } else {
        ui->labDateFormat->hide();
        ui->cmbDateFormat->hide();
    }
    if (o.OSDTextType_Time || o.OSDTextType_DateAndTime) {
        add(OSDTextType_Time);
        for (uint32_t i = 0; i < std::min<uint32_t>(o.sizeTimeFormat, 10); i++)
            ui->cmbTimeFormat->addItem(listText(o.TimeFormat[i]));
    } else {
        ui->labTimeFormat->hide();
        ui->cmbTimeFormat->hide();
    }
    if (o.FontSizeRangeFlag) {
        // A spin box given a maximum below its minimum accepts the minimum alone, so the camera's
        // two limits go through orderedRange before setRange.
        const auto [low, high] = orderedRange(o.FontSizeRange.Min, o.FontSizeRange.Max);
        ui->spinFontSize->setRange(low, high);
    } else {
        ui->chkFontSize->hide();
        ui->spinFontSize->hide();
    }
}

void AddOSD::initImageOptions(const onvif_OSDImgOptions& o)
{
    // Capped at 10 like the format lists, since this count is also the camera's.
    for (uint32_t i = 0; i < std::min<uint32_t>(o.sizeImagePath, 10); i++)
        ui->cmbImagePath->addItem(listText(o.ImagePath[i]));
}

void AddOSD::showOSD(const onvif_OSDConfiguration& osd)
{
    // Shown as loaded, without running the control slots.
    const QSignalBlocker typeQuiet(ui->cmbType);
    const QSignalBlocker positionQuiet(ui->cmbPosition);
    const QSignalBlocker textQuiet(ui->cmbTextType);
    // Kept for slotConfirm: a modified OSD goes back to the video source it was loaded with, not
    // to the current profile's.
    videoSourceConfigurationToken_ = textField(osd.VideoSourceConfigurationToken);
    selectComboboxItemByData(ui->cmbType, int(osd.Type));
    selectComboboxItemByData(ui->cmbPosition, int(osd.Position.Type));
    // Done by hand because slotPositionChanged is blocked. initOptions may have disabled these
    // fields for a first item that is not Custom.
    if (osd.Position.Type == OSDPosType_Custom) {
        ui->widgetPosition->setEnabled(true);
        // Hundredths, truncated; a camera's NaN or huge value becomes 0 or the limit.
        ui->spinXPosition->setValue(cameraInt(double(osd.Position.Pos.x) * 100.0));
        ui->spinYPosition->setValue(cameraInt(double(osd.Position.Pos.y) * 100.0));
    }
    // Shows the group that matches the loaded record directly, since slotTypeChanged does not run
    // here.
    if (osd.TextStringFlag) {
        const onvif_OSDTextConfiguration& t = osd.TextString;
        ui->groupText->show();
        ui->groupImage->hide();
        selectComboboxItemByData(ui->cmbTextType, int(t.Type));
        // Each case enables the same fields slotTextTypeChanged would for that type, so the two
        // must be changed together.
        switch (t.Type) {
        case OSDTextType_Plain:
            ui->editPlainText->setText(textField(t.PlainText));
            break;
        case OSDTextType_Date:
            ui->editPlainText->setEnabled(false);
            ui->cmbDateFormat->setEnabled(true);
            ui->cmbTimeFormat->setEnabled(false);
            // The loaded format is put in as edit text because it need not be one of the formats
            // the camera listed.
            ui->cmbDateFormat->setEditText(textField(t.DateFormat));
            break;
        case OSDTextType_Time:
            ui->editPlainText->setEnabled(false);
            ui->cmbDateFormat->setEnabled(false);
            ui->cmbTimeFormat->setEnabled(true);
            ui->cmbTimeFormat->setEditText(textField(t.TimeFormat));
            break;
        case OSDTextType_DateAndTime:
            ui->editPlainText->setEnabled(false);
            ui->cmbDateFormat->setEnabled(true);
            ui->cmbTimeFormat->setEnabled(true);
            ui->cmbDateFormat->setEditText(textField(t.DateFormat));
            ui->cmbTimeFormat->setEditText(textField(t.TimeFormat));
            break;
        default:
            break;
        }
        if (t.FontSizeFlag) {
            // The box is checked even if initTextOptions has hidden it, so Confirm sends a font
            // size again for an OSD that had one.
            ui->chkFontSize->setChecked(true);
            ui->spinFontSize->setValue(t.FontSize);
        }
    }
    if (osd.ImageFlag) {
        ui->groupText->hide();
        ui->groupImage->show();
        ui->cmbImagePath->setEditText(textField(osd.Image.ImgPath));
    }
}

// Fills osd from the controls and returns 1, or returns 0 when a choice or a required text is
// missing. It sets the flags it needs and clears none, so the caller must pass a zeroed record;
// after a 0 the record may be half filled and must be dropped.
int AddOSD::getOSDConfiguration(onvif_OSDConfiguration* osd)
{
    if (ui->cmbType->currentIndex() < 0)
        return 0;
    osd->Type = onvif_OSDType(ui->cmbType->currentData().toInt());
    if (ui->cmbPosition->currentIndex() < 0)
        return 0;
    osd->Position.Type = onvif_OSDPosType(ui->cmbPosition->currentData().toInt());
    if (osd->Position.Type == OSDPosType_Custom) {
        osd->Position.PosFlag = 1;
        // Reverses the scaling in showOSD: 25 in the field is sent as 0.25.
        osd->Position.Pos.x = float(ui->spinXPosition->value()) / 100.0f;
        osd->Position.Pos.y = float(ui->spinYPosition->value()) / 100.0f;
    }
    // An image needs no text settings, so it returns before any text field or flag is touched.
    if (osd->Type == OSDType_Image) {
        osd->ImageFlag = 1;
        copyTextField(osd->Image.ImgPath, ui->cmbImagePath->currentText());
        return 1;
    }
    if (osd->Type != OSDType_Text)
        return 0;
    osd->TextStringFlag = 1;
    onvif_OSDTextConfiguration& t = osd->TextString;
    if (ui->cmbTextType->currentIndex() < 0)
        return 0;
    t.Type = onvif_OSDTextType(ui->cmbTextType->currentData().toInt());
    // An empty text stops the send without a message; moving the focus to the control shows the
    // user what to fill in.
    auto required = [](QWidget* control, const QString& value) {
        if (!value.isEmpty())
            return true;
        control->setFocus();
        return false;
    };
    switch (t.Type) {
    case OSDTextType_Plain:
        if (!required(ui->editPlainText, ui->editPlainText->text()))
            return 0;
        t.PlainTextFlag = 1;
        copyTextField(t.PlainText, ui->editPlainText->text());
        break;
    // Date and DateAndTime share the date part. Date leaves at the break, while DateAndTime falls
    // through to collect the time as well, so it needs both texts and sets both format flags.
    case OSDTextType_Date:
    case OSDTextType_DateAndTime:
        if (!required(ui->cmbDateFormat, ui->cmbDateFormat->currentText()))
            return 0;
        t.DateFormatFlag = 1;
        copyTextField(t.DateFormat, ui->cmbDateFormat->currentText());
        if (t.Type == OSDTextType_Date)
            break;
        [[fallthrough]];
    case OSDTextType_Time:
        if (!required(ui->cmbTimeFormat, ui->cmbTimeFormat->currentText()))
            return 0;
        t.TimeFormatFlag = 1;
        copyTextField(t.TimeFormat, ui->cmbTimeFormat->currentText());
        break;
    default:
        break;
    }
    if (ui->chkFontSize->isChecked()) {
        t.FontSizeFlag = 1;
        t.FontSize = ui->spinFontSize->value();
    }
    return 1;
}

void AddOSD::slotConfirm()
{
    // One device call at a time: a click during a read or write is dropped, not queued.
    if (call_->busy())
        return;
    onvif_OSDConfiguration osd;
    // Clears every flag and text, as getOSDConfiguration expects; a stray flag would announce a
    // field that was never filled.
    memset(&osd, 0, sizeof(osd));
    if (modifyMode()) {
        copyTextField(osd.token, token_);
        copyTextField(osd.VideoSourceConfigurationToken, videoSourceConfigurationToken_);
        if (!getOSDConfiguration(&osd))
            return;
        // The editor does not show colours: the camera's go back as they were.
        if (loaded_ && loaded_->TextStringFlag && osd.TextStringFlag) {
            // Reached when both the loaded and the new OSD are text. An image changed into text
            // has no earlier colours, so its colour flags stay 0.
            const onvif_OSDTextConfiguration& was = loaded_->TextString;
            osd.TextString.FontColorFlag = was.FontColorFlag;
            osd.TextString.FontColor = was.FontColor;
            osd.TextString.BackgroundColorFlag = was.BackgroundColorFlag;
            osd.TextString.BackgroundColor = was.BackgroundColor;
        }
        send(osd);
        return;
    }
    copyTextField(osd.token, newToken());
    // Looked up again and not taken from tokens_, which dates from the constructor: the current
    // profile may have changed while the dialog was open.
    const CurrentProfileTokens now = currentProfileTokens(call_->stored());
    if (now.videoSourceConfig.isEmpty()) {
        message(text("OSD settings"), text("Get video source configuration failed"));
        return;
    }
    copyTextField(osd.VideoSourceConfigurationToken, now.videoSourceConfig);
    if (!getOSDConfiguration(&osd))
        return;
    send(osd);
}

void AddOSD::send(const onvif_OSDConfiguration& record)
{
    // The record is copied to the heap because the caller's is a local that is gone once
    // slotConfirm returns, while the worker may still be reading it.
    auto osd = std::make_shared<onvif_OSDConfiguration>(record);
    const bool media2 = media2_;
    const bool modify = modifyMode();
    ui->btnConfirm->setEnabled(false);
    const bool started = call_->start(DeviceCall::Write,
        [osd, media2, modify](ONVIF_DEVICE_EX& working) {
            ONVIF_DEVICE* dev = &working.onvif_device;
            if (media2)
                return (modify ? onvif_tr2_SetOSD(dev, osd.get(), nullptr) : onvif_tr2_CreateOSD(dev, osd.get(), nullptr))
                    != 0;
            // Under Media1 the same request type serves both setting and creating; modify picks
            // the call.
            trt_SetOSD_REQ req {};
            req.OSD = *osd;
            return (modify ? onvif_trt_SetOSD(dev, &req, nullptr) : onvif_trt_CreateOSD(dev, &req, nullptr)) != 0;
        },
        [this, modify](bool ok, ONVIF_DEVICE_EX& working) {
            // Enabled again before the result is looked at, so after a failure the user can
            // correct the values and retry in the same dialog.
            ui->btnConfirm->setEnabled(true);
            if (ok) {
                accept();
                return;
            }
            const QString reason = QString::fromUtf8(onvif_GetErrString(&working.onvif_device));
            message(text("Error"), modify ? text("Modify OSD configuration failed. reason : %1").arg(reason)
                                          : text("Add OSD configuration failed. reason : %1").arg(reason));
        });
    // The completion will not run for a call that never started, so the button has to be restored
    // here.
    if (!started)
        ui->btnConfirm->setEnabled(true);
}

void AddOSD::slotTypeChanged(int index)
{
    // With no selection the data is invalid and toInt gives 0. The isValid test below keeps that 0
    // from being taken for a text type, so an empty box changes nothing.
    const int type = ui->cmbType->itemData(index).toInt();
    if (type == OSDType_Image) {
        ui->groupImage->show();
        ui->groupText->hide();
    } else if (type == OSDType_Text && ui->cmbType->itemData(index).isValid()) {
        ui->groupText->show();
        ui->groupImage->hide();
    }
}

// Coordinates count for Custom alone, so the fields are disabled for the other positions but keep
// their values.
void AddOSD::slotPositionChanged(int index)
{
    ui->widgetPosition->setEnabled(ui->cmbPosition->itemData(index).toInt() == OSDPosType_Custom);
}

void AddOSD::slotTextTypeChanged(int index)
{
    const QVariant data = ui->cmbTextType->itemData(index);
    const int type = data.toInt();
    // An empty selection, or a type above DateAndTime, leaves the three fields as they are.
    if (!data.isValid() || type > OSDTextType_DateAndTime)
        return;
    // Exactly the fields that getOSDConfiguration requires for the type are enabled: for
    // DateAndTime both format boxes, for Plain just the text.
    ui->editPlainText->setEnabled(type == OSDTextType_Plain);
    ui->cmbDateFormat->setEnabled(type == OSDTextType_Date || type == OSDTextType_DateAndTime);
    ui->cmbTimeFormat->setEnabled(type == OSDTextType_Time || type == OSDTextType_DateAndTime);
}
