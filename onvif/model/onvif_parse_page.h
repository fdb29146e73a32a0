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

// The array, page and list replies as one row each in the service's parse file:
//   ONVIF_ARRAY_PARSER(tcr, GetCredentials, "Credential", Credential, parse_Credential)
//     res->Credential[] with res->CredentialCount, at most ONVIF_PAGE_MAX;
//   ONVIF_PAGE_PARSER(tcr, GetCredentialList, "Credential", Credential, parse_Credential)
//     the same after NextStartReference;
//   ONVIF_LIST_PARSER(tac, GetAreas, "Area", Area, onvif_add_Area, fill_area)
//   ONVIF_PAGE_LIST_PARSER(tac, GetAreaList, "Area", Area, onvif_add_Area, fill_area)
//     one node per element appended to the list head res->Area.
// Each defines parse_<svc>_<Op>(XMLN*, <svc>_<Op>_RES*) as its header declares.
#define ONVIF_ARRAY_PARSER(svc, Op, tag, entries, parse)                                           \
    int parse_##svc##_##Op(XMLN* rsp, svc##_##Op##_RES* res)                                       \
    {                                                                                              \
        return onvif_parse_array(rsp, tag, res->entries, &res->entries##Count, parse);             \
    }
#define ONVIF_PAGE_PARSER(svc, Op, tag, entries, parse)                                            \
    int parse_##svc##_##Op(XMLN* rsp, svc##_##Op##_RES* res)                                       \
    {                                                                                              \
        return onvif_parse_page(rsp, res, #Op, tag, res->entries, &res->entries##Count, parse);    \
    }
#define ONVIF_LIST_PARSER(svc, Op, tag, head, add, fill)                                           \
    int parse_##svc##_##Op(XMLN* rsp, svc##_##Op##_RES* res)                                       \
    {                                                                                              \
        return onvif_parse_list(rsp, tag, &res->head, add, fill);                                  \
    }
#define ONVIF_PAGE_LIST_PARSER(svc, Op, tag, head, add, fill)                                      \
    int parse_##svc##_##Op(XMLN* rsp, svc##_##Op##_RES* res)                                       \
    {                                                                                              \
        return onvif_parse_page_list(rsp, res, #Op, tag, &res->head, add, fill);                   \
    }
