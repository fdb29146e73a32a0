// The one rule by which a camera behind a remote agent is named: agents, the device
// store and the stream addresses may write the same uuid in either letter case, with
// or without "urn:uuid:" and braces, so every look-up compares the key made here.
#pragma once

#include <string>
#include <string_view>

// The id trimmed of blanks, without a leading "urn:uuid:" (any case) and without
// braces, in ASCII lower case; empty for an empty id.
std::string p2pCameraKey(std::string_view id);

// True when both ids name the same camera (their keys are equal and not empty).
bool p2pSameCamera(std::string_view a, std::string_view b);
