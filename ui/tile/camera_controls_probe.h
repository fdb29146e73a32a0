// CameraControlsProbe: what a camera offers the camera-controls panel (its PTZ node,
// presets and focus moves), read on a worker. The UI thread gathers what the device
// record already tells (tokens, capabilities) into a Question; the worker asks the
// camera and fills an Answer the panel applies when it comes back, so opening the
// panel never waits for the camera.
#pragma once

#include "app/onvif_device_ex.h"
#include "onvif/model/onvif_ptz_types.h"
#include "onvif/services/imaging/img_res.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct CameraControlsProbe {
    struct Question {
        QByteArray profileToken;
        bool remote = false;        // a camera behind a remote agent
        bool ptz = false;           // read the node and the presets
        QByteArray nodeToken;       // the profile's PTZ node; empty: the camera's first
        bool presetsOnly = false;   // a reload of the preset list
        bool focus = false;         // read the focus moves
        QByteArray sourceToken;     // the channel's video source, when the record knows it
        bool sourceFromMedia2 = false; // else ask Media2 for the profile's source
        QByteArray listedSourceToken;  // else the record's only video source
        bool sourceFromList = false;   // else (the record lists none) ask the camera for its only one
    };
    struct Answer {
        bool nodeFound = false;
        onvif_PTZNode node {};
        bool presetsRead = false;
        QList<QPair<QString, QString>> presets; // name, token
        bool focusOffered = false;
        QByteArray focusSourceToken;
        img_GetMoveOptions_RES focusOptions {};
    };

    // Asks the camera on the calling thread (a worker); true when every read asked
    // for answered.
    static bool run(ONVIF_DEVICE& camera, const Question& question, Answer& answer);
    // The video source the focus commands name, read as the probe does; empty when
    // none is found or it is not shorter than limit bytes.
    static QByteArray videoSourceToken(ONVIF_DEVICE& camera, const Question& question, size_t limit);
};
