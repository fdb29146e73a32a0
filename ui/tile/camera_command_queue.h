// CameraCommandQueue: the camera commands of a tile (PTZ and focus moves, Stop,
// presets, home), one camera at a time and in the order they were given. Commands
// run on a worker of the window's registry; the next one starts only when the
// camera has answered the one before it, or that request's time-out has ended it,
// so a Stop never reaches a camera ahead of the move it ends and the window never
// waits for a camera.
//
// A command given while another runs waits; the worker that ran the one before
// takes it straight after, without a round trip through the user interface thread
// (a press and its release cross threads once, not four times). Results still reach
// the receivers on the user interface thread, in the order the commands were given.
// The worker takes only a command for the same stored record on the same registry:
// stopping a record's workers (its removal) or the registry (the window's end) then
// stops the chain after the command that runs, and what still waits is dropped with
// its receiver told it was not sent.
//
// There is one queue per camera (host and port), shared by every tile showing it:
// a Stop sent by one tile's panel and a move pressed on another's keep their order.
// A command is sent even when the widget that gave it is gone by then (a tile
// closed while a move was held still stops the camera); only its result is dropped.
// User interface thread only, apart from the worker's own side.
#pragma once

#include "ui/kit/device_call.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace MacOnvifIo {
class Gate;
}

class CameraCommandQueue : public QObject, public std::enable_shared_from_this<CameraCommandQueue> {
    Q_OBJECT

public:
    using Step = DeviceCall::Step;
    // Runs on the UI thread: the camera's answer, and when it failed, why (its
    // error text, or that the command was never sent).
    using Done = std::function<void(bool ok, const QString& reason)>;

    // The workers every camera command runs on and the object that owns them (the
    // main window sets its own while it lives); with none, commands run on
    // DeviceCall::fallbackWorkers() (tiles without a window: tests, tools).
    static void setWorkers(WorkerRegistry* registry, QObject* owner);

    // The queue of the camera at host:port; made on first use, kept while a holder
    // or an unfinished command needs it.
    static std::shared_ptr<CameraCommandQueue> forCamera(const QString& host, int port);
    ~CameraCommandQueue() override;

    // Queues step for device (the stored record the caller just looked up; not
    // owned). receiver (a widget; its lifetime bounds done) gets done once, on the
    // UI thread, with the step's result; done is dropped when receiver is gone by
    // then. False (done not called) when nothing was queued: no device or
    // receiver, or kMaxWaiting commands wait already and this one is refusable.
    bool enqueue(ONVIF_DEVICE_EX* device, QWidget* receiver, Step step, Done done, bool refusable = true);
    // Commands queued, running or not yet reported.
    int pending() const;

    // Moves beyond this many waiting commands are refused: a camera that does not
    // answer would otherwise receive a backlog of stale moves once it wakes.
    static constexpr int kMaxWaiting = 8;

    // Test seam: what every queue did, recorded from both threads while set.
    // Commands are numbered from 1 in the order they were queued, across queues.
    struct Trace {
        struct Ran {
            uint64_t command = 0;
            std::thread::id thread;
            bool chained = false; // taken by the worker straight after the one before
            int64_t startNs = 0;  // when the step began and ended on the worker,
            int64_t endNs = 0;    // on nowNs()'s clock
        };
        // The clock of the step times: a steady clock, in ns.
        static int64_t nowNs();
        enum class Outcome { Answered, Failed, NotSent };
        struct Reported {
            uint64_t command = 0;
            Outcome outcome = Outcome::Answered;
        };
        std::mutex mutex;
        uint64_t lastQueued = 0;
        std::vector<Ran> ran;           // steps as they ended, in order
        std::vector<Reported> reported; // results handed to the receivers' side, in order
        int toWorker = 0;               // hand-overs from the UI thread to a worker
        int toInterface = 0;            // hand-overs from a worker back to the UI thread
    };
    static void setTrace(std::shared_ptr<Trace> trace);

private:
    struct Command;
    struct Shared;

    CameraCommandQueue();
    // The worker's side of the chain.
    static void runChain(const std::shared_ptr<Shared>& shared, std::shared_ptr<Command> command,
        MacOnvifIo::Gate& gate);
    // Starts a worker for the first waiting command when none runs.
    void startNext();
    // Hands the results the worker left to their receivers, in order.
    void deliver();
    void report(Command& command, bool sent, bool ok);
    // Tells a command's receiver that it was dropped unsent.
    void notSent(Command& command);
    void releaseWhenIdle();

    std::shared_ptr<Shared> shared_;
    // Held while a command waits, runs or has a result to report, so the queue
    // outlives the tiles that gave its commands.
    std::shared_ptr<CameraCommandQueue> keepAlive_;
};
