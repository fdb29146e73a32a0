// The device options shared by the commands that talk to one camera (read,
// recordings, events, time, users): address, account, token choice and time-out,
// and the option loop around each command's own options.
#pragma once

#include "onvif/model/onvif_device.h"

#include <functional>
#include <initializer_list>
#include <string>

struct DeviceArgs {
    std::string host;
    int port = 80;
    std::string user;
    std::string password;
    std::string auth = "auto";
    int timeout_ms = 10000;
};

// Parses "text" as an int in lo..hi; false when it is not one.
bool parse_int_option(const char* text, int lo, int hi, int* value);

// Takes one "--name value" pair when it is a device option: returns 1 when
// taken, 0 when name is not a device option, -1 with *error set when the value
// is wrong.
int parse_device_option(const char* name, const char* value, DeviceArgs* args, std::string* error);

// "" when the options are complete and fit the device record, else what is wrong.
std::string check_device_args(const DeviceArgs& args);

// A command's own option: "" when taken, kNotThisOption when name is none of its
// options, else what is wrong with the value. A flag (no value) comes with value null.
extern const char* const kNotThisOption;
using OwnOption = std::function<std::string(const char* name, const char* value)>;

// Parses a command's arguments: "--name value" pairs (and the command's flags,
// which take no value), the device options first, then the command's own. ""
// when they are complete, else what is wrong.
std::string parse_device_command(int argc, char** argv, DeviceArgs* device, const OwnOption& own,
    std::initializer_list<const char*> flags = {});

// Fills a zeroed device record from the options.
void init_device_from_args(ONVIF_DEVICE* device, const DeviceArgs& args);

// The camera's last error for a message, or "the device did not answer".
std::string error_text(ONVIF_DEVICE* device);
