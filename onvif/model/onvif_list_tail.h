// Appending many nodes to one ONVIF record list without walking it per node,
// and the count of links the plain appends walk.
#pragma once

// Links walked so far by the onvif_add_<Type> functions on their way to a tail,
// summed over all lists and threads. Parsers that add many nodes append
// through an OnvifListTail instead, so a test reads this to bound their work.
long long onvif_list_walk_steps();

// Appends to one list at a remembered tail: the list is walked once, when the
// appender is made, not once per node. add is the list's onvif_add_<Type>.
template <class N> class OnvifListTail {
public:
    explicit OnvifListTail(N** head) : link_(head)
    {
        while (*link_ != nullptr)
            link_ = &(*link_)->next;
    }
    // A new zero-filled node linked at the tail; null (list unchanged) when
    // memory is short.
    N* append(N* (*add)(N**))
    {
        N* fresh = nullptr;
        N* node = add(&fresh); // an empty list: nothing to walk
        if (node != nullptr) {
            *link_ = node;
            link_ = &node->next;
        }
        return node;
    }

private:
    N** link_;
};
