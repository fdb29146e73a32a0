// Camera traffic of the device dialogs and commands on the window's workers.
#include "ui/kit/device_call.h"

#include "app/device_caption.h"
#include "app/device_data.h"
#include "app/text_field.h"
#include "app/thread_hand_off.h"
#include "base/sys_log.h"
#include "app/worker_registry.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <mutex>

// Runs a step on a worker thread against a private copy of a camera's record and brings the result
// back to the user interface thread. start() shares one Running between the call and the worker,
// so either may go first. The hand-off delivers only if running_ is still that same object;
// cancelRead and finish drop the result by resetting running_. runAndWait adds a nested event loop
// that ended() quits, and finish gives up a read at once but waits a limited time for a write.
struct DeviceCall::Running {
    int worker = 0;
    Kind kind = Read;
    Done done;
    std::shared_ptr<ONVIF_DEVICE_EX> working;
    // Guards finished and ok while the worker sets them and finish() waits.
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    bool ok = false;
};

WorkerRegistry& DeviceCall::fallbackWorkers()
{
    static WorkerRegistry workers;
    return workers;
}

QString DeviceCall::readingText()
{
    return tr("Reading the camera…");
}

QString DeviceCall::sendingText()
{
    return tr("Sending to the camera…");
}

DeviceCall::DeviceCall(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* owner, QLabel* status)
    : device_(device), owner_(owner), status_(status), workers_(&workers)
{
    memset(&copy_, 0, sizeof(copy_));
    if (device_ == nullptr)
        return;
    copy_ = device_ex_plain_copy(*device_);
    host_ = textField(device_->onvif_device.binfo.XAddr.host);
    caption_ = deviceCaption(device_).left(160);
    serial_ = device_->store_serial;
    // A negative slot marks a camera outside the store: record() then returns the caller's
    // pointer, and stored() null.
    slot_ = g_pDevData != nullptr ? g_pDevData->getDeviceIndex(device_) : -1;
}

DeviceCall::~DeviceCall()
{
    // The owner is going away (a dialog's base destroys its call after the dialog's
    // own members): nobody is told the call ended.
    blockSignals(true);
    finish();
}

ONVIF_DEVICE_EX* DeviceCall::stored() const
{
    if (g_pDevData == nullptr || slot_ < 0)
        return nullptr;
    // Found again by slot and serial on each use, since device_ may point to a record already
    // removed.
    return g_pDevData->deviceForSerial(slot_, serial_);
}

ONVIF_DEVICE_EX* DeviceCall::storedIdle() const
{
    ONVIF_DEVICE_EX* device = stored();
    return device != nullptr && device->info_thread == 0 ? device : nullptr;
}

ONVIF_DEVICE_EX* DeviceCall::record() const
{
    return slot_ < 0 ? device_ : stored();
}

DeviceCall::Kind DeviceCall::runningKind() const
{
    return running_ ? running_->kind : Read;
}

bool DeviceCall::start(Kind kind, Step step, Done done)
{
    if (running_ || device_ == nullptr)
        return false;
    auto running = std::make_shared<Running>();
    running->kind = kind;
    running->done = std::move(done);
    // A fresh copy per call: a step never sees what an earlier one left behind.
    ONVIF_DEVICE_EX* source = stored();
    // Without a stored record, the copy taken at construction serves.
    running->working = std::make_shared<ONVIF_DEVICE_EX>(source != nullptr ? device_ex_plain_copy(*source) : copy_);
    const QPointer<DeviceCall> self(this);
    running->worker = workers_->start("device call", device_, [running, step, self](MacOnvifIo::Gate&) {
        const bool ok = step(*running->working);
        {
            std::lock_guard<std::mutex> lock(running->mutex);
            running->finished = true;
            running->ok = ok;
        }
        running->ended.notify_all();
        // Posted to the application, never to the call itself, which the UI
        // thread may be destroying now; the call is looked for once there.
        handOffTo(QCoreApplication::instance(), [self, running] {
            if (self.isNull() || self->running_ != running)
                return; // cancelled or finished: the result is dropped
            // Reset before done runs, so done may start the next call. done may also destroy this
            // call, hence the second look at self.
            self->running_.reset();
            self->clearStatus();
            if (!self->owner_.isNull() && running->done)
                running->done(running->ok, *running->working);
            if (!self.isNull())
                emit self->ended();
        });
    });
    if (running->worker == 0)
        return false;
    // Set after the worker has begun, yet in time: the hand-off is posted and runs only once this
    // thread is back in its event loop.
    running_ = running;
    showStatus(kind);
    return true;
}

bool DeviceCall::runAndWait(Kind kind, Step step, Done done, const std::function<bool()>& cancelled)
{
    bool ran = false;
    Done wrapped = [&ran, done](bool ok, ONVIF_DEVICE_EX& working) {
        ran = true;
        if (done)
            done(ok, working);
    };
    if (!start(kind, std::move(step), std::move(wrapped)))
        return false;
    QPointer<DeviceCall> self(this);
    QEventLoop loop;
    connect(this, &DeviceCall::ended, &loop, &QEventLoop::quit);
    // If done started another call, running_ is set again when ended() quits the loop, and the
    // wait goes on.
    while (!self.isNull() && running_) {
        if (cancelled && cancelled())
            cancelRead();
        if (running_)
            loop.exec();
    }
    return ran;
}

void DeviceCall::cancelRead()
{
    if (!running_ || running_->kind != Read)
        return;
    workers_->stopGate(running_->worker);
    // The worker keeps its own reference and may still finish; its hand-off then finds running_
    // changed and drops the result.
    running_.reset();
    clearStatus();
    emit ended();
}

void DeviceCall::finish()
{
    if (!running_)
        return;
    std::shared_ptr<Running> running = running_;
    if (running->kind == Read) {
        cancelRead();
        return;
    }
    // Two seconds beyond one request: a timeout of 5000 waits up to 7000 ms, an unset one up to
    // 12000 ms.
    const int request_ms = running->working->onvif_device.timeout > 0 ? running->working->onvif_device.timeout : 10000;
    const int timeout_ms = request_ms + 2000;
    std::unique_lock<std::mutex> lock(running->mutex);
    // The predicate covers a write that ended before the wait began. Ended or not, its done is not
    // called from here on: the reset below makes the hand-off drop it.
    if (!running->ended.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return running->finished; }))
        log_ios_print(LL_WARN, "[CONFIG] %s: a write did not end within %d ms\n",
            running->working->onvif_device.binfo.XAddr.host, timeout_ms);
    lock.unlock();
    running_.reset();
    clearStatus();
    emit ended();
}

void DeviceCall::setStatusLabel(QLabel* status)
{
    status_ = status;
    // A label set during a call shows that call's text at once.
    if (running_)
        showStatus(running_->kind);
}

void DeviceCall::showStatus(Kind kind)
{
    if (!status_.isNull())
        status_->setText(kind == Read ? readingText() : sendingText());
}

void DeviceCall::clearStatus()
{
    if (!status_.isNull())
        status_->clear();
}
