// The option values of the vx-p2p commands.
#include "tools/vx-p2p/option_args.h"

#include <cstdlib>
#include <ostream>

// Reads option values in two layers: one call moves the index onto the value, another turns text
// into a number within bounds. On failure the caller's number stays as it was, so defaults
// survive.
bool parseBoundedInt(const std::string& text, int lo, int hi, int* value)
{
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // "12x" stops at the x and is refused, as is a number outside lo..hi.
    if (text.empty() || *end != '\0' || n < lo || n > hi)
        return false;
    *value = static_cast<int>(n);
    return true;
}

bool takeOptionValue(const std::vector<std::string>& args, size_t& i, std::string* value, std::ostream& err)
{
    if (i + 1 >= args.size()) {
        err << "vx-p2p: " << args[i] << " needs a value\n";
        return false;
    }
    *value = args[++i];
    return true;
}

bool takeBoundedInt(const std::vector<std::string>& args, size_t& i, int lo, int hi, int* value, std::ostream& err)
{
    // Copied first, because taking the value moves i off the option's name.
    const std::string option = args[i];
    std::string text;
    if (!takeOptionValue(args, i, &text, err))
        return false;
    if (!parseBoundedInt(text, lo, hi, value)) {
        err << "vx-p2p: " << option << " wants " << lo << ".." << hi << "\n";
        return false;
    }
    return true;
}
