// ASCII case conversion and hexadecimal text of binary data.
#pragma once

#include <cstdint>

// Convert ASCII letters in place; return text (null stays null).
char* lowercase(char* text);
char* uppercase(char* text);

// Writes 2 * count lowercase hex digits and a NUL. 1, or 0 with nothing written
// when 2 * count is not less than size.
int bin_to_hex_str(const uint8_t* bytes, int count, char* text, int size);

// Converts pairs of hex digits (either case) into length / 2 bytes; an odd last
// character is ignored. Returns the byte count, or 0 when length is below 2,
// size is below length / 2 or a character is not a hex digit.
int hex_str_to_bin(const char* text, int length, uint8_t* bytes, int size);
