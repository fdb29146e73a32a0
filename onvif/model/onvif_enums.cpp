// ONVIF enumeration converters: one text table per enumeration, one lookup.
#include "onvif/model/onvif_enums.h"

#include <strings.h>

namespace {

// Converts enumeration values to wire texts and back with two shared lookups. The macros below
// expand the .def table into a text array, an EnumTable and a pair of public converters for each
// enumeration. A text's index in its array is the member's value, so the order of the entries
// matters.
struct EnumTable {
    const char* const* texts;
    int count;
    const char* fallback;
    int unmatched;
};

const char* enum_to_string(const EnumTable& t, int value)
{
    // Catches negative values too, such as an unmatched result of -1 passed back in.
    if (value >= 0 && value < t.count)
        return t.texts[value];
    return t.fallback;
}

int enum_from_string(const EnumTable& t, const char* text)
{
    if (text == nullptr)
        return t.unmatched;
    // The first match wins, so of two equal texts the lower value is returned.
    for (int i = 0; i < t.count; i++) {
        if (strcasecmp(t.texts[i], text) == 0)
            return i;
    }
    return t.unmatched;
}

} // namespace

// Keeps just the text, where the header's VX_M keeps the member name; both read the same table,
// which keeps values and texts in step.
#define VX_M(T, id, text) text,
#define VX_ENUM(T, fallback, unmatched, ...)                                                       \
    namespace {                                                                                    \
    const char* const k##T##Texts[] = {__VA_ARGS__};                                               \
    const EnumTable k##T = {k##T##Texts, int(sizeof(k##T##Texts) / sizeof(k##T##Texts[0])),        \
        fallback, unmatched};                                                                      \
    }                                                                                              \
    const char* onvif_##T##ToString(int value) { return enum_to_string(k##T, value); }             \
    onvif_##T onvif_StringTo##T(const char* text)                                                  \
    {                                                                                              \
        return static_cast<onvif_##T>(enum_from_string(k##T, text));                               \
    }
#include "onvif/model/onvif_enums.def"
#undef VX_ENUM
#undef VX_M
