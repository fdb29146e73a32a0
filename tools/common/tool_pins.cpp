// The tools' pin folder: the client's data folder or one given by an option.
#include "tools/common/tool_pins.h"

#include "base/tls_client.h"

#include <cstdlib>

std::string tool_client_data_folder()
{
    const char* data = getenv("XDG_DATA_HOME");
    std::string base;
    if (data != nullptr && data[0] == '/') {
        base = data;
    } else {
        const char* home = getenv("HOME");
        if (home == nullptr || home[0] == '\0')
            return std::string();
        base = std::string(home) + "/.local/share";
    }
    return base + "/Vextora/VMS";
}

std::string tool_use_pin_folder(const char* folder)
{
    std::string chosen = folder != nullptr && folder[0] != '\0' ? folder : tool_client_data_folder();
    tls_set_pin_folder(chosen.c_str());
    return chosen;
}
