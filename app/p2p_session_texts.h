// What the operator reads of a remote agent session: its state and the reason it is
// not connected, translated. The session and the log keep the English source texts
// (p2pSessionStateToText and the reasons of app/p2p_session_reasons.h); the console
// and the device tree show them through these functions.
#pragma once

#include "app/p2p_session_reasons.h"

#include <QString>

#include <string>

// The state's text (p2pSessionStateToText) in the interface's language.
QString p2pSessionStateLabel(int state);
// A reason in the interface's language; a reason without a translation as it is.
QString p2pSessionReasonLabel(const std::string& reason);
