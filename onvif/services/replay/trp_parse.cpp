// Reply parsers of the replay service.
#include "onvif/services/replay/trp_parse.h"

#include "onvif/model/onvif_parse_common.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/onvif_util.h"
#include "onvif/model/tds_parse_svc.h"

#include <cstring>

// Reads replay replies into caller-zeroed records, using rows for single-child replies and
// handwritten checks for the replay address and the session timeout.
ONVIF_CHILD_PARSER(trp, GetServiceCapabilities, "Capabilities", ONVIF_INTO_CAPS(parse_ReplayServiceCapabilities))

int parse_trp_GetReplayUri(XMLN* p_node, trp_GetReplayUri_RES* p_res)
{
    const char* uri = onvif_child_text(p_node, "Uri");
    if (uri == nullptr)
        return 0;
    size_t len = strlen(uri);
    // Both limits are inclusive: lengths 8 and 299 pass, 7 and 300 fail before anything is stored.
    if (len < 8 || len > 299)
        return 0;
    // onvif_parse_uri signals success with 0, so its result is turned into this parser's 1.
    return onvif_parse_uri(uri, p_res->Uri, int(sizeof(p_res->Uri))) == 0 ? 1 : 0;
}

int parse_ReplayConfiguration(XMLN* node, onvif_ReplayConfiguration* cfg)
{
    const char* t = onvif_child_text(node, "SessionTimeout");
    // Malformed text resets the timeout to 0; an absent element leaves it untouched.
    if (t != nullptr && !parse_XSDDuration(t, &cfg->SessionTimeout))
        cfg->SessionTimeout = 0;
    return 1;
}

ONVIF_CHILD_PARSER(trp, GetReplayConfiguration, "Configuration", ONVIF_INTO_RECORD(parse_ReplayConfiguration))
