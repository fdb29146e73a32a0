// Camera commands of the tiles, in order per camera, on the window's workers.
#include "ui/tile/camera_command_queue.h"

#include "app/device_data.h"
#include "app/onvif_device_ex.h"
#include "app/thread_hand_off.h"
#include "app/worker_registry.h"
#include "base/sys_log.h"
#include "onvif/core/onvif_transport.h"

#include <QCoreApplication>
#include <QHash>
#include <QWidget>

#include <atomic>
#include <chrono>

struct CameraCommandQueue::Command {
    uint64_t number = 0;
    ONVIF_DEVICE_EX* device = nullptr; // the stored record; the worker only names it
    int slot = -1;
    uint64_t storeSerial = 0;
    WorkerRegistry* registry = nullptr;
    QPointer<QObject> workersOwner; // where the registry lives; null for the fallback
    bool fallback = false;
    QPointer<QObject> receiver;
    Step step;
    Done done;
    // The copy the step works on, made when the command was given: a step never
    // sees what an earlier one left behind.
    ONVIF_DEVICE_EX working;
};

// What the UI thread and the worker running the chain share, under mutex.
struct CameraCommandQueue::Shared {
    struct Result {
        std::shared_ptr<Command> command;
        bool ok = false;
    };
    std::mutex mutex;
    std::deque<std::shared_ptr<Command>> waiting; // given, not yet taken by a worker
    std::deque<Result> results;                    // ended on a worker, not yet reported
    bool workerBusy = false;                       // a worker runs or takes commands
    bool deliveryPosted = false;                   // a delivery waits on the UI thread
    std::weak_ptr<CameraCommandQueue> queue;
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

std::atomic<uint64_t> lastNumber {0};

struct TraceHolder {
    std::mutex mutex;
    std::shared_ptr<CameraCommandQueue::Trace> trace;
};

TraceHolder& traceHolder()
{
    static TraceHolder holder;
    return holder;
}

// Runs record on the trace while one is set.
template <typename Record>
void traced(Record record)
{
    std::shared_ptr<CameraCommandQueue::Trace> trace;
    {
        std::lock_guard<std::mutex> lock(traceHolder().mutex);
        trace = traceHolder().trace;
    }
    if (!trace)
        return;
    std::lock_guard<std::mutex> lock(trace->mutex);
    record(*trace);
}

} // namespace

int64_t CameraCommandQueue::Trace::nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CameraCommandQueue::setTrace(std::shared_ptr<Trace> trace)
{
    std::lock_guard<std::mutex> lock(traceHolder().mutex);
    traceHolder().trace = std::move(trace);
}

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
    queue->shared_->queue = queue;
    queues().insert(key, queue);
    return queue;
}

CameraCommandQueue::CameraCommandQueue() : shared_(std::make_shared<Shared>()) {}

CameraCommandQueue::~CameraCommandQueue()
{
    // Drop the map's expired entries now and then rather than keeping one per
    // camera ever shown.
    QueueMap& map = queues();
    for (auto it = map.begin(); it != map.end();)
        it = it->expired() ? map.erase(it) : std::next(it);
}

int CameraCommandQueue::pending() const
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return int(shared_->waiting.size() + shared_->results.size()) + (shared_->workerBusy ? 1 : 0);
}

bool CameraCommandQueue::enqueue(ONVIF_DEVICE_EX* device, QWidget* receiver, Step step, Done done, bool refusable)
{
    if (device == nullptr || receiver == nullptr)
        return false;
    auto command = std::make_shared<Command>();
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        const int waiting = int(shared_->waiting.size());
        if (refusable && waiting >= kMaxWaiting) {
            log_ios_print(LL_WARN, "[PTZ] %s: %d commands wait for the camera; a new one is refused\n",
                device->onvif_device.binfo.XAddr.host, waiting);
            return false;
        }
    }
    Workers& held = workers();
    const bool ownWorkers = held.registry != nullptr && !held.owner.isNull();
    command->number = ++lastNumber;
    command->device = device;
    command->slot = g_pDevData != nullptr ? g_pDevData->getDeviceIndex(device) : -1;
    command->storeSerial = device->store_serial;
    command->registry = ownWorkers ? held.registry : &DeviceCall::fallbackWorkers();
    command->workersOwner = ownWorkers ? held.owner.data() : nullptr;
    command->fallback = !ownWorkers;
    command->receiver = receiver;
    command->step = std::move(step);
    command->done = std::move(done);
    command->working = device_ex_plain_copy(*device);
    traced([&](Trace& t) { t.lastQueued = command->number; });
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->waiting.push_back(std::move(command));
    }
    keepAlive_ = shared_from_this();
    startNext();
    releaseWhenIdle(); // a command dropped at once leaves nothing to wait for
    return true;
}

// The worker's side: runs command, then each waiting command of the same record
// and registry while the worker's gate stands, leaving every result for the UI
// thread. One delivery is posted at a time; later results join it.
void CameraCommandQueue::runChain(const std::shared_ptr<Shared>& shared, std::shared_ptr<Command> command,
    MacOnvifIo::Gate& gate)
{
    const ONVIF_DEVICE_EX* device = command->device;
    const WorkerRegistry* registry = command->registry;
    bool chained = false;
    while (command) {
        const int64_t startNs = Trace::nowNs();
        const bool ok = command->step(command->working);
        const int64_t endNs = Trace::nowNs();
        const uint64_t number = command->number;
        traced([&](CameraCommandQueue::Trace& t) {
            t.ran.push_back({number, std::this_thread::get_id(), chained, startNs, endNs});
        });
        std::shared_ptr<Command> next;
        bool post = false;
        std::weak_ptr<CameraCommandQueue> queue;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->results.push_back({std::move(command), ok});
            if (!shared->deliveryPosted)
                shared->deliveryPosted = post = true;
            queue = shared->queue;
            if (!gate.isStopped() && !shared->waiting.empty() && shared->waiting.front()->device == device &&
                shared->waiting.front()->registry == registry) {
                next = std::move(shared->waiting.front());
                shared->waiting.pop_front();
            } else {
                shared->workerBusy = false;
            }
        }
        if (post) {
            traced([](CameraCommandQueue::Trace& t) { t.toInterface++; });
            handOffTo(QCoreApplication::instance(), [queue] {
                if (std::shared_ptr<CameraCommandQueue> held = queue.lock())
                    held->deliver();
            });
        }
        command = std::move(next);
        chained = true;
    }
}

void CameraCommandQueue::startNext()
{
    for (;;) {
        std::shared_ptr<Command> command;
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            // Results not yet reported go first, so that receivers hear in order.
            if (shared_->workerBusy || shared_->deliveryPosted || shared_->waiting.empty())
                return;
            command = std::move(shared_->waiting.front());
            shared_->waiting.pop_front();
            shared_->workerBusy = true;
        }
        // The window whose workers the command would use has closed (the application
        // is ending), or its record has left the store: nothing runs now. Workers
        // kept for windowless widgets stay.
        const bool windowGone = !command->fallback && command->workersOwner.isNull();
        const bool removed = command->slot >= 0 &&
            (g_pDevData == nullptr || g_pDevData->deviceForSerial(command->slot, command->storeSerial) == nullptr);
        int worker = 0;
        if (!windowGone && !removed) {
            traced([](Trace& t) { t.toWorker++; });
            std::shared_ptr<Shared> shared = shared_;
            worker = command->registry->start("camera commands", command->device,
                [shared, command](MacOnvifIo::Gate& gate) mutable { runChain(shared, std::move(command), gate); });
            if (worker == 0)
                log_ios_print(LL_WARN, "[PTZ] %s: no worker took the camera command\n",
                    command->working.onvif_device.binfo.XAddr.host);
        }
        if (worker != 0)
            return;
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            shared_->workerBusy = false;
        }
        notSent(*command);
    }
}

void CameraCommandQueue::deliver()
{
    std::deque<Shared::Result> results;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        results.swap(shared_->results);
        shared_->deliveryPosted = false;
    }
    // A receiver's answer may give the next command; the queue stays meanwhile.
    const std::shared_ptr<CameraCommandQueue> self = shared_from_this();
    for (Shared::Result& result : results)
        report(*result.command, true, result.ok);
    results.clear();
    startNext();
    releaseWhenIdle();
}

void CameraCommandQueue::report(Command& command, bool sent, bool ok)
{
    const uint64_t number = command.number;
    const Trace::Outcome outcome = !sent ? Trace::Outcome::NotSent : ok ? Trace::Outcome::Answered : Trace::Outcome::Failed;
    traced([&](Trace& t) { t.reported.push_back({number, outcome}); });
    if (command.receiver.isNull() || !command.done)
        return;
    if (!sent)
        command.done(false, tr("the command was not sent"));
    else
        command.done(ok, ok ? QString() : QString::fromUtf8(onvif_GetErrString(&command.working.onvif_device)));
}

void CameraCommandQueue::notSent(Command& command)
{
    report(command, false, false);
}

void CameraCommandQueue::releaseWhenIdle()
{
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->workerBusy || !shared_->waiting.empty() || !shared_->results.empty() || shared_->deliveryPosted)
            return;
    }
    keepAlive_.reset(); // may destroy this queue: nothing may follow
}
