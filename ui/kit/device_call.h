// The one way device dialogs and commands talk to a camera: each step runs on a
// worker of the registry it is handed (the window's, passed down by the opener), tied to the device, on a working copy of the
// stored record (connection, login, capabilities; no lists, nothing that points
// into the store). The result comes back queued to the UI thread and only while
// the receiver lives. A read in flight is cancelled through its gate when the call
// ends; a write is waited for (bounded by the device's time-out), so a camera
// never gets half a change because a window closed.
#pragma once

#include "app/onvif_device_ex.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QWidget;
class WorkerRegistry;

class DeviceCall : public QObject {
    Q_OBJECT

public:
    enum Kind { Read, Write };
    // The step runs on the worker with the working copy; its bool is the result.
    using Step = std::function<bool(ONVIF_DEVICE_EX& working)>;
    // Runs on the UI thread with the step's result and the copy it worked on.
    using Done = std::function<void(bool ok, ONVIF_DEVICE_EX& working)>;

    // device: the stored record (not owned); workers: where the steps run (must
    // outlive the call); owner: the widget the results go to (a dialog, or the
    // main window); status (may be null) says what runs.
    DeviceCall(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* owner, QLabel* status = nullptr);
    ~DeviceCall() override; // finish()

    // Starts step on a worker; false (nothing started) while another call runs or
    // when no worker starts. done is dropped when the owner is gone by then.
    bool start(Kind kind, Step step, Done done);
    // start() and waits in a local event loop until done ran. cancelled (may be
    // null) ends the wait early: a read is cut through its gate. False when it did
    // not start or was cut short.
    bool runAndWait(Kind kind, Step step, Done done, const std::function<bool()>& cancelled = {});
    // The label that says what runs, set after construction (a form built while
    // the first call already runs); it shows that call at once.
    void setStatusLabel(QLabel* status);
    bool busy() const { return static_cast<bool>(running_); }
    Kind runningKind() const;
    // Cuts a running read through its gate; waits for a running write, at most
    // the device's time-out and a margin. Its result is then dropped.
    void finish();
    // Cuts a running read only (a Cancel button).
    void cancelRead();

    // The stored record, when the store still holds it; null once it is gone.
    ONVIF_DEVICE_EX* stored() const;
    // stored() when no device information read runs on it (record updates wait).
    ONVIF_DEVICE_EX* storedIdle() const;
    // The record to read from on the UI thread: stored() for a record of the store
    // (null once it is removed), else the record the call was made for.
    ONVIF_DEVICE_EX* record() const;
    // The host of the device service address.
    QString host() const { return host_; }
    // The camera as the dialogs' titles name it: its tree name and address.
    QString caption() const { return caption_; }
    const ONVIF_DEVICE_EX& snapshot() const { return copy_; }

    // Workers of dialogs with no main window above them (tests, tools).
    static WorkerRegistry& fallbackWorkers();
    // True when the call runs on fallbackWorkers(), which outlive every window.
    bool onFallbackWorkers() const { return workers_ == &fallbackWorkers(); }
    // The registry the call runs on, for the dialogs its owner opens in turn.
    WorkerRegistry& workers() const { return *workers_; }

    static QString readingText();
    static QString sendingText();

signals:
    // A call ended: its result was handed on, dropped or cut short.
    void ended();

private:
    struct Running;

    void showStatus(Kind kind);
    void clearStatus();

    ONVIF_DEVICE_EX* device_;
    ONVIF_DEVICE_EX copy_;
    int slot_ = -1;
    uint64_t serial_ = 0;
    QString host_;
    QString caption_;
    QPointer<QWidget> owner_;
    QPointer<QLabel> status_;
    WorkerRegistry* workers_;
    std::shared_ptr<Running> running_;
};
