// Registry of the consumer paths issued to subscribed devices.
#include "onvif/events/onvif_event_consumer.h"

#include "base/sys_log.h"
#include "base/sys_os.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Issues unguessable notification paths to devices and decides whether an incoming request target
// is one of them. Each device has one record with two slots: issuing fills the pending slot,
// confirming moves it to the current one, and discarding or revoking clears slots. Both slots are
// accepted, so notifications get through while a subscription is being replaced. Every access to
// the list happens under one mutex, and a record with both slots empty is dropped when a path is
// discarded or revoked.
constexpr int kTokenBytes = 16; // 128 random bits, written as 32 hex digits

struct ConsumerPaths {
    ONVIF_DEVICE* device;
    char current[ONVIF_CONSUMER_PATH_MAX]; // of the live subscription, or empty
    char pending[ONVIF_CONSUMER_PATH_MAX]; // of a Subscribe in flight, or empty
};

// The mutex lives as long as the process: receive threads may still ask while
// event support is being stopped.
SYS_MUTEX registry_mutex()
{
    static SYS_MUTEX mutex = sys_os_create_mutex();
    return mutex;
}

std::vector<ConsumerPaths>& registry()
{
    static std::vector<ConsumerPaths> paths;
    return paths;
}

// Call with the mutex held. The pointer leads into the vector, so adding or erasing a record makes
// it invalid.
ConsumerPaths* find(ONVIF_DEVICE* device)
{
    for (ConsumerPaths& p : registry())
        if (p.device == device)
            return &p;
    return nullptr;
}

void drop_if_empty(ONVIF_DEVICE* device)
{
    std::vector<ConsumerPaths>& all = registry();
    for (size_t i = 0; i < all.size(); i++) {
        if (all[i].device == device && all[i].current[0] == '\0' && all[i].pending[0] == '\0') {
            all.erase(all.begin() + long(i));
            return;
        }
    }
}

// Equal texts, compared without an early exit on the token.
bool same_path(const char* issued, const char* path, size_t len)
{
    // An empty slot matches nothing. The lengths are compared first, so the memory comparison
    // stays within both texts.
    return issued[0] != '\0' && strlen(issued) == len && CRYPTO_memcmp(issued, path, len) == 0;
}

} // namespace

int onvif_consumer_issue(ONVIF_DEVICE* device, int index, time_t now, char* path, int size)
{
    if (device == nullptr || path == nullptr || size <= 0)
        return 0;
    path[0] = '\0';
    unsigned char random[kTokenBytes];
    if (RAND_bytes(random, sizeof(random)) != 1) {
        log_ios_print(LL_ERROR, "%s, RAND_bytes failed\r\n", "onvif_consumer_issue");
        return 0;
    }
    char token[2 * kTokenBytes + 1];
    // Each step writes two digits and a NUL, which the next step overwrites; the last NUL lands at
    // index 32 of the 33 bytes.
    for (int i = 0; i < kTokenBytes; i++)
        snprintf(token + 2 * i, 3, "%02x", random[i]);
    char text[ONVIF_CONSUMER_PATH_MAX];
    int n = snprintf(text, sizeof(text), "/subscription%d/%lu/%s", index, (unsigned long)now, token);
    // Both buffers are checked before the registry is touched, so a path that does not fit is not
    // registered. Index 3 with a ten-digit time gives 26 characters before the token and 58 in
    // all, which needs 59 bytes.
    if (n < 0 || n >= int(sizeof(text)) || n >= size)
        return 0;
    sys_os_mutex_enter(registry_mutex());
    ConsumerPaths* p = find(device);
    if (p == nullptr) {
        try {
            registry().push_back(ConsumerPaths{device, "", ""});
        } catch (...) {
            sys_os_mutex_leave(registry_mutex());
            return 0;
        }
        p = &registry().back();
    }
    // An earlier pending path of the device is overwritten and refused from here on; the current
    // one is untouched.
    memcpy(p->pending, text, size_t(n) + 1);
    sys_os_mutex_leave(registry_mutex());
    memcpy(path, text, size_t(n) + 1);
    return 1;
}

void onvif_consumer_confirm(ONVIF_DEVICE* device)
{
    sys_os_mutex_enter(registry_mutex());
    ConsumerPaths* p = find(device);
    // With nothing pending the current path stays, so a repeated confirm changes nothing.
    if (p != nullptr && p->pending[0] != '\0') {
        memcpy(p->current, p->pending, sizeof(p->current));
        p->pending[0] = '\0';
    }
    sys_os_mutex_leave(registry_mutex());
}

void onvif_consumer_discard(ONVIF_DEVICE* device)
{
    sys_os_mutex_enter(registry_mutex());
    ConsumerPaths* p = find(device);
    if (p != nullptr) {
        p->pending[0] = '\0';
        // The record may be erased here, so p must not be used afterwards.
        drop_if_empty(device);
    }
    sys_os_mutex_leave(registry_mutex());
}

void onvif_consumer_revoke(ONVIF_DEVICE* device)
{
    sys_os_mutex_enter(registry_mutex());
    ConsumerPaths* p = find(device);
    if (p != nullptr) {
        p->current[0] = '\0';
        p->pending[0] = '\0';
        drop_if_empty(device);
    }
    sys_os_mutex_leave(registry_mutex());
}

int onvif_consumer_accepts(const char* target)
{
    if (target == nullptr || strncmp(target, "/subscription", 13) != 0)
        return 0;
    // The query is cut off before comparing, so "/subscription3/1/ab?x=1" is looked up as
    // "/subscription3/1/ab". A length of 96 or more cannot have been issued, since the limit
    // includes the NUL.
    size_t len = strcspn(target, "? \t");
    if (len >= ONVIF_CONSUMER_PATH_MAX)
        return 0;
    int found = 0;
    sys_os_mutex_enter(registry_mutex());
    for (const ConsumerPaths& p : registry())
        if (same_path(p.current, target, len) || same_path(p.pending, target, len))
            found = 1;
    sys_os_mutex_leave(registry_mutex());
    return found;
}
