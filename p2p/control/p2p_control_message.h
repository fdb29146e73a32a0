// The JSON messages of the control channel "onvifch": reading a message's type.
#pragma once

#include <string>

// The "type" of a JSON control message; empty for text that is not a JSON object,
// that does not parse (logged), or that has no string "type" (logged when absent).
std::string p2pControlMessageType(const std::string& text);
