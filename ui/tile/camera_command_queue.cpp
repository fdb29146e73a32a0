// Camera commands of the tiles, in order per camera, on the window's workers.
#include "ui/tile/camera_command_queue.h"

#include "base/sys_log.h"
#include "onvif/core/onvif_transport.h"

#include <QCoreApplication>
#include <QHash>
#include <QWidget>

struct CameraCommandQueue::Command {
    std::unique_ptr<DeviceCall> call;
    QPointer<QObject> workersOwner; // where the call's workers live
    QPointer<QObject> receiver;
    Step step;
    Done done;
};

namespace {

using QueueMap = QHash<QString, std::weak_ptr<CameraCommandQueue>>;

QueueMap& queues()
{
    static QueueMap map;
    return map;
}

struct Workers {
    WorkerRegistry* registry = nullptr;
    QPointer<QObject> owner;
};

Workers& workers()
{
    static Workers held;
    return held;
}

QString cameraKey(const QString& host, int port)
{
    return host + QLatin1Char('\n') + QString::number(port);
}

} // namespace

void CameraCommandQueue::setWorkers(WorkerRegistry* registry, QObject* owner)
{
    workers().registry = registry;
    workers().owner = owner;
}

std::shared_ptr<CameraCommandQueue> CameraCommandQueue::forCamera(const QString& host, int port)
{
    const QString key = cameraKey(host, port);
    if (std::shared_ptr<CameraCommandQueue> queue = queues().value(key).lock())
        return queue;
    std::shared_ptr<CameraCommandQueue> queue(new CameraCommandQueue);
    queues().insert(key, queue);
    return queue;
}

CameraCommandQueue::~CameraCommandQueue()
{
    // Drop the map's expired entries now and then rather than keeping one per
    // camera ever shown.
    QueueMap& map = queues();
    for (auto it = map.begin(); it != map.end();)
        it = it->expired() ? map.erase(it) : std::next(it);
}

bool CameraCommandQueue::enqueue(ONVIF_DEVICE_EX* device, QWidget* receiver, Step step, Done done, bool refusable)
{
    if (device == nullptr || receiver == nullptr)
        return false;
    if (refusable && int(waiting_.size()) >= kMaxWaiting) {
        log_ios_print(LL_WARN, "[PTZ] %s: %d commands wait for the camera; a new one is refused\n",
            device->onvif_device.binfo.XAddr.host, int(waiting_.size()));
        return false;
    }
    auto command = std::make_unique<Command>();
    Workers& held = workers();
    const bool ownWorkers = held.registry != nullptr && !held.owner.isNull();
    command->workersOwner = ownWorkers ? held.owner.data() : nullptr;
    command->call = std::make_unique<DeviceCall>(device,
        ownWorkers ? *held.registry : DeviceCall::fallbackWorkers(), receiver->window());
    command->receiver = receiver;
    command->step = std::move(step);
    command->done = std::move(done);
    waiting_.push_back(std::move(command));
    keepAlive_ = shared_from_this();
    if (!running_)
        startNext();
    return true;
}

void CameraCommandQueue::notSent(Command& command)
{
    if (!command.receiver.isNull() && command.done)
        command.done(false, tr("the command was not sent"));
}

void CameraCommandQueue::startNext()
{
    while (!running_ && !waiting_.empty()) {
        std::unique_ptr<Command> command = std::move(waiting_.front());
        waiting_.pop_front();
        // The window whose workers the call would use has closed (the application
        // is ending): nothing runs now. Workers kept for windowless widgets stay.
        if (command->workersOwner.isNull() && !command->call->onFallbackWorkers()) {
            notSent(*command);
            continue;
        }
        DeviceCall* call = command->call.get();
        Command* at = command.get();
        running_ = std::move(command);
        connect(call, &DeviceCall::ended, this, [this, call] {
            if (!running_ || running_->call.get() != call)
                return;
            // The call is still inside its own signal: it goes once that returns.
            running_->call.release()->deleteLater();
            running_.reset();
            startNext();
        });
        const bool started = call->start(DeviceCall::Write, at->step, [at](bool ok, ONVIF_DEVICE_EX& working) {
            if (!at->receiver.isNull() && at->done)
                at->done(ok, ok ? QString() : QString::fromUtf8(onvif_GetErrString(&working.onvif_device)));
        });
        if (!started) {
            log_ios_print(LL_WARN, "[PTZ] %s: no worker took the camera command\n", qPrintable(call->host()));
            std::unique_ptr<Command> failed = std::move(running_);
            notSent(*failed);
        }
    }
    if (!running_ && waiting_.empty())
        keepAlive_.reset(); // may destroy this queue: nothing may follow
}
