// The device options shared by the commands that talk to one camera.
#include "tools/vx-onvif/device_args.h"

#include "onvif/core/onvif_transport.h"

#include <cstdlib>
#include <cstring>

// Turns command-line words into DeviceArgs and those into an initialised device record.
// parse_device_command walks the arguments, offers each pair to parse_device_option first, passes
// the rest to the command's callback and ends with check_device_args, once every option is in.
// Errors travel as text, with "" for success. init_device_from_args expects a zeroed record and
// checked arguments, and error_text reads its message from that same record.
bool parse_int_option(const char* text, int lo, int hi, int* value)
{
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < lo || v > hi)
        return false;
    *value = int(v);
    return true;
}

int parse_device_option(const char* name, const char* value, DeviceArgs* a, std::string* error)
{
    if (strcmp(name, "--host") == 0)
        a->host = value;
    else if (strcmp(name, "--port") == 0) {
        if (!parse_int_option(value, 1, 65535, &a->port)) {
            *error = "--port takes 1 to 65535";
            return -1;
        }
    } else if (strcmp(name, "--user") == 0)
        a->user = value;
    else if (strcmp(name, "--password") == 0)
        a->password = value;
    else if (strcmp(name, "--auth") == 0) {
        // Stored before it is checked; that does no harm, since -1 ends the parsing and the
        // command does not go on to use it.
        a->auth = value;
        if (a->auth != "wsse" && a->auth != "digest" && a->auth != "auto") {
            *error = "--auth takes wsse, digest or auto";
            return -1;
        }
    } else if (strcmp(name, "--timeout") == 0) {
        if (!parse_int_option(value, 1, 600000, &a->timeout_ms)) {
            *error = "--timeout takes 1 to 600000 ms";
            return -1;
        }
    } else
        return 0;
    return 1;
}

std::string check_device_args(const DeviceArgs& a)
{
    if (a.host.empty())
        return "--host is required";
    // The device record holds at most 31 characters of each; a longer one would
    // be cut and fail in a way that hides why.
    if (a.user.size() > 31 || a.password.size() > 31)
        return "--user and --password take at most 31 characters";
    if (a.host.size() > 127)
        return "--host takes at most 127 characters";
    return "";
}

// "auto" and "wsse" both select method 1 here; just "digest" selects 0.
void init_device_from_args(ONVIF_DEVICE* device, const DeviceArgs& a)
{
    onvif_initDevice(device, a.host.c_str(), a.port, 0);
    onvif_SetAuthInfo(device, a.user.c_str(), a.password.c_str());
    // "digest" leaves the UsernameToken out; a 401 is answered with HTTP
    // Digest (or Basic) whatever the setting.
    onvif_SetAuthMethod(device, a.auth == "digest" ? 0 : 1);
    onvif_SetReqTimeout(device, a.timeout_ms);
}

const char* const kNotThisOption = "not this command's option";

std::string parse_device_command(int argc, char** argv, DeviceArgs* device, const OwnOption& own,
    std::initializer_list<const char*> flags)
{
    for (int i = 0; i < argc; i++) {
        const char* name = argv[i];
        bool flag = false;
        for (const char* f : flags)
            flag = flag || strcmp(name, f) == 0;
        const char* value = nullptr;
        if (!flag) {
            // A name that is not a flag needs a value before it is looked up, so an unknown name
            // in last place is reported as a missing value.
            if (i + 1 >= argc)
                return std::string("missing value after ") + name;
            // The next word is taken whatever it looks like: "--user --port" makes the user name
            // "--port".
            value = argv[++i];
            std::string error;
            const int taken = parse_device_option(name, value, device, &error);
            if (taken < 0)
                return error;
            if (taken > 0)
                continue;
        }
        const std::string result = own(name, value);
        // A comparison of text, not of pointers, because the callback returns a string. No command
        // may use this wording for an error of its own.
        if (result == kNotThisOption)
            return std::string("unknown option ") + name;
        if (!result.empty())
            return result;
    }
    return check_device_args(*device);
}

std::string error_text(ONVIF_DEVICE* device)
{
    std::string e = onvif_GetErrString(device);
    // An empty text or "OK" means the record holds no error although the call failed, so the
    // message falls back to a missing answer.
    return e.empty() || e == "OK" ? "the device did not answer" : e;
}
