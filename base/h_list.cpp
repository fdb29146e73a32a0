// Doubly linked list of caller data pointers with an optional kit mutex.
#include "base/h_list.h"

#include <cstdlib>

namespace {

// Does nothing for a list made without a mutex, so the public functions call it unconditionally.
void list_lock(h_list* list)
{
    if (list->mutex != nullptr)
        sys_os_mutex_enter(list->mutex);
}

void list_unlock(h_list* list)
{
    if (list->mutex != nullptr)
        sys_os_mutex_leave(list->mutex);
}

// The links start out null from calloc; link_after sets them once the node joins a list.
h_list_node* new_node(void* data)
{
    h_list_node* node = static_cast<h_list_node*>(calloc(1, sizeof(h_list_node)));
    if (node != nullptr)
        node->data = data;
    return node;
}

// Links node after `after` (at the head when after is null).
void link_after(h_list* list, h_list_node* after, h_list_node* node)
{
    // With no predecessor the node becomes the head, and in an empty list the tail as well.
    if (after == nullptr) {
        node->prev = nullptr;
        node->next = list->head;
        if (list->head != nullptr)
            list->head->prev = node;
        else
            list->tail = node;
        // Replaced last, because the lines above still need the old head.
        list->head = node;
        return;
    }
    node->prev = after;
    node->next = after->next;
    if (after->next != nullptr)
        after->next->prev = node;
    else
        list->tail = node;
    // Overwritten last, because the old successor is read from it above.
    after->next = node;
}

// Unlinks a node after checking that its neighbours (or the list's ends) point
// back at it, so a node of another list cannot damage this one.
bool unlink_node(h_list* list, h_list_node* node)
{
    if ((node->prev == nullptr ? list->head != node : node->prev->next != node) ||
        (node->next == nullptr ? list->tail != node : node->next->prev != node))
        return false;
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else
        list->head = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    else
        list->tail = node->prev;
    return true;
}

// Shared by the three end removals. Pass lock as false when the caller already holds the mutex.
// The data pointer goes with the node, so a caller that still needs the data must fetch it first.
int remove_end(h_list* list, bool front, bool lock)
{
    if (list == nullptr)
        return 0;
    if (lock)
        list_lock(list);
    h_list_node* node = front ? list->head : list->tail;
    int removed = 0;
    // An empty list has a null end, and the result stays 0.
    if (node != nullptr && unlink_node(list, node)) {
        free(node);
        removed = 1;
    }
    if (lock)
        list_unlock(list);
    return removed;
}

// Frees all nodes and their data; the caller holds the mutex.
void free_nodes(h_list* list)
{
    h_list_node* node = list->head;
    while (node != nullptr) {
        // Read before the node is freed, since the link lives inside it.
        h_list_node* next = node->next;
        // The data must therefore come from malloc or calloc and must not be shared with another
        // owner.
        free(node->data);
        free(node);
        node = next;
    }
    // Clearing both ends makes the list empty and ready for new nodes.
    list->head = nullptr;
    list->tail = nullptr;
}

} // namespace

h_list* h_list_create(int need_mutex)
{
    h_list* list = static_cast<h_list*>(calloc(1, sizeof(h_list)));
    if (list == nullptr)
        return nullptr;
    if (need_mutex) {
        list->mutex = sys_os_create_mutex();
        if (list->mutex == nullptr) {
            // A list that asked for a mutex is not handed out without one.
            free(list);
            return nullptr;
        }
    }
    return list;
}

int h_list_add_at_front(h_list* list, void* data)
{
    return h_list_insert(list, nullptr, data);
}

int h_list_add_at_back(h_list* list, void* data)
{
    if (list == nullptr || data == nullptr)
        return 0;
    // Allocated before locking, so a failure here has nothing to unlock.
    h_list_node* node = new_node(data);
    if (node == nullptr)
        return 0;
    list_lock(list);
    // The tail is read under the mutex, which is why this does not go through h_list_insert: the
    // caller would have to read it before locking. In an empty list the tail is null and
    // link_after puts the node at the head.
    link_after(list, list->tail, node);
    list_unlock(list);
    return 1;
}

int h_list_insert(h_list* list, h_list_node* after, void* data)
{
    if (list == nullptr || data == nullptr)
        return 0;
    h_list_node* node = new_node(data);
    if (node == nullptr)
        return 0;
    list_lock(list);
    link_after(list, after, node);
    list_unlock(list);
    return 1;
}

int h_list_remove_from_front(h_list* list)
{
    return remove_end(list, true, true);
}

int h_list_remove_from_back(h_list* list)
{
    return remove_end(list, false, true);
}

int h_list_remove_from_front_no_lock(h_list* list)
{
    return remove_end(list, true, false);
}

// The caller must hold the mutex, normally from h_list_lookup_start. In a walk, fetch the next
// node before calling this, because the node is freed here.
int h_list_remove(h_list* list, h_list_node* node)
{
    if (list == nullptr || node == nullptr)
        return 0;
    if (!unlink_node(list, node))
        return 0;
    free(node);
    return 1;
}

int h_list_remove_data(h_list* list, void* data)
{
    if (list == nullptr || data == nullptr)
        return 0;
    list_lock(list);
    int removed = 0;
    for (h_list_node* node = list->head; node != nullptr; node = node->next) {
        // Compares the pointers, not what they point to; a second node with the same pointer stays
        // in the list.
        if (node->data == data) {
            unlink_node(list, node);
            free(node);
            removed = 1;
            // Leaving at once matters, as the loop step would read the freed node.
            break;
        }
    }
    list_unlock(list);
    return removed;
}

void h_list_free_all_node(h_list* list)
{
    if (list == nullptr)
        return;
    list_lock(list);
    free_nodes(list);
    list_unlock(list);
}

void h_list_free_container(h_list* list)
{
    if (list == nullptr)
        return;
    list_lock(list);
    free_nodes(list);
    // Released before it is destroyed. No other thread may still use the list at this point, since
    // the record itself is freed next.
    list_unlock(list);
    sys_os_destroy_sig_mutex(list->mutex);
    free(list);
}

int h_list_get_number_of_nodes(h_list* list)
{
    if (list == nullptr)
        return 0;
    list_lock(list);
    int count = 0;
    for (h_list_node* node = list->head; node != nullptr; node = node->next)
        count++;
    list_unlock(list);
    return count;
}

// The mutex is held on return even when the list is empty and the result is null, so
// h_list_lookup_end must follow in that case too.
h_list_node* h_list_lookup_start(h_list* list)
{
    if (list == nullptr)
        return nullptr;
    list_lock(list);
    return list->head;
}

// Takes no lock of its own and relies on the one held since h_list_lookup_start.
h_list_node* h_list_lookup_next(h_list* list, h_list_node* node)
{
    if (list == nullptr || node == nullptr)
        return nullptr;
    return node->next;
}

void h_list_lookup_end(h_list* list)
{
    if (list != nullptr)
        list_unlock(list);
}

// Mirror of h_list_lookup_start from the tail; here too an empty list returns null with the mutex
// held.
h_list_node* h_list_lookback_start(h_list* list)
{
    if (list == nullptr)
        return nullptr;
    list_lock(list);
    return list->tail;
}

h_list_node* h_list_lookback_next(h_list* list, h_list_node* node)
{
    if (list == nullptr || node == nullptr)
        return nullptr;
    return node->prev;
}

void h_list_lookback_end(h_list* list)
{
    if (list != nullptr)
        list_unlock(list);
}

// Gives 1 for a list without a mutex as well, where nothing is locked.
int h_list_get_ownership(h_list* list)
{
    if (list == nullptr)
        return 0;
    list_lock(list);
    return 1;
}

void h_list_giveup_ownership(h_list* list)
{
    if (list != nullptr)
        list_unlock(list);
}

// The node can be freed by another thread unless the caller holds the list's mutex while using it.
h_list_node* h_list_get_from_front(h_list* list)
{
    return list == nullptr ? nullptr : list->head;
}

h_list_node* h_list_get_from_back(h_list* list)
{
    return list == nullptr ? nullptr : list->tail;
}

int h_list_is_empty(h_list* list)
{
    return list == nullptr || list->head == nullptr ? 1 : 0;
}
