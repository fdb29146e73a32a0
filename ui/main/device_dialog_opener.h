// The one opener of the window's device dialogs: D (its Media2 twin D2 when
// media2) for device, on the window's workers, shown modal; ready runs before it
// shows (to connect it). Returns the closed dialog for what it found; null when
// device is null.
#pragma once

#include "ui/kit/prompt.h"
#include "ui/main/onvifclient.h"

#include <functional>
#include <memory>

template <class D, class D2 = D>
std::unique_ptr<D> openDeviceDialog(OnvifClient* window, ONVIF_DEVICE_EX* device, bool media2 = false,
    const std::function<void(D&)>& ready = {})
{
    if (device == nullptr)
        return nullptr;
    std::unique_ptr<D> dialog;
    if (media2)
        dialog = std::make_unique<D2>(device, window->workers(), window, Qt::WindowCloseButtonHint);
    else
        dialog = std::make_unique<D>(device, window->workers(), window, Qt::WindowCloseButtonHint);
    if (ready)
        ready(*dialog);
    Prompt::exec(*dialog);
    return dialog;
}
