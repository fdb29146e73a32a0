// The certificate pins of the tools: the same pin file as the client's, so a
// camera whose certificate changed is refused by the tools as by the client.
#pragma once

#include <string>

// The client's data folder, where it keeps its pin file: "Vextora/VMS" under
// $XDG_DATA_HOME, or under ~/.local/share when that is unset or relative (the
// rule the client's per-user data folder follows). Empty without a home.
std::string tool_client_data_folder();

// Sets the pin folder of the TLS layer: folder when given and not empty, else the
// client's data folder. Returns the folder used.
std::string tool_use_pin_folder(const char* folder);
