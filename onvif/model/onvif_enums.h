// The ONVIF enumerations (int32 values) and their text converters, expanded from
// the table in onvif_enums.def.
#pragma once

#include <cstdint>

// Each enumeration onvif_<Type> has members <Type>_<id> numbered from 0 and:
//   onvif_<Type>ToString(value): the member's wire text, or the enumeration's
//     fallback text for a value that is no member; never null, never to be freed.
//   onvif_StringTo<Type>(text): the member whose text equals text ignoring ASCII
//     case (whole text, no trimming), else the enumeration's unmatched value
//     (-1 for some enumerations); a null text gives the unmatched value too.
#define VX_M(T, id, text) T##_##id,
#define VX_ENUM(T, fallback, unmatched, ...)                                                       \
    typedef enum : int32_t { __VA_ARGS__ } onvif_##T;                                              \
    const char* onvif_##T##ToString(int value);                                                    \
    onvif_##T onvif_StringTo##T(const char* text);
#include "onvif/model/onvif_enums.def"
#undef VX_ENUM
#undef VX_M
