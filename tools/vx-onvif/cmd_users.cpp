// vx-onvif users: the camera's accounts, and adding, changing or deleting one.
// Passwords are read from standard input (one line), never from the arguments.
#include "tools/vx-onvif/commands.h"

#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/model/onvif_enums.h"
#include "onvif/model/onvif_list.h"
#include "onvif/services/device/tds_res.h"
#include "tools/vx-onvif/device_args.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Lists a camera's accounts, one tab-separated line each, after adding, changing or deleting one
// when asked. parse_args settles on a single action and checks its name and level before anything
// is sent. cmd_users then reads the password if the action needs one, builds a zeroed user record
// and sends the request. The account list is fetched anew at the end, so the output shows the
// camera's state after the change. Wrong input ends with status 2, a failed exchange with 1.
const char kUsage[] = "usage: vx-onvif users --host H [--port P] [--user U] [--password W] [--auth wsse|digest|auto]\n"
                      "                      [--timeout MS] [--add NAME --level L | --set NAME [--level L] |\n"
                      "                      --delete NAME]  (the new password is read from standard input)\n";

// The longest user name or password a request carries, in bytes.
constexpr size_t kMaxUserBytes = 99;

struct UsersArgs {
    DeviceArgs device;
    std::string action; // "", "add", "set", "delete"
    std::string name;
    std::string level;
};

std::string parse_args(int argc, char** argv, UsersArgs* a)
{
    const std::string error =
        parse_device_command(argc, argv, &a->device, [a](const char* name, const char* value) -> std::string {
            if (strcmp(name, "--add") == 0 || strcmp(name, "--set") == 0 || strcmp(name, "--delete") == 0) {
                // Any earlier action blocks a second one, even of the same kind: "--add a --add b"
                // is refused.
                if (!a->action.empty())
                    return "give one of --add, --set and --delete";
                // Skipping the two dashes turns "--add" into "add", the word the later comparisons
                // use.
                a->action = name + 2;
                a->name = value;
                return "";
            }
            if (strcmp(name, "--level") == 0) {
                a->level = value;
                return "";
            }
            return kNotThisOption;
        });
    if (!error.empty())
        return error;
    if (a->action == "add" && a->level.empty())
        return "--add needs --level";
    if (!a->level.empty() && a->action != "add" && a->action != "set")
        return "--level goes with --add or --set";
    // The text goes to the enum and back and must return unchanged. That refuses unknown words and
    // other spellings without a second list of level names here.
    if (!a->level.empty() && strcmp(onvif_UserLevelToString(onvif_StringToUserLevel(a->level.c_str())), a->level.c_str()) != 0)
        return "--level takes Administrator, Operator, User, Anonymous or Extended";
    // The copies in cmd_users rely on this limit: 99 bytes and a closing zero just fill the
    // 100-byte name buffer of the delete branch. Without an action there is no name to check.
    if (!a->action.empty() && (a->name.empty() || a->name.size() > kMaxUserBytes))
        return "the user name takes 1 to 99 bytes";
    return "";
}

} // namespace

int cmd_users(int argc, char** argv)
{
    UsersArgs args;
    const std::string error = parse_args(argc, argv, &args);
    if (!error.empty()) {
        fprintf(stderr, "vx-onvif users: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    ONVIF_DEVICE device;
    memset(&device, 0, sizeof(device));
    init_device_from_args(&device, args.device);

    if (args.action == "add" || args.action == "set") {
        std::string password;
        // At the end of input the password stays empty. For --set that means no password change;
        // for --add an empty password is sent.
        std::getline(std::cin, password);
        // getline removes the newline but not the carriage return of a CRLF line, which would
        // otherwise become part of the password.
        if (!password.empty() && password.back() == '\r')
            password.pop_back();
        if (password.size() > kMaxUserBytes) {
            fprintf(stderr, "vx-onvif users: the password is too long for the camera (at most 99 bytes)\n");
            return 2;
        }
        onvif_User user;
        // The copies below bring no closing zero; it comes from this clearing. It also leaves
        // PasswordFlag at 0 for a change that keeps the password.
        memset(&user, 0, sizeof(user));
        memcpy(user.Username, args.name.data(), args.name.size());
        // A change with an empty password keeps the camera's.
        if (args.action == "add" || !password.empty()) {
            user.PasswordFlag = 1;
            memcpy(user.Password, password.data(), password.size());
        }
        // For --set without --level this value is provisional: the block below replaces it or ends
        // the command before anything is sent.
        user.UserLevel = onvif_StringToUserLevel(args.level.c_str());
        if (args.action == "set" && args.level.empty()) {
            // Without --level the user keeps its level: read it first.
            tds_GetUsers_RES users {};
            bool found = false;
            if (onvif_tds_GetUsers(&device, nullptr, &users)) {
                for (_UserList* node = users.User; node != nullptr; node = node->next) {
                    // Names must match exactly, including upper and lower case.
                    if (strcmp(node->User.Username, user.Username) == 0) {
                        user.UserLevel = node->User.UserLevel;
                        found = true;
                    }
                }
            }
            // Freed before the check of found, so the early return leaks nothing; users starts out
            // zeroed, so the list head is null if the read stored no list.
            onvif_free_Users(&users.User);
            if (!found) {
                fprintf(stderr, "vx-onvif users: %s\n",
                    device.errCode != 0 ? error_text(&device).c_str() : "the camera has no such user");
                return 1;
            }
        }
        const int ok = args.action == "add" ? onvif_tds_CreateUsers(&device, &user, nullptr)
                                            : onvif_tds_SetUser(&device, &user, nullptr);
        memset(user.Password, 0, sizeof(user.Password));
        if (!ok) {
            fprintf(stderr, "vx-onvif users: %s\n", error_text(&device).c_str());
            return 1;
        }
    } else if (args.action == "delete") {
        char name[100] = {};
        memcpy(name, args.name.data(), args.name.size());
        if (!onvif_tds_DeleteUsers(&device, name, nullptr)) {
            fprintf(stderr, "vx-onvif users: %s\n", error_text(&device).c_str());
            return 1;
        }
    }

    // Each action that succeeded comes here, and so does a call without an action, which is a
    // plain listing.
    tds_GetUsers_RES users {};
    if (!onvif_tds_GetUsers(&device, nullptr, &users)) {
        fprintf(stderr, "vx-onvif users: %s\n", error_text(&device).c_str());
        return 1;
    }
    for (_UserList* node = users.User; node != nullptr; node = node->next)
        printf("user: %s\t%s\n", node->User.Username, onvif_UserLevelToString(node->User.UserLevel));
    onvif_free_Users(&users.User);
    return 0;
}
