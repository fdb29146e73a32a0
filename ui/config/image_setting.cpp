// The image settings dialog: the two reads, the rows they fill, the mode slots and
// Apply.
#include "ui/config/image_setting.h"

#include "app/text_field.h"
#include "base/text_convert.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/model/onvif_enums.h"
#include "ui/kit/device_call.h"
#include "app/imaging_elements.h"
#include "app/onvif_value_labels.h"
#include "ui/kit/prompt.h"
#include "ui_ImageSetting.h"

#include <QEventLoop>
#include <QPointer>

#include <cmath>
#include <cstring>

// Shows and changes the imaging settings of one video source. Opening the dialog queues a single
// background job that reads the settings and then the options; its result fills the widgets, and
// only then is Apply enabled. The settings as read stay in readSettings and the widget positions
// in filledAt, and together they decide what Apply sends, so both must be renewed together. The
// settings decide which rows exist, the options give slider ranges and mode choices, and the mode
// slots then show or hide sliders.
struct ImageSetting::Read {
    int failedAt = 0; // 0 none, 1 the settings, 2 the options
    onvif_ImagingSettings settings {};
    onvif_ImagingOptions options {};
    QString reason;
    QString subcode;
    bool soapFault = false;
    bool authFailed = false;
};

namespace {

// Includes the terminating NUL, so a remote token may have at most 99 bytes.
constexpr int kTokenSize = 100;

// The comparison is case-sensitive and stops at the end of a shorter host, so "p2p" does not
// match.
bool startsWithP2p(const char* host)
{
    return strncmp(host, "p2p://", 6) == 0;
}

} // namespace

// Rounding matters because a float is seldom exact: 0.29f times 100 is about 28.999999, which
// truncation would turn into 28, while lround gives 29. The way back is a division by 100.0.
int ImageSetting::sliderSteps(float value)
{
    return int(std::lround(double(value) * 100.0));
}

// Six significant digits hide the noise of widening a float: 0.1f is shown as 0.1, not
// 0.100000001.
QString ImageSetting::valueText(float value)
{
    return QString::number(double(value), 'g', 6);
}

ImageSetting::ImageSetting(ONVIF_DEVICE_EX* device_, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags,
    const QByteArray& token)
    : DeviceDialog(device_, workers, parent, flags), ui(new Ui_ImageSetting), device(device_), videoSourceToken(token)
{
    // Must be set before initDialog(), which picks the token's source and its failure message by
    // it. Either the record's flag or the host prefix is enough to make the device remote.
    remoteDevice = device != nullptr &&
        (device->is_p2p != 0 || startsWithP2p(device->onvif_device.binfo.XAddr.host));
    ui->setupUi(this);
    setStatusLabel(ui->labStatus);
    // Apply waits for the reads: it sends the settings they brought.
    ui->btnApply->setEnabled(false);
    initDialog();
    connSignalSlot();
}

ImageSetting::~ImageSetting() = default;

void ImageSetting::information(const QString& text)
{
    inform(tr("Image settings"), text);
}

// Writes the NUL-terminated token into buffer and returns true, or returns false when there is
// none. A remote device uses only the token given to the constructor and does not fall back to the
// record's lists. Size must be at least 1, as the buffer is emptied first.
bool ImageSetting::getVideoSourceToken(char* buffer, int size) const
{
    buffer[0] = '\0';
    if (remoteDevice) {
        // A token that would not fit with its NUL is refused, since a shortened one would name
        // another source or none: with a size of 100, 99 bytes pass and 100 do not.
        if (videoSourceToken.isEmpty() || videoSourceToken.size() >= size)
            return false;
        memcpy(buffer, videoSourceToken.constData(), size_t(videoSourceToken.size()));
        buffer[videoSourceToken.size()] = '\0';
        return true;
    }
    // The stored record's lists, read on the UI thread where the store lives.
    ONVIF_DEVICE_EX* stored = call_->record();
    if (stored == nullptr)
        return false;
    // The current video source comes first; the head of the configuration list is used only when
    // there is no current source. A current source with an empty token does not lead to the
    // configuration list, but ends in failure below.
    const char* token = nullptr;
    if (_VideoSourceList* source = onvif_get_cur_VideoSource(&stored->onvif_device))
        token = source->VideoSource.token;
    else if (stored->onvif_device.VideoSourceConfigurations != nullptr)
        token = stored->onvif_device.VideoSourceConfigurations->VideoSourceConfiguration.SourceToken;
    if (token == nullptr || token[0] == '\0')
        return false;
    snprintf(buffer, size_t(size), "%s", token);
    return true;
}

// Starts the reads and returns without waiting for them. With no token nothing is started, so
// loaded stays false and Apply stays disabled.
void ImageSetting::initDialog()
{
    setWindowTitle(tr("Image settings - ") + call_->caption());
    char token[kTokenSize];
    if (!getVideoSourceToken(token, kTokenSize)) {
        information(remoteDevice ? tr("The selected remote channel did not provide an ONVIF video source token.")
                                 : tr("Get video source failed"));
        return;
    }
    // Shared by the job, which fills it, and the completion callback, which reads it, so it lives
    // until both are done.
    auto read = std::make_shared<Read>();
    // A copy the job can own, because the token array is gone once this method returns.
    const QByteArray source(token);
    call_->start(DeviceCall::Read,
        [read, source](ONVIF_DEVICE_EX& working) {
            img_GetImagingSettings_REQ request {};
            snprintf(request.VideoSourceToken, sizeof(request.VideoSourceToken), "%s", source.constData());
            ONVIF_DEVICE* camera = &working.onvif_device;
            img_GetImagingSettings_RES settings {};
            img_GetOptions_RES options {};
            // These calls return 0 on failure. The options are asked for only after the settings
            // arrived, so failedAt names the first step that failed, and settings are valid when
            // it is 2.
            if (onvif_img_GetImagingSettings(camera, &request, &settings) == 0)
                read->failedAt = 1;
            else if (onvif_img_GetOptions(camera, &request, &options) == 0)
                read->failedAt = 2;
            read->settings = settings.ImagingSettings;
            read->options = options.ImagingOptions;
            // The error details are taken here, next to the failed call, so that the callback
            // needs only the Read record and not the connection's state.
            if (read->failedAt != 0) {
                read->reason = QString::fromUtf8(onvif_GetErrString(camera));
                read->soapFault = camera->errCode == ONVIF_ERR_AUTH_FAULT;
                read->authFailed = camera->authFailed != 0;
                read->subcode = textField(camera->fault.Subcode);
            }
            return read->failedAt == 0;
        },
        [this, read](bool, ONVIF_DEVICE_EX&) { applyReads(*read); });
}

// Returns at once if no call is running. The local loop handles events, so the dialog may be
// deleted meanwhile; the guarded pointer is therefore tested before the member is touched.
bool ImageSetting::waitForSettings()
{
    QPointer<ImageSetting> self(this);
    if (call_->busy()) {
        QEventLoop loop;
        connect(call_.get(), &DeviceCall::ended, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !self.isNull() && loaded;
}

// Ends the opening sequence. After a failure of either read the controls stay unfilled and Apply
// stays disabled.
void ImageSetting::applyReads(const Read& read)
{
    if (read.failedAt == 1) {
        showReadError(tr("Could not read the camera's image settings (GetImagingSettings)."), read);
        return;
    }
    // Stored before the options are checked, so settingsRead() has the camera's settings even when
    // GetOptions failed.
    readSettings = read.settings;
    if (read.failedAt == 2) {
        showReadError(tr("Could not read the camera's available image controls (GetOptions)."), read);
        return;
    }
    // Local copies, because fillControls() takes non-const pointers and the Read record is const
    // here.
    onvif_ImagingSettings settings = read.settings;
    onvif_ImagingOptions options = read.options;
    fillControls(&settings, &options);
    // Must follow the filling, as it records where the widgets ended up. Only then may loaded let
    // slotApply() through.
    rememberControls();
    loaded = true;
    ui->btnApply->setEnabled(true);
}

// Builds the reason from the camera's error text, adding the subcode only for a remote device.
// "Failed" with subcode "Busy" becomes "Failed (Busy)"; an empty reason is replaced by the
// subcode, and equal texts are shown once.
void ImageSetting::showReadError(const QString& text, const Read& read)
{
    QString reason = read.reason.trimmed();
    if (remoteDevice && read.soapFault && !read.authFailed) {
        const QString subcode = read.subcode.trimmed();
        if (!subcode.isEmpty()) {
            if (reason.isEmpty())
                reason = subcode;
            else if (reason != subcode)
                reason = QStringLiteral("%1 (%2)").arg(reason, subcode);
        }
    }
    if (reason.isEmpty())
        reason = tr("The camera did not provide an error description.");
    PromptRequest request;
    request.title = tr("Image settings");
    // Both texts go into one arg() call, so a "%2" inside the camera's own text is not taken for a
    // placeholder.
    request.text = tr("%1\n\nReason: %2").arg(text, reason);
    Prompt::message(this, request);
}

void ImageSetting::connSignalSlot()
{
    connect(ui->btnCancel, &QPushButton::clicked, this, &ImageSetting::close);
    connect(ui->btnApply, &QPushButton::clicked, this, &ImageSetting::slotApply);
    // The table's names must match object names in the form, since the widgets are looked up by
    // name and used directly. The label is the connection's context, so the connection ends with
    // it. Step 1250 is shown as 12.5.
    for (const ImagingValueElement& e : imagingValueElements()) {
        auto* slider = findChild<QSlider*>(QLatin1String(e.slider));
        auto* label = findChild<QLabel*>(QLatin1String(e.valueLabel));
        connect(slider, &QSlider::valueChanged, label, [label](int value) { label->setText(valueText(float(value / 100.0))); });
    }
    const auto mode = qOverload<int>(&QComboBox::currentIndexChanged);
    connect(ui->cmbFocusMode, mode, this, &ImageSetting::slotFocusModeChanged);
    connect(ui->cmbWhiteBalanceMode, mode, this, &ImageSetting::slotWhiteBalanceModeChanged);
    connect(ui->cmbBacklightMode, mode, this, &ImageSetting::slotBacklightModeChanged);
    connect(ui->cmbWideDynamicRangeMode, mode, this, &ImageSetting::slotWideDynamicRangeModeChanged);
    connect(ui->cmbExposureMode, mode, this, &ImageSetting::slotExposureModeChanged);
}

// The number stored with the current item, not its index. An empty box gives 0.
int ImageSetting::getComboBoxValue(QComboBox* box) const
{
    return box->count() == 0 ? 0 : box->currentData(Qt::UserRole).toInt();
}

// Leaves the box as it was and returns false when no item carries the value; initModeBox() relies
// on that to add the missing mode.
bool ImageSetting::selectByValue(QComboBox* box, int value)
{
    const int index = box->findData(value, Qt::UserRole);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    return true;
}

void ImageSetting::addComboBoxItem(QComboBox* box, const char* text, int value)
{
    box->addItem(onvifValueLabel(text), value);
}

// Fills a box with the offered modes and selects the reported one. Adding the first item to an
// empty box already makes it current, so a connected mode slot can run before the reported mode is
// selected. When the setting is absent, nothing more is selected.
void ImageSetting::initModeBox(QComboBox* box, const QList<QPair<const char*, int>>& offered, bool present, int value,
    const char* (*toString)(int))
{
    for (const auto& item : offered)
        addComboBoxItem(box, item.first, item.second);
    if (!present)
        return;
    // A mode the options do not list is added and made current, so Apply sends
    // back what the camera reported.
    if (!selectByValue(box, value)) {
        addComboBoxItem(box, toString(value), value);
        box->setCurrentIndex(box->count() - 1);
    }
}

// Turns both records into widget state. The order matters: ranges and value rows, mode boxes,
// hiding of absent groups, then the mode slots. The slots depend on the ranges and on which labels
// are hidden.
void ImageSetting::fillControls(onvif_ImagingSettings* s, onvif_ImagingOptions* o)
{
    using Item = QPair<const char*, int>;
    // One list per box, holding the modes the options offer; an option group that is absent leaves
    // its list empty.
    QList<Item> focus, whiteBalance, backlight, wdr, exposure, priority, ircut;
    if (o->FocusFlag) {
        if (o->Focus.AutoFocusModes_AUTO)
            focus.append(Item("auto", AutoFocusMode_AUTO));
        if (o->Focus.AutoFocusModes_MANUAL)
            focus.append(Item("manual", AutoFocusMode_MANUAL));
    }
    if (o->WhiteBalanceFlag) {
        if (o->WhiteBalance.Mode_AUTO)
            whiteBalance.append(Item("auto", WhiteBalanceMode_AUTO));
        if (o->WhiteBalance.Mode_MANUAL)
            whiteBalance.append(Item("manual", WhiteBalanceMode_MANUAL));
    }
    if (o->BacklightCompensationFlag) {
        if (o->BacklightCompensation.Mode_ON)
            backlight.append(Item("on", BacklightCompensationMode_ON));
        if (o->BacklightCompensation.Mode_OFF)
            backlight.append(Item("off", BacklightCompensationMode_OFF));
    }
    if (o->WideDynamicRangeFlag) {
        if (o->WideDynamicRange.Mode_ON)
            wdr.append(Item("on", WideDynamicMode_ON));
        if (o->WideDynamicRange.Mode_OFF)
            wdr.append(Item("off", WideDynamicMode_OFF));
    }
    if (o->ExposureFlag) {
        if (o->Exposure.Mode_AUTO)
            exposure.append(Item("auto", ExposureMode_AUTO));
        if (o->Exposure.Mode_MANUAL)
            exposure.append(Item("manual", ExposureMode_MANUAL));
        if (o->Exposure.Priority_LowNoise)
            priority.append(Item("lownoise", ExposurePriority_LowNoise));
        if (o->Exposure.Priority_FrameRate)
            priority.append(Item("framerate", ExposurePriority_FrameRate));
    }
    // These three flags sit directly in the options record, with no group flag around them.
    if (o->IrCutFilterMode_AUTO)
        ircut.append(Item("auto", IrCutFilterMode_AUTO));
    if (o->IrCutFilterMode_ON)
        ircut.append(Item("on", IrCutFilterMode_ON));
    if (o->IrCutFilterMode_OFF)
        ircut.append(Item("off", IrCutFilterMode_OFF));

    // Ranges first (a slider without one is hidden), then the modes and the values.
    initValueRows(s, o);
    initModeBox(ui->cmbFocusMode, focus, s->FocusFlag, s->Focus.AutoFocusMode,
        [](int v) { return onvif_AutoFocusModeToString(v); });
    initModeBox(ui->cmbWhiteBalanceMode, whiteBalance, s->WhiteBalanceFlag, s->WhiteBalance.Mode,
        [](int v) { return onvif_WhiteBalanceModeToString(v); });
    initModeBox(ui->cmbBacklightMode, backlight, s->BacklightCompensationFlag, s->BacklightCompensation.Mode,
        [](int v) { return onvif_BacklightCompensationModeToString(v); });
    initModeBox(ui->cmbWideDynamicRangeMode, wdr, s->WideDynamicRangeFlag, s->WideDynamicRange.Mode,
        [](int v) { return onvif_WideDynamicModeToString(v); });
    initModeBox(ui->cmbExposureMode, exposure, s->ExposureFlag, s->Exposure.Mode,
        [](int v) { return onvif_ExposureModeToString(v); });
    // Without a reported priority 0 is passed for the box, and settingsFromControls() then leaves
    // the Priority field alone.
    initModeBox(ui->cmbExposurePriority, priority, s->ExposureFlag, s->Exposure.PriorityFlag ? s->Exposure.Priority : 0,
        [](int v) { return onvif_ExposurePriorityToString(v); });
    initModeBox(ui->cmbIrCutFilterMode, ircut, s->IrCutFilterFlag, s->IrCutFilter,
        [](int v) { return onvif_IrCutFilterModeToString(v); });

    // Hiding comes after the boxes are filled, because filling may have fired a mode slot that
    // showed a slider of the group.
    if (!s->FocusFlag)
        hideGroup(int(ImagingGroup::Focus));
    if (!s->WhiteBalanceFlag)
        hideGroup(int(ImagingGroup::WhiteBalance));
    if (!s->BacklightCompensationFlag)
        hideGroup(int(ImagingGroup::Backlight));
    if (!s->WideDynamicRangeFlag)
        hideGroup(int(ImagingGroup::WideDynamicRange));
    if (!s->ExposureFlag)
        hideGroup(int(ImagingGroup::Exposure));
    // The edges use the same scale as the sliders: -1.0 becomes -100 and 0.5 becomes 50. Without a
    // window, or without exposure settings at all, the label and its spin boxes are hidden.
    if (s->ExposureFlag && s->Exposure.WindowFlag) {
        ui->spinLeft->setValue(sliderSteps(s->Exposure.Window.left));
        ui->spinRight->setValue(sliderSteps(s->Exposure.Window.right));
        ui->spinTop->setValue(sliderSteps(s->Exposure.Window.top));
        ui->spinBottom->setValue(sliderSteps(s->Exposure.Window.bottom));
    } else {
        ui->labelExposurePriority_2->hide();
        ui->widgetExposureWindow->hide();
    }
    if (!s->IrCutFilterFlag) {
        ui->labelIrCutFilterMode->hide();
        ui->cmbIrCutFilterMode->hide();
    }
    // Called directly because a box sends no change signal when the reported mode is already
    // current, for instance when it is the first item. Without these calls the sliders of the
    // other mode would stay visible.
    if (s->FocusFlag)
        slotFocusModeChanged(ui->cmbFocusMode->currentIndex());
    if (s->WhiteBalanceFlag)
        slotWhiteBalanceModeChanged(ui->cmbWhiteBalanceMode->currentIndex());
    if (s->BacklightCompensationFlag)
        slotBacklightModeChanged(ui->cmbBacklightMode->currentIndex());
    if (s->WideDynamicRangeFlag)
        slotWideDynamicRangeModeChanged(ui->cmbWideDynamicRangeMode->currentIndex());
    if (s->ExposureFlag)
        slotExposureModeChanged(ui->cmbExposureMode->currentIndex());
}

// A slider needs both a range from the options and a value from the settings. With a value but no
// range, the name and the number stay visible without a slider; with no value the whole row goes.
void ImageSetting::initValueRows(onvif_ImagingSettings* s, onvif_ImagingOptions* o)
{
    for (const ImagingValueElement& e : imagingValueElements()) {
        auto* slider = findChild<QSlider*>(QLatin1String(e.slider));
        auto* value = findChild<QLabel*>(QLatin1String(e.valueLabel));
        auto* name = findChild<QLabel*>(QLatin1String(e.nameLabel));
        // Keeps setRange() and setValue() from rewriting the label through valueChanged. A
        // reported 0.123 stays on show as 0.123, although the slider stands at step 12, which
        // would read 0.12.
        const QSignalBlocker blocker(slider);
        if (const onvif_FloatRange* range = e.range(*o)) {
            slider->setRange(sliderSteps(range->Min), sliderSteps(range->Max));
            // showIfVisible() consults this set, so a mode change cannot bring back a slider that
            // has no range.
            ranged.insert(slider);
        } else {
            slider->hide();
        }
        if (e.present(*s)) {
            value->setText(valueText(*e.value(*s)));
            // Qt clamps the position to the range: 150 with a range of 0 to 100 puts the slider at
            // step 10000. The true value survives in readSettings as long as the slider is not
            // moved.
            slider->setValue(sliderSteps(*e.value(*s)));
        } else {
            name->hide();
            value->hide();
            slider->hide();
        }
    }
}

// Hides every widget of a group: its mode rows from the local table, its value rows from
// imagingValueElements(). Hiding the value labels also makes showIfVisible() refuse the group's
// sliders from then on.
void ImageSetting::hideGroup(int group)
{
    // A group may have several rows: Exposure has three, for mode, priority and window. A new mode
    // row must be added here to disappear with its group.
    static const struct {
        ImagingGroup group;
        const char* label;
        const char* box;
    } modes[] = {
        {ImagingGroup::Focus, "labelFocusMode", "cmbFocusMode"},
        {ImagingGroup::WhiteBalance, "labelWhiteBalanceMode", "cmbWhiteBalanceMode"},
        {ImagingGroup::Backlight, "labelBacklightMode", "cmbBacklightMode"},
        {ImagingGroup::WideDynamicRange, "labelWideDynamicRangeMode", "cmbWideDynamicRangeMode"},
        {ImagingGroup::Exposure, "labelExposureMode", "cmbExposureMode"},
        {ImagingGroup::Exposure, "labelExposurePriority", "cmbExposurePriority"},
        {ImagingGroup::Exposure, "labelExposurePriority_2", "widgetExposureWindow"},
    };
    for (const auto& m : modes) {
        if (int(m.group) != group)
            continue;
        findChild<QWidget*>(QLatin1String(m.label))->hide();
        findChild<QWidget*>(QLatin1String(m.box))->hide();
    }
    for (const ImagingValueElement& e : imagingValueElements()) {
        if (int(e.group) != group)
            continue;
        findChild<QWidget*>(QLatin1String(e.slider))->hide();
        findChild<QWidget*>(QLatin1String(e.valueLabel))->hide();
        findChild<QWidget*>(QLatin1String(e.nameLabel))->hide();
    }
}

// Hiding is unconditional, showing is not. Only the slider changes; the row's name and value
// labels stay, so the number remains readable in either mode.
void ImageSetting::showIfVisible(const char* sliderName, bool shown)
{
    auto* slider = findChild<QSlider*>(QLatin1String(sliderName));
    if (!shown) {
        slider->hide();
        return;
    }
    // A row hidden for lack of a value, or a slider without a range, stays hidden.
    for (const ImagingValueElement& e : imagingValueElements()) {
        if (strcmp(e.slider, sliderName) != 0)
            continue;
        // isHidden() tells whether the label itself was hidden. isVisible() would be false for
        // every label until the dialog is on screen, and no slider would be shown during filling.
        if (!findChild<QLabel*>(QLatin1String(e.valueLabel))->isHidden() && ranged.contains(slider))
            slider->show();
    }
}

void ImageSetting::slotFocusModeChanged(int index)
{
    const int value = ui->cmbFocusMode->itemData(index, Qt::UserRole).toInt();
    // The index is tested as well as the value, because item data at index -1 converts to 0, which
    // could pass for a mode. An unknown mode leaves the sliders as they are.
    if (index < 0 || (value != AutoFocusMode_AUTO && value != AutoFocusMode_MANUAL))
        return;
    const bool shown = value == AutoFocusMode_AUTO;
    for (const char* s : {"sliderFocusDefaultSpeed", "sliderFocusNearLimit", "sliderFocusFarLimit"})
        showIfVisible(s, shown);
}

// The two gain sliders can be set only in manual mode; in automatic mode their values remain as
// text.
void ImageSetting::slotWhiteBalanceModeChanged(int index)
{
    const int value = ui->cmbWhiteBalanceMode->itemData(index, Qt::UserRole).toInt();
    if (index < 0 || (value != WhiteBalanceMode_AUTO && value != WhiteBalanceMode_MANUAL))
        return;
    const bool shown = value == WhiteBalanceMode_MANUAL;
    for (const char* s : {"sliderWhiteBalanceCb", "sliderWhiteBalanceCr"})
        showIfVisible(s, shown);
}

void ImageSetting::slotBacklightModeChanged(int index)
{
    const int value = ui->cmbBacklightMode->itemData(index, Qt::UserRole).toInt();
    if (index < 0 || (value != BacklightCompensationMode_ON && value != BacklightCompensationMode_OFF))
        return;
    showIfVisible("sliderBacklightLevel", value == BacklightCompensationMode_ON);
}

void ImageSetting::slotWideDynamicRangeModeChanged(int index)
{
    const int value = ui->cmbWideDynamicRangeMode->itemData(index, Qt::UserRole).toInt();
    if (index < 0 || (value != WideDynamicMode_ON && value != WideDynamicMode_OFF))
        return;
    showIfVisible("sliderWideDynamicRangeLevel", value == WideDynamicMode_ON);
}

// Manual mode shows the three fixed values and hides the six limits; automatic mode does the
// reverse. Any other mode changes nothing.
void ImageSetting::slotExposureModeChanged(int index)
{
    const int value = ui->cmbExposureMode->itemData(index, Qt::UserRole).toInt();
    if (index < 0 || (value != ExposureMode_AUTO && value != ExposureMode_MANUAL))
        return;
    const bool manual = value == ExposureMode_MANUAL;
    for (const char* s : {"sliderExposureGain", "sliderExposureTime", "sliderExposureIris"})
        showIfVisible(s, manual);
    for (const char* s : {"sliderExposureMinGain", "sliderExposureMaxGain", "sliderMinExposureTime",
             "sliderMaxExposureTime", "sliderExposureMinIris", "sliderExposureMaxIris"})
        showIfVisible(s, !manual);
}

// Stores positions read back from the widgets, after rounding and clamping, rather than steps
// computed from the record. An untouched control therefore compares equal even if the camera's
// value did not fit its range.
void ImageSetting::rememberControls()
{
    filledAt.clear();
    for (const ImagingValueElement& e : imagingValueElements()) {
        auto* slider = findChild<QSlider*>(QLatin1String(e.slider));
        filledAt.insert(slider, slider->value());
    }
    for (QSpinBox* spin : {ui->spinLeft, ui->spinRight, ui->spinTop, ui->spinBottom})
        filledAt.insert(spin, spin->value());
}

onvif_ImagingSettings ImageSetting::settingsFromControls() const
{
    // Starting from the record as read carries over the fields that have no control here and the
    // flags that say which elements are present.
    onvif_ImagingSettings out = readSettings;
    // A control that was never recorded counts as not moved, so its value as read is kept.
    const auto moved = [this](const QObject* control, int now) {
        return filledAt.contains(control) && filledAt.value(control) != now;
    };
    for (const ImagingValueElement& e : imagingValueElements()) {
        if (!e.present(out))
            continue;
        const auto* slider = findChild<QSlider*>(QLatin1String(e.slider));
        // Only a moved slider is converted back. A reported 0.123 stands at step 12; writing it
        // back untouched would send 0.12 and make the record differ with no change by the
        // operator.
        if (moved(slider, slider->value()))
            *e.value(out) = float(slider->value() / 100.0);
    }
    // Modes need no such test: initModeBox() selected the reported value, adding it if necessary,
    // so an untouched box returns what was read.
    if (out.FocusFlag)
        out.Focus.AutoFocusMode = onvif_AutoFocusMode(getComboBoxValue(ui->cmbFocusMode));
    if (out.WhiteBalanceFlag)
        out.WhiteBalance.Mode = onvif_WhiteBalanceMode(getComboBoxValue(ui->cmbWhiteBalanceMode));
    if (out.BacklightCompensationFlag)
        out.BacklightCompensation.Mode =
            onvif_BacklightCompensationMode(getComboBoxValue(ui->cmbBacklightMode));
    if (out.WideDynamicRangeFlag)
        out.WideDynamicRange.Mode = onvif_WideDynamicMode(getComboBoxValue(ui->cmbWideDynamicRangeMode));
    if (out.ExposureFlag) {
        out.Exposure.Mode = onvif_ExposureMode(getComboBoxValue(ui->cmbExposureMode));
        if (out.Exposure.PriorityFlag)
            out.Exposure.Priority = onvif_ExposurePriority(getComboBoxValue(ui->cmbExposurePriority));
        if (out.Exposure.WindowFlag) {
            const struct {
                QSpinBox* spin;
                float* edge;
            } edges[] = {{ui->spinLeft, &out.Exposure.Window.left}, {ui->spinRight, &out.Exposure.Window.right},
                {ui->spinTop, &out.Exposure.Window.top}, {ui->spinBottom, &out.Exposure.Window.bottom}};
            // The window edges follow the slider rule: an edge is rewritten from its spin box only
            // after that box has moved.
            for (const auto& edge : edges)
                if (moved(edge.spin, edge.spin->value()))
                    *edge.edge = float(edge.spin->value() / 100.0);
        }
    }
    if (out.IrCutFilterFlag)
        out.IrCutFilter = onvif_IrCutFilterMode(getComboBoxValue(ui->cmbIrCutFilterMode));
    return out;
}

void ImageSetting::slotApply()
{
    // The slot is public, so it checks for itself that the settings are loaded and that no other
    // call is running, whatever the button's state.
    if (!loaded || call_->busy())
        return;
    char token[kTokenSize];
    if (!getVideoSourceToken(token, kTokenSize)) {
        information(tr("Get video source failed"));
        return;
    }
    // Shared because the job sends it and the callback later takes the accepted settings from it.
    auto request = std::make_shared<img_SetImagingSettings_REQ>(imagingApplyRequest(token, settingsFromControls()));
    // Compares bytes, so a float that differed only by rounding would count as a change. That is
    // why unmoved controls must return the exact value read. Equal records end here with no call
    // to the camera.
    if (memcmp(&request->ImagingSettings, &readSettings, sizeof(readSettings)) == 0)
        return;
    // Stays disabled until the callback runs, which enables it on success and on failure alike.
    ui->btnApply->setEnabled(false);
    call_->start(DeviceCall::Write,
        [request](ONVIF_DEVICE_EX& working) {
            return onvif_img_SetImagingSettings(&working.onvif_device, request.get(), nullptr) != 0;
        },
        [this, request](bool ok, ONVIF_DEVICE_EX& working) {
            ui->btnApply->setEnabled(true);
            if (ok) {
                // The camera now holds what was sent: the next Apply compares with it.
                readSettings = request->ImagingSettings;
                // Positions must be renewed with readSettings. Suppose 0.12 at step 12 was changed
                // to 0.5 and sent: with the old position kept, moving back to step 12 would count
                // as not moved, and 0.5 would be kept.
                rememberControls();
                return;
            }
            // On failure readSettings and filledAt are untouched, so the operator's changes still
            // count as moved and Apply can be pressed again.
            information(tr("Set imaging settings failed! reason : %1")
                            .arg(QString::fromUtf8(onvif_GetErrString(&working.onvif_device))));
        });
}
