// The list hand-over shared by the device-state reads: a list read into a fresh
// head replaces the device's list only when the read succeeded.
#pragma once

// ok: result of the read that filled fresh. On success the device's list (held)
// is freed and fresh takes its place; on failure held is untouched and whatever
// a failed parse left in fresh is freed. Returns ok as 1 or 0; fresh is null
// afterwards either way.
template <class Node> int onvif_read_replace_list(int ok, Node*& fresh, Node*& held, void (*free_list)(Node**))
{
    if (!ok) {
        free_list(&fresh);
        return 0;
    }
    free_list(&held);
    held = fresh;
    fresh = nullptr;
    return 1;
}
