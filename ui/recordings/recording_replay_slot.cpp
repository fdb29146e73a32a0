/*
 * Keeps one replay window and ties it to a device by record pointer and store_serial together, so
 * a different serial in the same record counts as another device. show raises that window or makes
 * a new one; closeFor ends it.
 */
#include "ui/recordings/recording_replay_slot.h"

#include "ui/kit/raise_or_create.h"
#include "ui/recordings/recording_replay.h"

void RecordingReplaySlot::show(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent,
    const QStringList& loginHosts)
{
    // Another device's replay window gives way.
    if (!window_.isNull() && (serial_ != device->store_serial || window_->deviceEx() != device))
        closeFor(nullptr);
    raiseOrCreate(window_, [&] {
        auto* window = new RecordingReplay(&device->onvif_device, device, workers, parent, Qt::WindowFlags());
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setLoginHosts(loginHosts);
        serial_ = device->store_serial;
        return window;
    });
}

void RecordingReplaySlot::closeFor(const ONVIF_DEVICE_EX* device)
{
    if (window_.isNull())
        return;
    // Null closes whatever window is open; a record closes only its own.
    if (device != nullptr && (window_->deviceEx() != device || device->store_serial != serial_))
        return;
    // Deleted now, not later: its job must stop before the record goes.
    RecordingReplay* window = window_.data();
    // Emptied first, so the slot no longer offers the window while its destructor runs.
    window_.clear();
    window->stopJob();
    delete window;
}
