// The camera's motion-region rule: the "MotionRegion" parameter's text (sensitivity
// and polygon), reading the rule from a Media2 profile's analytics configuration,
// and the writes that delete, modify or create it (attaching a configuration to the
// profile first when it has none). Kit calls only: each runs on a camera-call worker.
#pragma once

#include "onvif/model/onvif_device.h"

#include <QByteArray>
#include <QPoint>
#include <QVector>

#include <optional>

// The longest parameter text a camera is sent.
constexpr int kMotionRegionTextMax = 1023;

struct MotionRegion {
    int sensitivity = 0;   // percent
    QVector<QPoint> points; // camera coordinates (the video source's bounds)
};

// The parameter text; empty when it would be longer than kMotionRegionTextMax.
// Numbers are written the same in every locale ("0.080000").
QByteArray motionRegionText(int sensitivity, const QVector<QPoint>& points);
// Reads a parameter text; its points are appended to region and its sensitivity
// replaces region's. False when it is not such a text.
bool parseMotionRegionConfig(const char* text, MotionRegion& region);
// Whether a rule type names the motion-region detector (any prefix, any case).
bool isMotionRegionRule(const char* type);

struct MotionRuleRead {
    bool ruleFound = false;
    bool configPresent = false;
    MotionRegion region;
};

// Reads the rule of the profile's analytics configuration (Media2 GetProfiles).
// Nothing found when the call fails.
MotionRuleRead motionRuleRead(ONVIF_DEVICE* device, const QByteArray& profileToken);

// The writes of the confirm table; true on success.
bool motionRuleDelete(ONVIF_DEVICE* device, const QByteArray& profileToken);
bool motionRuleModify(ONVIF_DEVICE* device, const QByteArray& profileToken, const QByteArray& text);
bool motionRuleCreate(ONVIF_DEVICE* device, const QByteArray& profileToken, const QByteArray& text);
bool motionRuleAttachAndWrite(ONVIF_DEVICE* device, const QByteArray& profileToken, const QByteArray& text);
