// The reasons a remote agent session gives for not being connected, as English
// source texts (app/p2p_session_texts.h shows them translated). Free of Qt, so the
// session, whose member "emit" Qt's headers would define away, can name them.
#pragma once

extern const char* const kP2PReasonSignalUnreachable;
extern const char* const kP2PReasonDeviceUnknown;
extern const char* const kP2PReasonNoOffer;
// Once the same loss of the control channel came twice in a row.
extern const char* const kP2PReasonControlClosed;
extern const char* const kP2PReasonControlSilent;
extern const char* const kP2PReasonDeviceListTooLarge;
