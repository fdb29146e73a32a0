// The motion-region rule dialog: the delayed read, the drawing, and the write the
// confirm table picks.
#include "ui/config/analytics_setting.h"

#include "app/text_field.h"
#include "base/sys_log.h"
#include "ui/kit/device_call.h"
#include "app/motion_region_rule.h"
#include "ui/kit/prompt.h"
#include "ui_AnalyticsSetting.h"

#include <QImage>

#include <cmath>

namespace {

constexpr int kReadDelayMs = 200;

} // namespace

// The widgets must exist before the status label and the signals are tied to them. The timer is
// single-shot, so the delayed read is started by it at most once.
AnalyticsSetting::AnalyticsSetting(ONVIF_DEVICE_EX* device_, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : DeviceDialog(device_, workers, parent, flags), ui(new Ui_AnalyticsSetting), device(device_)
{
    ui->setupUi(this);
    setStatusLabel(ui->labStatus);
    // Titled at once: the settings are read a moment later.
    setWindowTitle(tr("Analytics settings - ") + call_->caption());
    connect(ui->btnCancel, &QPushButton::clicked, this, &AnalyticsSetting::close);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &AnalyticsSetting::slotConfirm);
    readTimer.setSingleShot(true);
    connect(&readTimer, &QTimer::timeout, this, &AnalyticsSetting::slotTimeout);
    readTimer.start(kReadDelayMs);
}

AnalyticsSetting::~AnalyticsSetting() = default;

void AnalyticsSetting::slotTimeout()
{
    initDialog();
}

// Fills the dialog in two steps: the picture size and snapshot come from the stored record at
// once, the rule from a camera read that ends later. Each early return sets readDone_, so whoever
// waits for the read does not wait for one that was never started.
void AnalyticsSetting::initDialog()
{
    ONVIF_DEVICE_EX* stored = call_->record();
    ONVIF_PROFILE* profile = stored != nullptr ? stored->onvif_device.curProfile : nullptr;
    if (profile == nullptr) {
        log_ios_print(LL_ERROR, "%s, curProfile is NULL\r\n", "initDialog");
        readDone_ = true;
        return;
    }
    profileToken = QByteArray(profile->token);
    // The profile's own source configuration comes first; the device-wide list is the fallback,
    // and only its first entry is used.
    const _VideoSourceConfigurationList* vsc = profile->VideoSourceConfiguration != nullptr
        ? profile->VideoSourceConfiguration
        : stored->onvif_device.VideoSourceConfigurations;
    if (vsc == nullptr) {
        log_ios_print(LL_ERROR, "%s, video source config is NULL\r\n", "initDialog");
        readDone_ = true;
        return;
    }
    haveSourceConfig = true;
    bounds = QSize(vsc->VideoSourceConfiguration.Bounds.width, vsc->VideoSourceConfiguration.Bounds.height);
    if (stored->snapshot_data != nullptr && stored->snapshot_len >= 1) {
        // Decoding makes a picture of its own, so the widget does not depend on the stored
        // snapshot bytes. Data that does not decode as JPEG leaves the widget as it was.
        const QImage picture = QImage::fromData(
            reinterpret_cast<const uchar*>(stored->snapshot_data), stored->snapshot_len, "JPEG");
        if (!picture.isNull())
            ui->widgetRegion->setImage(picture);
    }
    // Shared by both callbacks: the first fills it, the second reads it, and it lives as long as
    // either is kept. The token is copied for the same reason, so the read touches no member of
    // the dialog.
    auto read = std::make_shared<MotionRuleRead>();
    const QByteArray token = profileToken;
    const bool started = call_->start(DeviceCall::Read,
        [read, token](ONVIF_DEVICE_EX& working) {
            *read = motionRuleRead(&working.onvif_device, token);
            return read->ruleFound;
        },
        [this, read](bool, ONVIF_DEVICE_EX&) {
            readDone_ = true;
            motionRuleFound = read->ruleFound;
            configPresent = read->configPresent;
            if (motionRuleFound) {
                ui->chkEnable->setChecked(true);
                ui->spinSensitivity->setValue(read->region.sensitivity);
                // Without a picture size there is nothing to place the region on.
                if (bounds.width() > 0 && bounds.height() > 0) {
                    // The widget works in fractions of the picture: with bounds of 1920x1080 the
                    // point (960, 540) becomes (0.5, 0.5). slotConfirm multiplies by the same
                    // bounds to get back.
                    QPolygonF normalised;
                    for (const QPoint& p : read->region.points)
                        normalised << QPointF(double(p.x()) / bounds.width(), double(p.y()) / bounds.height());
                    ui->widgetRegion->setPolygon(normalised);
                }
            }
            // An OK pressed during the read is replayed here, now that the rule flags it depends
            // on are known. The flag is cleared first, so one wait leads to one replay.
            if (confirmPending) {
                confirmPending = false;
                slotConfirm();
            }
        });
    if (!started)
        readDone_ = true;
}

void AnalyticsSetting::failed(const QString& text)
{
    PromptRequest request;
    request.title = tr("Tips");
    request.text = text;
    Prompt::message(nullptr, request);
}

void AnalyticsSetting::slotConfirm()
{
    // OK before the read: the read runs first, then the confirm goes on from it.
    if (readTimer.isActive()) {
        // Stopping the timer keeps slotTimeout from starting the same read a second time.
        readTimer.stop();
        initDialog();
    }
    if (call_->busy()) {
        // Only a running read is worth waiting for; a click during a write is dropped, so the same
        // change is not queued twice.
        if (call_->runningKind() == DeviceCall::Read)
            confirmPending = true;
        return;
    }
    const bool enable = ui->chkEnable->isChecked();
    // Switched off and no rule found: there is nothing to delete, so the dialog closes without
    // calling the camera.
    if (!enable && !motionRuleFound) {
        accept();
        return;
    }
    if (profileToken.isEmpty() || !haveSourceConfig) {
        failed(tr("Analytics setting failed!!!"));
        return;
    }
    Action action = Action::Delete;
    QByteArray text;
    if (enable) {
        if (bounds.width() <= 0 || bounds.height() <= 0) {
            failed(tr("The camera reports no picture size for this profile."));
            return;
        }
        // Fractions go back to whole pixels by cutting towards zero: 0.3333 of a width of 1920 is
        // 639.936 and is sent as 639.
        QVector<QPoint> points;
        for (const QPointF& p : ui->widgetRegion->getPolygon())
            points << QPoint(int(std::trunc(p.x() * bounds.width())), int(std::trunc(p.y() * bounds.height())));
        text = motionRegionText(ui->spinSensitivity->value(), points);
        if (text.isEmpty()) {
            failed(tr("The motion region has too many points for the camera."));
            return;
        }
        // A rule that was found is modified. Without one, an existing analytics configuration gets
        // a new rule, and a profile with no configuration has one attached first. Both flags come
        // from the read, which is why OK must not overtake it.
        action = motionRuleFound ? Action::Modify : (configPresent ? Action::Create : Action::Attach);
    }
    const QByteArray token = profileToken;
    ui->btnConfirm->setEnabled(false);
    // Action, token and text are captured by value, so the write uses what was on the form at the
    // click, whatever is edited meanwhile.
    call_->start(DeviceCall::Write,
        [action, token, text](ONVIF_DEVICE_EX& working) {
            ONVIF_DEVICE* camera = &working.onvif_device;
            switch (action) {
            case Action::Delete: return motionRuleDelete(camera, token);
            case Action::Modify: return motionRuleModify(camera, token, text);
            case Action::Create: return motionRuleCreate(camera, token, text);
            case Action::Attach: return motionRuleAttachAndWrite(camera, token, text);
            case Action::None: break;
            }
            // Reached for Action::None only, which slotConfirm does not pass: it starts from
            // Delete and changes to one of the three writing actions. It would count as a failed
            // write.
            return false;
        },
        [this](bool ok, ONVIF_DEVICE_EX&) {
            ui->btnConfirm->setEnabled(true);
            if (ok)
                accept();
            else
                failed(tr("Analytics setting failed!!!"));
        });
}
