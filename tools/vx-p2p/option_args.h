// The option values of the vx-p2p commands: one road for "needs a value" and for
// bounded numbers, so every command says the same about a missing or bad value.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

// Parses a number in lo..hi; false when text is not one.
bool parseBoundedInt(const std::string& text, int lo, int hi, int* value);

// Takes the value of the option at args[i] into *value, moving i onto it; false
// ("needs a value" on err) when none follows.
bool takeOptionValue(const std::vector<std::string>& args, size_t& i, std::string* value, std::ostream& err);

// Takes a number lo..hi as the value of the option at args[i]; false (said on err)
// when none follows or it is not such a number.
bool takeBoundedInt(const std::vector<std::string>& args, size_t& i, int lo, int hi, int* value, std::ostream& err);
