// CameraCommandQueue: the camera commands of a tile (PTZ and focus moves, Stop,
// presets, home), one camera at a time and in the order they were given. Each
// command runs on a worker of the window's registry through a DeviceCall; the next
// one starts only when the camera has answered the one before it, or that call's
// time-out has ended it, so a Stop never reaches a camera ahead of the move it ends
// and the window never waits for a camera.
//
// There is one queue per camera (host and port), shared by every tile showing it:
// a Stop sent by one tile's panel and a move pressed on another's keep their order.
// A command is sent even when the widget that gave it is gone by then (a tile
// closed while a move was held still stops the camera); only its result is dropped.
// User interface thread only.
#pragma once

#include "ui/kit/device_call.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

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
    // Commands queued or running.
    int pending() const { return int(waiting_.size()) + (running_ ? 1 : 0); }

    // Moves beyond this many waiting commands are refused: a camera that does not
    // answer would otherwise receive a backlog of stale moves once it wakes.
    static constexpr int kMaxWaiting = 8;

private:
    struct Command;

    CameraCommandQueue() = default;
    void startNext();
    // Tells a command's receiver that it was dropped unsent.
    void notSent(Command& command);

    std::deque<std::unique_ptr<Command>> waiting_;
    std::unique_ptr<Command> running_;
    // Held while a command waits or runs, so the queue outlives the tiles that
    // gave its commands.
    std::shared_ptr<CameraCommandQueue> keepAlive_;
};
