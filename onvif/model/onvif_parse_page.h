// Readers of the paged and token-list replies of the credential, access rules,
// schedule, access control and door control services.
//
// A paged reply carries NextStartReference before its entries; the reference is
// handed back in the next request, so one that does not fit its 99 characters is
// refused rather than cut (a cut one would ask for the next page from the wrong
// place). Array replies keep at most ONVIF_PAGE_MAX entries: a token-list reply
// keeps the first ones, while a page that holds more is refused, since the
// device's NextStartReference already points past the entries that would be
// dropped.
#pragma once

#include "base/xml_node.h"
#include "onvif/model/onvif_access_types.h"

#include <cstdint>

// Reads the NextStartReference child of response into ref (100 bytes). Returns 1
// with *present set when it has text, 1 with *present 0 when it is absent or
// empty, and 0 (one WARN line naming op) when it is longer than 99 characters.
int onvif_parse_next_ref(XMLN* response, const char* op, char* ref, int* present);

// The number of children in the run of elements named tag (from the first one).
int onvif_run_length(XMLN* parent, const char* tag);

// Logs that a page of op held count entries, more than one reply keeps.
void onvif_page_overflow_warn(const char* op, int count);

// Walks the run named tag into entries (zeroed first), keeping at most
// ONVIF_PAGE_MAX; the count is set to 0 first. Always 1.
template <typename T, typename Count>
int onvif_parse_array(XMLN* parent, const char* tag, T* entries, Count* count, int (*parse)(XMLN*, T*))
{
    *count = 0;
    for (XMLN* n = xml_node_soap_get(parent, tag); n != nullptr && soap_strcmp(n->name, tag) == 0; n = n->next) {
        if (int(*count) >= ONVIF_PAGE_MAX)
            break;
        T* e = &entries[*count];
        *e = T{};
        parse(n, e);
        (*count)++;
    }
    return 1;
}

// A paged array reply: the reference (bit NextStartReferenceFlag of res), then
// the entries. 0 when the reference is too long or the page holds more entries
// than one reply keeps (one WARN line each).
template <typename Res, typename T, typename Count>
int onvif_parse_page(XMLN* response, Res* res, const char* op, const char* tag, T* entries, Count* count,
    int (*parse)(XMLN*, T*))
{
    int present = 0;
    if (!onvif_parse_next_ref(response, op, res->NextStartReference, &present))
        return 0;
    res->NextStartReferenceFlag = present ? 1 : 0;
    int run = onvif_run_length(response, tag);
    if (run > ONVIF_PAGE_MAX) {
        onvif_page_overflow_warn(op, run);
        *count = 0;
        return 0;
    }
    return onvif_parse_array(response, tag, entries, count, parse);
}

// A paged list reply: the reference, then one node per entry of the run named
// tag, appended with add (a node that cannot be had is skipped) and filled by
// fill. 0 only when the reference is too long.
template <typename Res, typename Node>
int onvif_parse_page_list(XMLN* response, Res* res, const char* op, const char* tag, Node** head,
    Node* (*add)(Node**), void (*fill)(XMLN*, Node*))
{
    int present = 0;
    if (!onvif_parse_next_ref(response, op, res->NextStartReference, &present))
        return 0;
    res->NextStartReferenceFlag = present ? 1 : 0;
    for (XMLN* n = xml_node_soap_get(response, tag); n != nullptr && soap_strcmp(n->name, tag) == 0; n = n->next) {
        Node* node = add(head);
        if (node != nullptr)
            fill(n, node);
    }
    return 1;
}

// The same walk without a reference (the token-list replies).
template <typename Node>
int onvif_parse_list(XMLN* response, const char* tag, Node** head, Node* (*add)(Node**), void (*fill)(XMLN*, Node*))
{
    for (XMLN* n = xml_node_soap_get(response, tag); n != nullptr && soap_strcmp(n->name, tag) == 0; n = n->next) {
        Node* node = add(head);
        if (node != nullptr)
            fill(n, node);
    }
    return 1;
}
