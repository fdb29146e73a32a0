// Request bodies shared by the paged services.
#include "onvif/core/onvif_out_page.h"

#include "onvif/core/onvif_out_xml.h"

#include <cstdio>
#include <cstring>

int onvif_body_page(char* buf, int size, const char* prefix, const char* op, const onvif_PageRequest* req,
                    int limit_mode)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    // The results of the appends can be ignored: once a piece fails, the overflow flag turns the
    // later ones into no-ops and onvif_out_result gives -1.
    onvif_out_printf(&out, "<%s:%s>", prefix, op);
    char tag[64];
    if (req != nullptr) {
        if (limit_mode == ONVIF_PAGE_LIMIT_ALWAYS) {
            // A Limit of 5 with its flag set is sent as 5; with the flag clear, or with 0 or a
            // value above ONVIF_PAGE_MAX, the maximum is sent instead.
            int limit = req->LimitFlag && req->Limit >= 1 && req->Limit <= ONVIF_PAGE_MAX ? req->Limit
                                                                                         : ONVIF_PAGE_MAX;
            snprintf(tag, sizeof(tag), "%s:Limit", prefix);
            onvif_out_elem_int(&out, tag, limit);
        } else if (req->LimitFlag) {
            snprintf(tag, sizeof(tag), "%s:Limit", prefix);
            // In this mode the caller's number goes out without a range check, and without the
            // flag there is no Limit element at all.
            onvif_out_elem_int(&out, tag, req->Limit);
        }
        if (req->StartReferenceFlag) {
            // strnlen stops at the field's end, so a result equal to the field size means no NUL
            // was found; onvif_out_elem takes NUL-terminated text and would read on past the
            // field.
            if (strnlen(req->StartReference, sizeof(req->StartReference)) == sizeof(req->StartReference))
                return onvif_out_refuse(&out, op, "StartReference is not terminated");
            snprintf(tag, sizeof(tag), "%s:StartReference", prefix);
            onvif_out_elem(&out, tag, req->StartReference);
        }
    }
    onvif_out_printf(&out, "</%s:%s>", prefix, op);
    return onvif_out_result(&out);
}

int onvif_body_token_list(char* buf, int size, const char* prefix, const char* op, const onvif_TokenList* req)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    onvif_out_printf(&out, "<%s:%s>", prefix, op);
    char tag[64];
    snprintf(tag, sizeof(tag), "%s:Token", prefix);
    char what[64];
    snprintf(what, sizeof(what), "%s tokens", op);
    // req must not be null here, unlike in onvif_body_page. A count of 0 leaves n at 0, so the
    // operation element is written with no children.
    int n = onvif_out_count(what, req->TokenCount, ONVIF_PAGE_MAX);
    for (int i = 0; i < n; i++)
        onvif_out_elem(&out, tag, req->Token[i]);
    onvif_out_printf(&out, "</%s:%s>", prefix, op);
    return onvif_out_result(&out);
}

int onvif_body_token_slots(char* buf, int size, const char* prefix, const char* op, const onvif_TokenSlots* req)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    onvif_out_printf(&out, "<%s:%s>", prefix, op);
    char tag[64];
    snprintf(tag, sizeof(tag), "%s:Token", prefix);
    for (const auto& token : req->Token)
        if (token[0] != '\0')
            onvif_out_elem(&out, tag, token);
    onvif_out_printf(&out, "</%s:%s>", prefix, op);
    return onvif_out_result(&out);
}

void onvif_out_entity_open(ONVIF_OUT* out, const char* prefix, const char* op, const char* tag, const char* token)
{
    // The inner start tag stays without its ">" until the attribute is in. Both elements are left
    // open, so the caller has to close them in reverse order, as onvif_body_entity does.
    onvif_out_printf(out, "<%s:%s><%s:%s", prefix, op, prefix, tag);
    onvif_out_attr(out, "token", token);
    onvif_out_printf(out, ">");
}
