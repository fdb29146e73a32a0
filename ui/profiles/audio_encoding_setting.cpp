// The audio encoder dialogs: options and configuration read on a worker, the
// three lists, and Apply.
#include "ui/profiles/audio_encoding_setting.h"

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
#include "ui/profiles/encoder_read.h"
#include "ui_AudioEncodingSetting.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>
#include <cstring>

namespace {

// Shows and changes the audio encoder of the current profile: encoding, bitrate and sample rate.
// Construction starts a worker read that gathers the camera's offers and the held configuration in
// a shared Read, and fill() then copies them into the members and builds the lists. Picking an
// encoding rebuilds the two value lists from the offer that matches it. slotApply() lays the three
// choices over a copy of the held configuration, sends the copy when it differs, and stores it as
// the held one afterwards. media2_ decides whether config_ or config2_ counts and whether
// encodings are matched by number or by name.
constexpr int kEncodingRole = Qt::UserRole + 1; // 257

// Nothing reads this table at run time; it lets Qt's lupdate find strings whose context is chosen
// at run time. An entry has to match the string used in the code character for character, or the
// lookup falls back to the untranslated text.
[[maybe_unused]] const char* const kMessages[] = {
    QT_TRANSLATE_NOOP("AudioEncodingSetting", "Audio Encoding settings - %1"),
    QT_TRANSLATE_NOOP("AudioEncodingSetting", "Warning"),
    QT_TRANSLATE_NOOP("AudioEncodingSetting", "Get audio encoder configuration options failed. reason : %1"),
    QT_TRANSLATE_NOOP("AudioEncodingSetting", "Get profile failed! reason : %1"),
    QT_TRANSLATE_NOOP("AudioEncodingSetting", "Get audio encoder configuration failed"),
    QT_TRANSLATE_NOOP("AudioEncodingSetting", "Audio Encoding setting"),
    QT_TRANSLATE_NOOP("AudioEncodingSetting", "Set audio encoder configuration failed! reason : %1"),
    QT_TRANSLATE_NOOP("AudioEncodingSetting2", "Audio Encoding settings - %1"),
    QT_TRANSLATE_NOOP("AudioEncodingSetting2", "Warning"),
    QT_TRANSLATE_NOOP("AudioEncodingSetting2", "Get audio encoder configuration options failed! reason : %1"),
    QT_TRANSLATE_NOOP("AudioEncodingSetting2", "Get audio encoder configuration failed! reason : %1"),
    QT_TRANSLATE_NOOP("AudioEncodingSetting2", "Audio Encoding setting"),
    QT_TRANSLATE_NOOP("AudioEncodingSetting2", "Set audio encoder configuration failed! reason : %1"),
};

// Copies the list in its own order, at most ten entries whatever sizeItems says: a reported 12
// gives 10 values, 0 gives an empty list.
QList<int> values(const onvif_IntList& list)
{
    QList<int> out;
    const uint32_t n = std::min<uint32_t>(list.sizeItems, 10);
    for (uint32_t i = 0; i < n; i++)
        out.append(list.Items[i]);
    return out;
}

// Makes value current in box; a value the list lacks becomes an item of its own.
void selectValue(QComboBox* box, int value)
{
    int found = box->findData(value);
    // A box without items is left empty, so an encoder that offers no values does not get a list
    // made of the held value alone.
    if (found < 0 && box->count() > 0) {
        // Not offered: keep the camera's value, so an untouched Apply changes nothing.
        box->addItem(QStringLiteral("%1").arg(value), value);
        // addItem() appends, so the new item is the last one: with 8 and 16 offered and 44 held,
        // 44 lands at index 2.
        found = box->count() - 1;
    }
    if (found >= 0)
        box->setCurrentIndex(found);
}

// The message templates for EncoderDialog, in the member order of its Texts. Just the first
// depends on the service, by the punctuation before "reason", which is part of the translation
// key.
EncoderDialog::Texts texts(bool media2)
{
    return {media2 ? "Get audio encoder configuration options failed! reason : %1"
                   : "Get audio encoder configuration options failed. reason : %1",
        "Get audio encoder configuration failed! reason : %1", "Get audio encoder configuration failed",
        "Audio Encoding setting", "Set audio encoder configuration failed! reason : %1"};
}

} // namespace

// Filled on the worker and read by the completion; both closures share ownership, so it lives as
// long as either of them. The Media branch fills config and the Media2 branch config2; an empty
// optional means that no configuration was obtained.
struct AudioEncodingSetting::Read {
    std::vector<Offer> offers;
    std::optional<onvif_AudioEncoderConfiguration> config;
    std::optional<onvif_AudioEncoder2Configuration> config2;
};

AudioEncodingSetting::AudioEncodingSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : AudioEncodingSetting(device, workers, parent, flags, false)
{
}

// The base gets the class name as text for the translations, so it has to equal the context used
// in kMessages. The form is set up in the initializer list, before initDialog() starts the read
// whose completion fills it.
AudioEncodingSetting::AudioEncodingSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags, bool media2)
    : EncoderDialog(device, workers, parent, flags, media2 ? "AudioEncodingSetting2" : "AudioEncodingSetting", media2,
          texts(media2)),
      ui(setUpForm<Ui_AudioEncodingSetting>())
{
    initDialog();
}

// Defined here because the header just forward-declares Ui_AudioEncodingSetting, and unique_ptr
// needs the complete type to delete it.
AudioEncodingSetting::~AudioEncodingSetting() = default;

AudioEncodingSetting2::AudioEncodingSetting2(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : AudioEncodingSetting(device, workers, parent, flags, true)
{
}

void AudioEncodingSetting::initDialog()
{
    setWindowTitle(text("Audio Encoding settings - %1").arg(call_->caption()));
    startRead();
}

// Hands the base class two functions: the worker part, which writes to the shared Read and touches
// no widget, and the completion, which passes that Read to fill().
void AudioEncodingSetting::startRead()
{
    auto read = std::make_shared<Read>();
    EncoderDialog::startRead(
        [read](ONVIF_DEVICE* dev, const CurrentProfileTokens& tokens, bool media2) {
            if (media2) {
                // The callbacks copy what they need out of each node into Qt and standard types,
                // so nothing in read points into the reply lists, whose free functions are handed
                // over as well.
                return EncoderRead::readMedia2<tr2_GetAudioEncoderConfigurationOptions_RES,
                    tr2_GetAudioEncoderConfigurations_RES>(dev, tokens.profile, media2AudioEncoderToken(tokens),
                    onvif_tr2_GetAudioEncoderConfigurationOptions, onvif_free_AudioEncoder2ConfigurationOptions,
                    [&read](const auto& node) {
                        Offer offer;
                        offer.name = textField(node.AudioEncoder2ConfigurationOptions.Encoding);
                        offer.bitrates = values(node.AudioEncoder2ConfigurationOptions.BitrateList);
                        offer.sampleRates = values(node.AudioEncoder2ConfigurationOptions.SampleRateList);
                        read->offers.push_back(offer);
                    },
                    onvif_tr2_GetAudioEncoderConfigurations, onvif_free_AudioEncoder2Configurations,
                    [&read](const auto& node) {
                        // Each call overwrites the one before, so with several nodes the last one
                        // stays.
                        read->config2 = node.AudioEncoder2Configuration;
                    });
            }
            trt_GetAudioEncoderConfigurationOptions_REQ req {};
            EncoderRead::nameProfileAndEncoder(req, tokens.profile, tokens.audioEncoder);
            trt_GetAudioEncoderConfigurationOptions_RES options {};
            // The returned value names the step that failed. The profile is not asked for in that
            // case, and read->config stays empty.
            if (!onvif_trt_GetAudioEncoderConfigurationOptions(dev, &req, &options))
                return EncoderRead::Options;
            // Caps the walk at three elements, even if the reply reports more.
            const uint32_t n = std::min<uint32_t>(options.Options.sizeOptions, 3);
            for (uint32_t i = 0; i < n; i++) {
                const onvif_AudioEncoderConfigurationOption& o = options.Options.Options[i];
                Offer offer;
                offer.encoding = int(o.Encoding);
                offer.name = QString::fromLatin1(onvif_AudioEncodingToString(o.Encoding));
                offer.bitrates = values(o.BitrateList);
                offer.sampleRates = values(o.SampleRateList);
                read->offers.push_back(offer);
            }
            // The selector returns null for a profile without an audio encoder, so the pointer is
            // checked before the configuration inside the list node is addressed.
            return EncoderRead::readProfileEncoder(dev, tokens.profile, read->config, [](const ONVIF_PROFILE& profile) {
                return profile.AudioEncoderConfiguration != nullptr
                    ? &profile.AudioEncoderConfiguration->AudioEncoderConfiguration
                    : nullptr;
            });
        },
        [this, read] { fill(*read); });
}

void AudioEncodingSetting::fill(const Read& read)
{
    offers_ = read.offers;
    config_ = read.config;
    config2_ = read.config2;
    {
        // Adding the first item and choosing the held one both change the current index. With
        // signals blocked neither is announced, and the value lists are built once, by the direct
        // call below.
        const QSignalBlocker quiet(ui->cmbEncoder);
        for (const Offer& offer : offers_) {
            ui->cmbEncoder->addItem(offer.name);
            // The variant's type differs by service, a string for Media2 and an int for Media.
            // setEncoderCurrentIndex() has to compare with the same type.
            ui->cmbEncoder->setItemData(ui->cmbEncoder->count() - 1,
                media2_ ? QVariant(offer.name) : QVariant(offer.encoding), kEncodingRole);
        }
        setEncoderCurrentIndex();
    }
    // Has to come before the held values are selected, because it clears both value lists.
    slotEncoderChanged(ui->cmbEncoder->currentIndex());
    if (media2_ && config2_) {
        selectValue(ui->cmbSamplerate, config2_->SampleRate);
        selectValue(ui->cmbBitrate, config2_->Bitrate);
    } else if (!media2_ && config_) {
        selectValue(ui->cmbSamplerate, config_->SampleRate);
        selectValue(ui->cmbBitrate, config_->Bitrate);
    }
}

// Moves the selection to the held encoding. Without a configuration, or when that encoding is not
// offered, the current item stays as it is.
void AudioEncodingSetting::setEncoderCurrentIndex()
{
    QVariant wanted;
    if (media2_ && config2_)
        wanted = textField(config2_->Encoding);
    else if (!media2_ && config_)
        wanted = int(config_->Encoding);
    if (!wanted.isValid())
        return;
    for (int i = 0; i < ui->cmbEncoder->count(); i++) {
        if (ui->cmbEncoder->itemData(i, kEncodingRole) == wanted) {
            ui->cmbEncoder->setCurrentIndex(i);
            return;
        }
    }
}

// Returns a pointer into offers_, valid until fill() replaces them, or null for an index without
// an item, such as -1. Matching goes by encoding and not by index, so two items of one encoding
// both lead to the first one's values.
const AudioEncodingSetting::Offer* AudioEncodingSetting::offerFor(int index) const
{
    const QVariant wanted = ui->cmbEncoder->itemData(index, kEncodingRole);
    if (!wanted.isValid())
        return nullptr;
    // The first options element of that encoding.
    for (const Offer& offer : offers_)
        if (media2_ ? offer.name == wanted.toString() : offer.encoding == wanted.toInt())
            return &offer;
    return nullptr;
}

// Replaces both value lists with those of the chosen encoder. Without a matching offer the old
// lists stay.
void AudioEncodingSetting::slotEncoderChanged(int index)
{
    const Offer* offer = offerFor(index);
    if (offer == nullptr)
        return;
    ui->cmbSamplerate->clear();
    for (int value : offer->sampleRates)
        ui->cmbSamplerate->addItem(QStringLiteral("%1").arg(value), value);
    ui->cmbBitrate->clear();
    for (int value : offer->bitrates)
        ui->cmbBitrate->addItem(QStringLiteral("%1").arg(value), value);
}

void AudioEncodingSetting::slotApply()
{
    if (call_->busy())
        return;
    // Nothing held, or an empty encoder list: nothing to send.
    if ((media2_ ? !config2_.has_value() : !config_.has_value()) || ui->cmbEncoder->currentIndex() < 0)
        return tellNothingToSend();
    // The choices are taken from the widgets here, before the worker starts, so the worker needs
    // no widget.
    const QVariant encoding = ui->cmbEncoder->currentData(kEncodingRole);
    const int bitrate = ui->cmbBitrate->currentData().toInt();
    const int sampleRate = ui->cmbSamplerate->currentData().toInt();
    auto media = std::make_shared<onvif_AudioEncoderConfiguration>();
    auto media2 = std::make_shared<onvif_AudioEncoder2Configuration>();
    if (media2_) {
        *media2 = *config2_;
        // Cleared first so that no bytes of a longer old name remain behind a shorter new one; the
        // comparison below covers the whole array.
        memset(media2->Encoding, 0, sizeof(media2->Encoding));
        copyTextField(media2->Encoding, encoding.toString());
        media2->Bitrate = bitrate;
        media2->SampleRate = sampleRate;
        // The copy started out equal to the held configuration, so equal bytes mean that none of
        // the three choices changed anything.
        if (memcmp(media2.get(), &*config2_, sizeof(*media2)) == 0)
            return tellNothingToSend();
    } else {
        *media = *config_;
        media->Encoding = onvif_AudioEncoding(encoding.toInt());
        media->Bitrate = bitrate;
        media->SampleRate = sampleRate;
        if (memcmp(media.get(), &*config_, sizeof(*media)) == 0)
            return tellNothingToSend();
    }
    // A local copy, so that the worker function does not have to capture this.
    const bool isMedia2 = media2_;
    // The second function makes the sent configuration the held one, so a further Apply is
    // compared with what was sent last.
    startApply(
        [media, media2, isMedia2](ONVIF_DEVICE* dev) {
            return EncoderRead::sendEncoder<trt_SetAudioEncoderConfiguration_REQ>(dev, isMedia2,
                onvif_trt_SetAudioEncoderConfiguration, *media, onvif_tr2_SetAudioEncoderConfiguration, media2.get());
        },
        [this, media, media2, isMedia2] {
            if (isMedia2)
                config2_ = *media2;
            else
                config_ = *media;
        });
}
