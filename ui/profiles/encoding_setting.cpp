// The video encoder dialogs: reading options and configuration on a worker,
// filling the form by variant, and Apply.
#include "ui/profiles/encoding_setting.h"

#include "app/encoder_values.h"
#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/model/onvif_enums.h"
#include "onvif/model/onvif_list.h"
#include "onvif/services/media/trt_req.h"
#include "onvif/services/media2/tr2_req.h"
#include "onvif/services/media2/tr2_res.h"
#include "ui/kit/device_call.h"
#include "ui/kit/prompt.h"
#include "ui/profiles/encoder_read.h"
#include "ui_EncodingSetting.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSignalBlocker>

#include <cstring>

namespace {

// Each encoder item carries its encoding, width and height under these roles. The selection, the
// ranges and both requests are taken from them and never parsed from the label. The encoding is an
// int over Media and the option's text over Media2.
constexpr int kEncodingRole = Qt::UserRole + 1; // 257
constexpr int kWidthRole = Qt::UserRole + 2;
constexpr int kHeightRole = Qt::UserRole + 3;

// Messages of both classes, each in its own context.
[[maybe_unused]] const char* const kMessages[] = {
    QT_TRANSLATE_NOOP("EncodingSetting", "Video Encoding settings - %1"),
    QT_TRANSLATE_NOOP("EncodingSetting", "Warning"),
    QT_TRANSLATE_NOOP("EncodingSetting", "Get video encoder configuration options failed! reason : %1"),
    QT_TRANSLATE_NOOP("EncodingSetting", "Get profile failed! reason : %1"),
    QT_TRANSLATE_NOOP("EncodingSetting", "Get video encoder configuration failed"),
    QT_TRANSLATE_NOOP("EncodingSetting", "Video Encoding setting"),
    QT_TRANSLATE_NOOP("EncodingSetting", "Set video encoder configuration failed! reason : %1"),
    QT_TRANSLATE_NOOP("EncodingSetting2", "Video Encoding settings - %1"),
    QT_TRANSLATE_NOOP("EncodingSetting2", "Warning"),
    QT_TRANSLATE_NOOP("EncodingSetting2", "Get video encoder configuration options failed! reason : %1"),
    QT_TRANSLATE_NOOP("EncodingSetting2", "Get video encoder configuration failed! reason : %1"),
    QT_TRANSLATE_NOOP("EncodingSetting2", "Video Encoding setting"),
    QT_TRANSLATE_NOOP("EncodingSetting2", "Set video encoder configuration failed! reason : %1"),
};

// Drops entries that hold no size. Media's resolutions come as a fixed array of 32, so a camera
// offering 3 sizes leaves 29 zeroed slots that must not become "0 x 0" items.
bool sizeOk(const onvif_VideoResolution& r)
{
    return r.Width > 0 && r.Height > 0;
}

// The order is that of the Texts fields, since the initialisation is positional. Both classes
// share these strings, and a translation is found by the exact source text, so a change of wording
// has to be made in kMessages too.
const EncoderDialog::Texts kTexts = {"Get video encoder configuration options failed! reason : %1",
    "Get video encoder configuration failed! reason : %1", "Get video encoder configuration failed",
    "Video Encoding setting", "Set video encoder configuration failed! reason : %1"};

} // namespace

// What the opening reads bring back from the worker.
struct EncodingSetting::Read {
    // One read fills one pair: options and config over Media, options2 and config2 over Media2.
    // The other pair keeps its empty start values.
    trt_GetVideoEncoderConfigurationOptions_RES options {};
    // Set whenever a Media read ends in None, because readProfileEncoder reports NoConfiguration
    // otherwise. fillMedia relies on that.
    std::optional<onvif_VideoEncoderConfiguration> config;
    std::vector<onvif_VideoEncoder2ConfigurationOptions> options2;
    // May stay empty after a successful read: readMedia2 returns None for an empty configurations
    // list as well. Media2 code therefore tests it before use.
    std::optional<onvif_VideoEncoder2Configuration> config2;
};

// The public constructor is the Media dialog; Media2 is reached only through the protected one.
EncodingSetting::EncodingSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : EncodingSetting(device, workers, parent, flags, false)
{
}

// The flag picks the translation context as well as the service. The form is created in the
// initialiser list, after the base is complete, so initDialog can already use ui.
EncodingSetting::EncodingSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags, bool media2)
    : EncoderDialog(device, workers, parent, flags, media2 ? "EncodingSetting2" : "EncodingSetting", media2, kTexts),
      ui(setUpForm<Ui_EncodingSetting>())
{
    initDialog();
}

// Defined here, where the generated form is a complete type. The header only forward-declares it,
// and unique_ptr could not delete it from there.
EncodingSetting::~EncodingSetting() = default;

EncodingSetting2::EncodingSetting2(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : EncodingSetting(device, workers, parent, flags, true)
{
}

void EncodingSetting::initDialog()
{
    setWindowTitle(text("Video Encoding settings - %1").arg(call_->caption()));
    // Media describes frame rates as an integer range, shown in a spin box, while Media2 lists
    // them as text, shown in a combo box. The encoding interval is only read and written by the
    // Media path.
    if (media2_) {
        ui->labFramerate->hide();
        ui->spinFramerate->hide();
        ui->labEncodingInterval->hide();
        ui->spinEncodingInterval->hide();
    } else {
        ui->labFramerate2->hide();
        ui->cmbFramerate->hide();
    }
    // Comes last, so the rows of the other service are already hidden when the read starts or is
    // settled at once for want of a current profile.
    startRead();
}

void EncodingSetting::startRead()
{
    // Held by both callbacks, so the results outlive this function. The worker writes only into
    // this record and does not capture the dialog; the members are set later, in fill.
    auto read = std::make_shared<Read>();
    EncoderDialog::startRead(
        [read](ONVIF_DEVICE* dev, const CurrentProfileTokens& tokens, bool media2) {
            if (media2) {
                return EncoderRead::readMedia2<tr2_GetVideoEncoderConfigurationOptions_RES,
                    tr2_GetVideoEncoderConfigurations_RES>(dev, tokens.profile, media2VideoEncoderToken(tokens),
                    onvif_tr2_GetVideoEncoderConfigurationOptions, onvif_free_VideoEncoder2ConfigurationOptions,
                    [&read](const auto& node) {
                        // The entry is copied out during the walk because readMedia2 frees the
                        // list right after it.
                        read->options2.push_back(node.VideoEncoder2ConfigurationOptions);
                    },
                    onvif_tr2_GetVideoEncoderConfigurations, onvif_free_VideoEncoder2Configurations,
                    [&read](const auto& node) {
                        // Called for the first returned configuration only. The request names the
                        // encoder token when one is known, which narrows the reply to that
                        // encoder.
                        read->config2 = node.VideoEncoder2Configuration;
                    });
            }
            trt_GetVideoEncoderConfigurationOptions_REQ req {};
            EncoderRead::nameProfileAndEncoder(req, tokens.profile, tokens.videoEncoder);
            if (!onvif_trt_GetVideoEncoderConfigurationOptions(dev, &req, &read->options))
                return EncoderRead::Options;
            // The lambda returns a pointer into the profile, which readProfileEncoder copies
            // before it frees the profile. Null means that the profile has no video encoder and
            // becomes NoConfiguration.
            return EncoderRead::readProfileEncoder(dev, tokens.profile, read->config, [](const ONVIF_PROFILE& profile) {
                return profile.VideoEncoderConfiguration != nullptr
                    ? &profile.VideoEncoderConfiguration->VideoEncoderConfiguration
                    : nullptr;
            });
        },
        [this, read] { fill(*read); });
}

// Runs only after a read without a failed step, back on the dialog's side. The members are set
// first because the fill functions and the slot they call read them, not the Read record.
void EncodingSetting::fill(const Read& read)
{
    if (media2_) {
        options2_ = read.options2;
        config2_ = read.config2;
        fillMedia2();
    } else {
        options_ = read.options;
        config_ = read.config;
        fillMedia();
    }
}

// ---- Media ----

void EncodingSetting::addEncoderOption(const QVariant& encoding, const QString& name, int width, int height)
{
    ui->cmbEncoder->addItem(QStringLiteral("%1 %2 x %3").arg(name).arg(width).arg(height));
    const int index = ui->cmbEncoder->count() - 1;
    ui->cmbEncoder->setItemData(index, encoding, kEncodingRole);
    ui->cmbEncoder->setItemData(index, width, kWidthRole);
    ui->cmbEncoder->setItemData(index, height, kHeightRole);
}

void EncodingSetting::fillMedia()
{
    // The first item added to an empty combo box becomes current and signals. Unblocked, that
    // would run the slot before the camera's own setting is selected.
    const QSignalBlocker quiet(ui->cmbEncoder); // filling runs the slot once, below
    const onvif_VideoEncoderConfigurationOptions& o = options_.Options;
    auto addAll = [this](int encoding, const onvif_VideoResolution (&sizes)[32]) {
        const QString name = QString::fromLatin1(onvif_VideoEncodingToString(encoding));
        for (const onvif_VideoResolution& r : sizes)
            if (sizeOk(r))
                addEncoderOption(encoding, name, r.Width, r.Height);
    };
    // The order of these three blocks is the order of the items in the list. An encoding whose
    // flag is unset adds nothing, whatever its resolution array holds.
    if (o.H264Flag)
        addAll(VideoEncoding_H264, o.H264.ResolutionsAvailable);
    if (o.JPEGFlag)
        addAll(VideoEncoding_JPEG, o.JPEG.ResolutionsAvailable);
    if (o.MPEG4Flag)
        addAll(VideoEncoding_MPEG4, o.MPEG4.ResolutionsAvailable);
    // Holds a value here: a Media read without a configuration is a failed step, and fill does not
    // run after one.
    const onvif_VideoEncoderConfiguration& c = *config_;
    const auto [qualityMin, qualityMax] = orderedRange(o.QualityRange.Min, o.QualityRange.Max);
    ui->spinQuality->setRange(qualityMin, qualityMax);
    ui->spinQuality->setValue(c.Quality);
    // The bitrate range is derived from the configured limit alone; no option takes part. It does
    // not depend on the encoding, so the slot leaves it as it is over Media.
    const auto [bitrateMin, bitrateMax] = mediaBitrateRange(c.RateControl.BitrateLimit);
    ui->spinBitrate->setRange(bitrateMin, bitrateMax);
    setEncoderCurrentIndex();
    // Called by hand because signals are blocked, and before the values below because a spin box
    // clamps to its range. With a range of 1 to 25 set first, a configured 30 shows as 25; with
    // the order reversed, the value would meet the range left by the form.
    slotEncoderChanged(ui->cmbEncoder->currentIndex());
    ui->spinFramerate->setValue(c.RateControl.FrameRateLimit);
    ui->spinEncodingInterval->setValue(c.RateControl.EncodingInterval);
    ui->spinBitrate->setValue(c.RateControl.BitrateLimit);
    // For JPEG this takes the H264 value, which has no effect on the request: the row is hidden
    // and buildMediaRequest writes a GOV length only for MPEG4 and H264.
    ui->spinGovLength->setValue(c.Encoding == VideoEncoding_MPEG4 ? c.MPEG4.GovLength : c.H264.GovLength);
    qualityShown_ = ui->spinQuality->value();
}

void EncodingSetting::setEncoderCurrentIndex()
{
    QString encoding;
    int width = 0;
    int height = 0;
    QString name;
    if (media2_) {
        if (!config2_)
            return;
        encoding = textField(config2_->Encoding);
        name = encoding;
        width = config2_->Resolution.Width;
        height = config2_->Resolution.Height;
    } else {
        if (!config_)
            return;
        // As decimal text, so that one comparison below serves both services: an int item turned
        // into a string gives the same digits.
        encoding = QString::number(int(config_->Encoding));
        // Only values from JPEG to H264 are looked up by number. For others the label uses the
        // text held in the configuration.
        name = config_->Encoding >= VideoEncoding_JPEG && config_->Encoding <= VideoEncoding_H264
            ? QString::fromLatin1(onvif_VideoEncodingToString(config_->Encoding))
            : textField(config_->EncodingText);
        width = config_->Resolution.Width;
        height = config_->Resolution.Height;
    }
    // Encoding, width and height must all match, so H264 1280 x 720 does not select JPEG 1280 x
    // 720. Without a match an item is added, except when the encoding has no name or nothing is
    // offered. An empty list stays empty, its index is -1 and the build functions then return
    // false.
    for (int i = 0; i < ui->cmbEncoder->count(); i++) {
        if (ui->cmbEncoder->itemData(i, kEncodingRole).toString() == encoding
            && ui->cmbEncoder->itemData(i, kWidthRole).toInt() == width
            && ui->cmbEncoder->itemData(i, kHeightRole).toInt() == height) {
            ui->cmbEncoder->setCurrentIndex(i);
            return;
        }
    }
    // The camera's own setting is not among the offered ones: keep it as an item,
    // so that Apply without a change writes back what the camera has.
    if (name.isEmpty() || ui->cmbEncoder->count() == 0)
        return;
    // Each service stores the encoding in the type its offered items use: text for options2For,
    // the enumeration for the switch in slotEncoderChanged.
    if (media2_)
        addEncoderOption(encoding, name, width, height);
    else
        addEncoderOption(int(config_->Encoding), name, width, height);
    ui->cmbEncoder->setCurrentIndex(ui->cmbEncoder->count() - 1);
}

void EncodingSetting::showEncoderExtra(bool show)
{
    ui->labGovLength->setVisible(show);
    ui->spinGovLength->setVisible(show);
    ui->labEncoderProfile->setVisible(show);
    ui->cmbEncoderProfile->setVisible(show);
}

// Refills the profile list from the options. The slot calls it on each change of item, so a mere
// change of resolution comes through here too.
void EncodingSetting::setEncoderProfile(int encoding)
{
    const onvif_VideoEncoderConfigurationOptions& o = options_.Options;
    // A list refilled for the same encoding keeps the profile shown (the
    // operator's choice); a new encoding starts at the camera's own.
    const QVariant shown = profileListEncoding_ == encoding ? ui->cmbEncoderProfile->currentData() : QVariant();
    profileListEncoding_ = encoding;
    ui->cmbEncoderProfile->clear();
    // No item carries -1, so findData finds nothing when the camera is configured for another
    // encoding.
    int configured = -1;
    if (encoding == VideoEncoding_MPEG4) {
        // The item data are the numbers that buildMediaRequest casts back to the profile
        // enumeration, so they must agree with its values. The H264 numbers below follow the same
        // rule.
        if (o.MPEG4.Mpeg4Profile_SP)
            ui->cmbEncoderProfile->addItem(QStringLiteral("SP"), 0);
        if (o.MPEG4.Mpeg4Profile_ASP)
            ui->cmbEncoderProfile->addItem(QStringLiteral("ASP"), 1);
        if (config_ && config_->Encoding == VideoEncoding_MPEG4)
            configured = int(config_->MPEG4.Mpeg4Profile);
    } else if (encoding == VideoEncoding_H264) {
        if (o.H264.H264Profile_Baseline)
            ui->cmbEncoderProfile->addItem(QStringLiteral("Baseline"), 0);
        if (o.H264.H264Profile_Main)
            ui->cmbEncoderProfile->addItem(QStringLiteral("Main"), 1);
        if (o.H264.H264Profile_Extended)
            ui->cmbEncoderProfile->addItem(QStringLiteral("Extended"), 2);
        if (o.H264.H264Profile_High)
            ui->cmbEncoderProfile->addItem(QStringLiteral("High"), 3);
        if (config_ && config_->Encoding == VideoEncoding_H264)
            configured = int(config_->H264.H264Profile);
    }
    int found = ui->cmbEncoderProfile->findData(configured);
    // Valid only when the list was already filled for this encoding; the profile shown then takes
    // precedence over the configured one. With High (3) shown and 0, 1 and 3 offered, a change of
    // size keeps High.
    if (shown.isValid()) {
        // The profile numbers rise with the profile, so the nearest number is the nearest profile.
        std::vector<double> offered;
        for (int i = 0; i < ui->cmbEncoderProfile->count(); i++)
            offered.push_back(ui->cmbEncoderProfile->itemData(i).toInt());
        found = nearestOptionIndex(offered, shown.toInt());
    }
    if (found >= 0)
        ui->cmbEncoderProfile->setCurrentIndex(found);
}

// Adapts ranges and lists to the chosen item without touching the held configuration. Narrowing a
// range may change the value shown, since spin boxes clamp, and Apply sends what is shown.
void EncodingSetting::slotEncoderChanged(int index)
{
    if (media2_) {
        const onvif_VideoEncoder2ConfigurationOptions* o =
            options2For(ui->cmbEncoder->itemData(index, kEncodingRole).toString());
        // An item kept from the camera's configuration may name an encoding without options. The
        // controls then stay as they were.
        if (o == nullptr)
            return;
        setFramerateOptions(o);
        // The configured limit enters the range along with the offered bounds. Without a
        // configuration, the value shown takes its place.
        const int bitrateRead = config2_ ? config2_->RateControl.BitrateLimit : ui->spinBitrate->value();
        const auto [bitrateMin, bitrateMax] = media2BitrateRange(o->BitrateRange.Min, o->BitrateRange.Max, bitrateRead);
        ui->spinBitrate->setRange(bitrateMin, bitrateMax);
        const auto [qualityMin, qualityMax] = orderedRange(cameraInt(o->QualityRange.Min), cameraInt(o->QualityRange.Max));
        ui->spinQuality->setRange(qualityMin, qualityMax);
        setGovLengthOptions(o);
        setProfileOptions(o);
        return;
    }
    const onvif_VideoEncoderConfigurationOptions& o = options_.Options;
    const int encoding = ui->cmbEncoder->itemData(index, kEncodingRole).toInt();
    // A spin box given a maximum below its minimum allows the minimum alone: 30 to 1 would permit
    // only 30. The bounds therefore pass through orderedRange first.
    auto ranges = [this](const onvif_IntRange& fps, const onvif_IntRange& interval) {
        const auto [fpsMin, fpsMax] = orderedRange(fps.Min, fps.Max);
        ui->spinFramerate->setRange(fpsMin, fpsMax);
        const auto [intervalMin, intervalMax] = orderedRange(interval.Min, interval.Max);
        ui->spinEncodingInterval->setRange(intervalMin, intervalMax);
    };
    auto gov = [this](const onvif_IntRange& range) {
        const auto [govMin, govMax] = orderedRange(range.Min, range.Max);
        ui->spinGovLength->setRange(govMin, govMax);
    };
    switch (encoding) {
    // JPEG has neither GOV length nor profile here, so both rows are hidden. The profile list
    // keeps its items, which lets a return to the former encoding restore the choice.
    case VideoEncoding_JPEG:
        ranges(o.JPEG.FrameRateRange, o.JPEG.EncodingIntervalRange);
        showEncoderExtra(false);
        break;
    case VideoEncoding_MPEG4:
        ranges(o.MPEG4.FrameRateRange, o.MPEG4.EncodingIntervalRange);
        gov(o.MPEG4.GovLengthRange);
        setEncoderProfile(VideoEncoding_MPEG4);
        showEncoderExtra(true);
        break;
    case VideoEncoding_H264:
        ranges(o.H264.FrameRateRange, o.H264.EncodingIntervalRange);
        gov(o.H264.GovLengthRange);
        setEncoderProfile(VideoEncoding_H264);
        showEncoderExtra(true);
        break;
    default:
        break;
    }
}

bool EncodingSetting::buildMediaRequest(onvif_VideoEncoderConfiguration& c) const
{
    // False means that there is no configuration to start from or no item selected; slotApply
    // treats both as nothing to send.
    if (!config_ || ui->cmbEncoder->currentIndex() < 0)
        return false;
    // Starting from the held configuration sends back unchanged all that the form does not show,
    // the token included, and lets slotApply find a change by comparing the two records.
    c = *config_;
    const int index = ui->cmbEncoder->currentIndex();
    c.Encoding = onvif_VideoEncoding(ui->cmbEncoder->itemData(index, kEncodingRole).toInt());
    c.Resolution.Width = ui->cmbEncoder->itemData(index, kWidthRole).toInt();
    c.Resolution.Height = ui->cmbEncoder->itemData(index, kHeightRole).toInt();
    c.RateControl.FrameRateLimit = ui->spinFramerate->value();
    c.RateControl.EncodingInterval = ui->spinEncodingInterval->value();
    c.RateControl.BitrateLimit = ui->spinBitrate->value();
    c.Quality = ui->spinQuality->value();
    // Invalid when the camera offers no profile for the encoding; the configured profile is then
    // kept. Only the branch of the chosen encoding is written, so JPEG leaves the MPEG4 and H264
    // parts alone.
    const QVariant profile = ui->cmbEncoderProfile->currentData();
    if (c.Encoding == VideoEncoding_MPEG4) {
        c.MPEG4.GovLength = ui->spinGovLength->value();
        if (profile.isValid())
            c.MPEG4.Mpeg4Profile = onvif_Mpeg4Profile(profile.toInt());
    } else if (c.Encoding == VideoEncoding_H264) {
        c.H264.GovLength = ui->spinGovLength->value();
        if (profile.isValid())
            c.H264.H264Profile = onvif_H264Profile(profile.toInt());
    }
    return true;
}

// ---- Media2 ----

const onvif_VideoEncoder2ConfigurationOptions* EncodingSetting::options2For(const QString& encoding) const
{
    // The first entry with this encoding wins. The pointer leads into options2_ and is valid only
    // until that list is filled again.
    for (const onvif_VideoEncoder2ConfigurationOptions& o : options2_)
        if (textField(o.Encoding) == encoding)
            return &o;
    return nullptr;
}

void EncodingSetting::fillMedia2()
{
    const QSignalBlocker quiet(ui->cmbEncoder); // filling runs the slot once, below
    for (const onvif_VideoEncoder2ConfigurationOptions& o : options2_) {
        const QString name = textField(o.Encoding);
        for (const onvif_VideoResolution& r : o.ResolutionsAvailable) {
            if (sizeOk(r))
                addEncoderOption(name, name, r.Width, r.Height);
        }
    }
    setEncoderCurrentIndex();
    // Fills the frame rate and profile lists and sets the ranges, all of which setEncoderParams
    // needs in place before it can select the camera's values.
    slotEncoderChanged(ui->cmbEncoder->currentIndex());
    setEncoderParams();
}

void EncodingSetting::setFramerateOptions(const onvif_VideoEncoder2ConfigurationOptions* o)
{
    // Hiding the row also decides the request: buildMedia2Request leaves the configured frame rate
    // alone while this combo box is hidden.
    const bool present = o->FrameRatesSupportedFlag;
    ui->labFramerate2->setVisible(present);
    ui->cmbFramerate->setVisible(present);
    if (!present)
        return;
    // The rate shown stays when the new list offers it, else the nearest offered.
    const QString shown = ui->cmbFramerate->currentText();
    ui->cmbFramerate->clear();
    // Empty parts (two blanks in a row) are no rate.
    const QStringList rates = optionParts(textField(o->FrameRatesSupported));
    ui->cmbFramerate->addItems(rates);
    const int kept = keptFrameRateIndex(rates, shown);
    if (kept >= 0)
        ui->cmbFramerate->setCurrentIndex(kept);
}

void EncodingSetting::setGovLengthOptions(const onvif_VideoEncoder2ConfigurationOptions* o)
{
    const bool present = o->GovLengthRangeFlag;
    ui->labGovLength->setVisible(present);
    ui->spinGovLength->setVisible(present);
    if (!present)
        return;
    const QStringList parts = optionParts(textField(o->GovLengthRange));
    // The range arrives as text with the minimum first: "1 150" gives 1 to 150. With fewer than
    // two parts the previous range stays.
    if (parts.size() >= 2) {
        const auto [govMin, govMax] = orderedRange(parts[0].toInt(), parts[1].toInt());
        ui->spinGovLength->setRange(govMin, govMax);
    }
}

void EncodingSetting::setProfileOptions(const onvif_VideoEncoder2ConfigurationOptions* o)
{
    const bool present = o->ProfilesSupportedFlag;
    ui->labEncoderProfile->setVisible(present);
    ui->cmbEncoderProfile->setVisible(present);
    if (!present)
        return;
    // The profile shown stays when offered, else the nearest offered one.
    const QString shown = ui->cmbEncoderProfile->currentText();
    ui->cmbEncoderProfile->clear();
    const QStringList profiles = optionParts(textField(o->ProfilesSupported));
    ui->cmbEncoderProfile->addItems(profiles);
    const int kept = keptProfileIndex(profiles, shown);
    if (kept >= 0)
        ui->cmbEncoderProfile->setCurrentIndex(kept);
}

void EncodingSetting::setEncoderParams()
{
    if (!config2_)
        return;
    const onvif_VideoEncoder2Configuration& c = *config2_;
    // Without offered rates no item is added for the configured one. The list stays without a
    // selection and the request keeps the camera's limit.
    if (c.RateControlFlag && ui->cmbFramerate->count() > 0) {
        int found = -1;
        // Compared as numbers, not as text, so an item "25.0" matches a limit of 25. The loop
        // stops at the first match.
        for (int i = 0; i < ui->cmbFramerate->count() && found < 0; i++)
            if (ui->cmbFramerate->itemText(i).toFloat() == c.RateControl.FrameRateLimit)
                found = i;
        if (found < 0) {
            // The configured rate is not listed: keep it as an item of its own.
            ui->cmbFramerate->addItem(frameRateText(c.RateControl.FrameRateLimit));
            found = ui->cmbFramerate->count() - 1;
        }
        ui->cmbFramerate->setCurrentIndex(found);
    }
    ui->spinBitrate->setValue(c.RateControl.BitrateLimit);
    ui->spinQuality->setValue(cameraInt(c.Quality));
    // Read back after the spin box has clamped the value. If the camera holds 12 and the maximum
    // is 10, this is 10, and since 12 differs from it buildMedia2Request sends 10. A camera value
    // that fits is left as it is, fraction included, until the operator changes it.
    qualityShown_ = ui->spinQuality->value();
    if (c.GovLengthFlag)
        ui->spinGovLength->setValue(c.GovLength);
    if (c.ProfileFlag) {
        // The match is exact and case-sensitive. A configured profile that is not offered leaves
        // the selection made by setProfileOptions.
        const int found = ui->cmbEncoderProfile->findText(textField(c.Profile), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0)
            ui->cmbEncoderProfile->setCurrentIndex(found);
    }
}

bool EncodingSetting::buildMedia2Request(onvif_VideoEncoder2Configuration& c) const
{
    if (!config2_ || ui->cmbEncoder->currentIndex() < 0)
        return false;
    c = *config2_;
    const int index = ui->cmbEncoder->currentIndex();
    // Cleared first so that no tail of a longer former name remains behind the new one; slotApply
    // compares the whole array, not just the text up to its end.
    memset(c.Encoding, 0, sizeof(c.Encoding));
    copyTextField(c.Encoding, ui->cmbEncoder->itemData(index, kEncodingRole).toString());
    c.Resolution.Width = ui->cmbEncoder->itemData(index, kWidthRole).toInt();
    c.Resolution.Height = ui->cmbEncoder->itemData(index, kHeightRole).toInt();
    c.RateControl.BitrateLimit = ui->spinBitrate->value();
    // An untouched quality keeps the camera's (4.5 stays 4.5).
    if (ui->spinQuality->value() != qualityShown_ || cameraInt(c.Quality) != qualityShown_)
        c.Quality = float(ui->spinQuality->value());
    // isHidden tells whether the row itself was hidden. isVisible would also be false while the
    // dialog is not on screen, and the rate would then be dropped.
    if (!ui->cmbFramerate->isHidden() && ui->cmbFramerate->currentIndex() >= 0)
        c.RateControl.FrameRateLimit = ui->cmbFramerate->currentText().toFloat();
    // A shown row always sends its GOV length and sets the flag, even if the camera's
    // configuration came without one.
    if (!ui->spinGovLength->isHidden()) {
        c.GovLengthFlag = 1;
        c.GovLength = ui->spinGovLength->value();
    }
    // A hidden profile row keeps the camera's Profile and its flag.
    if (!ui->cmbEncoderProfile->isHidden() && ui->cmbEncoderProfile->currentIndex() >= 0) {
        c.ProfileFlag = 1;
        memset(c.Profile, 0, sizeof(c.Profile));
        copyTextField(c.Profile, ui->cmbEncoderProfile->currentText());
    }
    return true;
}

// ---- Apply ----

void EncodingSetting::slotApply()
{
    if (call_->busy())
        return;
    // Nothing held, or nothing offered: there is nothing to send.
    auto media = std::make_shared<onvif_VideoEncoderConfiguration>();
    auto media2 = std::make_shared<onvif_VideoEncoder2Configuration>();
    memset(media.get(), 0, sizeof(*media));
    memset(media2.get(), 0, sizeof(*media2));
    if (media2_) {
        // The order matters: a false result from the build covers an empty config2_, so the
        // comparison dereferences it only when it holds a value.
        if (!buildMedia2Request(*media2) || memcmp(media2.get(), &*config2_, sizeof(*media2)) == 0)
            return tellNothingToSend();
    } else {
        if (!buildMediaRequest(*media) || memcmp(media.get(), &*config_, sizeof(*media)) == 0)
            return tellNothingToSend();
    }
    // Copied so that the worker's callback needs no access to the dialog.
    const bool isMedia2 = media2_;
    // Carries the token from the second callback to the third, which startApply runs later, once
    // the outcome has been told.
    auto token = std::make_shared<QString>();
    startApply(
        [media, media2, isMedia2](ONVIF_DEVICE* dev) {
            // Both records are captured, but only the one for the service in use is sent. The
            // shared pointers keep them alive until the last callback is gone.
            return EncoderRead::sendEncoder<trt_SetVideoEncoderConfiguration_REQ>(dev, isMedia2,
                onvif_trt_SetVideoEncoderConfiguration, *media, onvif_tr2_SetVideoEncoderConfiguration, media2.get());
        },
        [this, media, media2, isMedia2, token] {
            // What was sent becomes the new basis for comparison, so a second Apply without a
            // change finds nothing to send. A refusal does not come here, and the same values can
            // be sent again.
            if (isMedia2) {
                config2_ = *media2;
                *token = textField(media2->token);
            } else {
                config_ = *media;
                *token = textField(media->token);
            }
        },
        [this, token] { emit encoderApplied(*token); });
}
