// Readers of the paged and token-list replies shared by five services.
#include "onvif/model/onvif_parse_page.h"

#include "base/sys_log.h"
#include "onvif/model/onvif_parse_common.h"

#include <cstring>

int onvif_parse_next_ref(XMLN* response, const char* op, char* ref, int* present)
{
    *present = 0;
    const char* text = onvif_child_text(response, "NextStartReference");
    if (text == nullptr || text[0] == '\0')
        return 1;
    size_t len = strlen(text);
    // ref holds 100 bytes: 99 characters plus the terminator. A longer text leaves ref untouched
    // and *present at 0.
    if (len > 99) {
        log_ios_print(LL_WARN, "[ONVIF] %s: NextStartReference of %zu characters is longer than 99\n", op, len);
        return 0;
    }
    // The extra byte copies the terminator, so ref needs no clearing first.
    memcpy(ref, text, len + 1);
    *present = 1;
    return 1;
}

int onvif_run_length(XMLN* parent, const char* tag)
{
    int n = 0;
    // Uses the same stop condition as onvif_parse_array, so the count equals the entries that walk
    // would meet.
    for (XMLN* c = xml_node_soap_get(parent, tag); c != nullptr && soap_strcmp(c->name, tag) == 0; c = c->next)
        n++;
    return n;
}

void onvif_page_overflow_warn(const char* op, int count)
{
    log_ios_print(LL_WARN, "[ONVIF] %s: a page of %d entries holds more than %d\n", op, count, ONVIF_PAGE_MAX);
}
