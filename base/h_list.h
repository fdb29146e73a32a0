// Doubly linked list of caller data pointers with an optional kit mutex.
#pragma once

#include "base/sys_os.h"

struct h_list_node {
    h_list_node* next;
    h_list_node* prev;
    void* data; // the caller's pointer
};

// The list owns its nodes. Data is the caller's, except that h_list_free_all_node
// and h_list_free_container also free() every non-null data pointer.
struct h_list {
    h_list_node* head;
    h_list_node* tail;
    SYS_MUTEX mutex; // null when the list is used without locking
};

// Every operation gives 0 (or null) for a null list or null data unless noted.

// New empty list, with a kit mutex when need_mutex; null when memory is short.
h_list* h_list_create(int need_mutex);

// New node holding data at the head / tail (under the mutex); 1, or 0 when memory is short.
int h_list_add_at_front(h_list* list, void* data);
int h_list_add_at_back(h_list* list, void* data);
// New node after the node `after` (at the head when after is null); 1 or 0.
int h_list_insert(h_list* list, h_list_node* after, void* data);

// Unlink and free the first / last node, not its data (under the mutex); 1 or 0.
int h_list_remove_from_front(h_list* list);
int h_list_remove_from_back(h_list* list);
int h_list_remove_from_front_no_lock(h_list* list);
// Unlinks and frees a node (not its data) without locking, for use inside a walk; 1.
int h_list_remove(h_list* list, h_list_node* node);
// Unlinks and frees the first node holding data (under the mutex); 1 when found.
int h_list_remove_data(h_list* list, void* data);

// Frees every node and its data and leaves the list empty (under the mutex).
void h_list_free_all_node(h_list* list);
// Frees every node and its data, then the mutex and the list. Null does nothing.
void h_list_free_container(h_list* list);

// Number of nodes, counted under the mutex.
int h_list_get_number_of_nodes(h_list* list);

// Walks: start takes the mutex (held until end) and returns the head / tail node;
// next returns the node's next / prev.
h_list_node* h_list_lookup_start(h_list* list);
h_list_node* h_list_lookup_next(h_list* list, h_list_node* node);
void h_list_lookup_end(h_list* list);
h_list_node* h_list_lookback_start(h_list* list);
h_list_node* h_list_lookback_next(h_list* list, h_list_node* node);
void h_list_lookback_end(h_list* list);

// Take / release the list's mutex.
int h_list_get_ownership(h_list* list);
void h_list_giveup_ownership(h_list* list);

// Head node, tail node, and 1 when empty (also for a null list), without locking.
h_list_node* h_list_get_from_front(h_list* list);
h_list_node* h_list_get_from_back(h_list* list);
int h_list_is_empty(h_list* list);
