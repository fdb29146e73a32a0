// The session's states and reasons in the interface's language.
#include "app/p2p_session_texts.h"

#include "app/p2p_registry_hook.h"

#include <QCoreApplication>

namespace {

// The lookup goes by context and source text together, so this name must equal the one spelled out
// in each QT_TRANSLATE_NOOP below; a difference would leave those texts in English.
constexpr const char* kContext = "P2PSessionText";

} // namespace

// QT_TRANSLATE_NOOP only marks a text for the translation tools and yields it unchanged. The
// constants therefore stay English, and the translation happens when p2pSessionReasonLabel is
// called.
const char* const kP2PReasonSignalUnreachable =
    QT_TRANSLATE_NOOP("P2PSessionText", "The signalling server cannot be reached.");
const char* const kP2PReasonDeviceUnknown =
    QT_TRANSLATE_NOOP("P2PSessionText", "The signalling server does not know this Device ID, or the device is not online.");
const char* const kP2PReasonNoOffer = QT_TRANSLATE_NOOP("P2PSessionText", "The device sent no connection offer.");
const char* const kP2PReasonControlClosed =
    QT_TRANSLATE_NOOP("P2PSessionText", "The agent keeps closing the control link.");
const char* const kP2PReasonControlSilent =
    QT_TRANSLATE_NOOP("P2PSessionText", "The agent stops answering on the control link.");
const char* const kP2PReasonDeviceListTooLarge =
    QT_TRANSLATE_NOOP("P2PSessionText", "The agent's camera list is too large to be received.");

QString p2pSessionStateLabel(int state)
{
    return QCoreApplication::translate(kContext, p2pSessionStateToText(state));
}

QString p2pSessionReasonLabel(const std::string& reason)
{
    // The reason's own text is the key, so even a changed full stop finds no translation.
    return QCoreApplication::translate(kContext, reason.c_str());
}
