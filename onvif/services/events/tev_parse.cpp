// Reply parsers of the events service: subscription references, event
// properties and notification messages (WS-BaseNotification, ONVIF events).
#include "onvif/services/events/tev_parse.h"

#include "base/sys_log.h"
#include "base/xml_writer.h"
#include "onvif/model/onvif_enums.h"
#include "onvif/model/onvif_list_tail.h"
#include "onvif/model/onvif_parse_common.h"
#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_media_cfg.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/onvif_util.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Goes on from node instead of starting again at the parent, so a walk over a long list passes
// each sibling once. Siblings with other names may lie in between and are stepped over.
XMLN* next_same(XMLN* node)
{
    for (XMLN* n = node->next; n; n = n->next)
        if (n->type == NTYPE_TAG && soap_strcmp(n->name, node->name) == 0)
            return n;
    return nullptr;
}

// Same-name walk over text values, at most ONVIF_EVENT_PROP_MAX.
void read_texts(XMLN* parent, const char* name, char (*dst)[256], int32_t* count)
{
    *count = 0;
    for (XMLN* n = xml_node_soap_get(parent, name); n && *count < ONVIF_EVENT_PROP_MAX; n = next_same(n)) {
        // An element without text takes no slot, so the filled entries stay contiguous: the texts
        // "a", "" and "b" give a count of 2.
        if (n->data && n->data_len > 0)
            onvif_copy_text(dst[(*count)++], 256, n->data);
    }
}

// When the child is absent *t keeps its earlier value, so the caller must have set it beforehand.
void read_time(XMLN* parent, const char* name, time_t* t)
{
    const char* text = onvif_child_text(parent, name);
    if (text)
        parse_XSDDatetime(text, t);
}

const char kAddressingNs[] = "http://www.w3.org/2005/08/addressing";

// The namespace prefix of a name ("" for none).
std::string prefix_of(const char* name)
{
    const char* colon = strchr(name, ':');
    return colon ? std::string(name, size_t(colon - name)) : std::string();
}

// The value node declares prefix with (xmlns:prefix, or xmlns for ""), or null.
const char* own_declaration(XMLN* node, const std::string& prefix)
{
    for (XMLN* a = node->first_attr; a; a = a->next) {
        if (a->type != NTYPE_ATTRIB || a->name == nullptr)
            continue;
        // The six characters of "xmlns:" are skipped before comparing, so xmlns:tt matches the
        // prefix tt, and the empty prefix matches only a plain xmlns. A declaration without a
        // value returns "", which callers must keep apart from null, meaning not declared here.
        if (prefix.empty() ? strcmp(a->name, "xmlns") == 0
                           : strncmp(a->name, "xmlns:", 6) == 0 && prefix == a->name + 6)
            return a->data ? a->data : "";
    }
    return nullptr;
}

// The namespace prefix is bound to above node, or null when none of its ancestors binds it.
const char* inherited_declaration(XMLN* node, const std::string& prefix)
{
    // The search begins at the parent and stops at the first match, because in XML the nearest
    // declaration hides those further out.
    for (XMLN* up = node->parent; up; up = up->parent) {
        if (const char* value = own_declaration(up, prefix))
            return value;
    }
    return nullptr;
}

// Every prefix the subtree's element and attribute names use; unprefixed
// element names count as the default namespace ("").
void collect_prefixes(XMLN* node, std::set<std::string>& out)
{
    // Iterative, so a deep subtree cannot exhaust the stack.
    std::vector<XMLN*> todo{node};
    while (!todo.empty()) {
        XMLN* n = todo.back();
        todo.pop_back();
        // Inserted even when empty, since an unprefixed element name depends on the default
        // namespace.
        out.insert(prefix_of(n->name));
        for (XMLN* a = n->first_attr; a; a = a->next) {
            if (a->type != NTYPE_ATTRIB || a->name == nullptr)
                continue;
            // An unprefixed attribute belongs to no namespace, so unlike an element it does not
            // call for the default one. The xmlns attributes are declarations and not uses, and
            // xml is bound by the XML standard itself.
            std::string p = prefix_of(a->name);
            if (!p.empty() && p != "xmlns" && p != "xml")
                out.insert(p);
        }
        // A prefix that a descendant declares for itself is collected too. If an ancestor of the
        // parameter also binds it, that binding is added on top, and the inner declaration still
        // overrides it.
        for (XMLN* c = n->first_child; c; c = c->next) {
            if (c->type == NTYPE_TAG && c->name != nullptr)
                todo.push_back(c);
        }
    }
}

// What a reference parameter needs on its start tag to stand alone as a header
// block: the namespaces it uses that an ancestor in the reply declared (our
// envelope does not), and wsa:IsReferenceParameter="true" (WS-Addressing 1.0,
// 3.3), under a prefix of our own when the element binds "wsa" to another URI.
std::string header_block_attributes(XMLN* param)
{
    std::string extra;
    std::set<std::string> prefixes;
    collect_prefixes(param, prefixes);
    // From here on wsa holds the URI that the prefix wsa will have on the finished start tag, or
    // null when neither the element nor an ancestor binds it.
    const char* wsa = own_declaration(param, "wsa");
    for (const std::string& p : prefixes) {
        // The element already carries this declaration, and a second one would repeat an
        // attribute, which is not well-formed XML.
        if (own_declaration(param, p) != nullptr)
            continue;
        // Null means that the prefix is bound only further down or nowhere, so there is no outer
        // binding to carry over.
        const char* value = inherited_declaration(param, p);
        if (value == nullptr)
            continue;
        extra += p.empty() ? " xmlns=\"" : " xmlns:" + p + "=\"";
        extra += value;
        extra += '"';
        // The inherited binding now stands on this tag as well, so the choice of prefix below has
        // to reckon with it.
        if (p == "wsa")
            wsa = value;
    }
    // An element that already has the marker gets only the missing namespaces.
    for (XMLN* a = param->first_attr; a; a = a->next) {
        if (a->type == NTYPE_ATTRIB && a->name && soap_strcmp(a->name, "IsReferenceParameter") == 0)
            return extra;
    }
    // With wsa unbound the marker relies on the envelope around the block to declare that prefix.
    // If wsa means some other URI here, the marker would land in the wrong namespace, hence the
    // separate vxwsa prefix declared along with it.
    if (wsa == nullptr || strcmp(wsa, kAddressingNs) == 0)
        extra += " wsa:IsReferenceParameter=\"true\"";
    else
        extra += std::string(" xmlns:vxwsa=\"") + kAddressingNs + "\" vxwsa:IsReferenceParameter=\"true\"";
    return extra;
}

// Every child element of ReferenceParameters written out in order, each ready
// to be sent back as a header block of its own; or the element's own text when
// it has no children. They are sent back whole in later headers, so a part of
// them is no use: 0 when they do not fit in size.
int read_reference_parameters(XMLN* params, char* dst, int size)
{
    dst[0] = '\0';
    int len = 0;
    bool any = false;
    for (XMLN* c = params->first_child; c; c = c->next) {
        if (c->type != NTYPE_TAG || c->name == nullptr)
            continue;
        any = true;
        // Each child is written straight behind the previous ones, with only the remaining room
        // offered; a negative result means it did not fit or could not be written.
        int n = xml_write_buf(c, dst + len, size - len);
        const std::string extra = n < 0 ? std::string() : header_block_attributes(c);
        // The sum covers the text plus the attributes still to be inserted, and the comparison
        // leaves a byte for the terminator: with a size of 512 at most 511 characters are
        // accepted. It must come before the move below, which shifts text by the length of extra.
        if (n < 0 || len + n + int(extra.size()) >= size) {
            dst[0] = '\0';
            return 0;
        }
        // The attributes go right behind "<name".
        char* at = dst + len + 1 + strlen(c->name);
        // Opens a gap for the attributes by moving the rest of the element together with its
        // terminator. For "<a>1</a>", n is 8 and the gap starts at offset 2, so 7 bytes move.
        // Source and target overlap, which rules out memcpy.
        memmove(at + extra.size(), at, size_t(dst + len + n - at) + 1);
        memcpy(at, extra.data(), extra.size());
        len += n + int(extra.size());
    }
    // Own text counts only when no child element was found. The result is kept as XML text, where
    // a bare '<' would open a tag, so such text is refused, as is text that leaves no room for the
    // terminator. With neither children nor text the result is an empty string and 1.
    if (!any && params->data && params->data_len > 0) {
        if (params->data_len >= size || strchr(params->data, '<') != nullptr) {
            dst[0] = '\0';
            return 0;
        }
        onvif_copy_text(dst, size, params->data);
    }
    return 1;
}

// Address and reference parameters of a SubscriptionReference; 0 when missing.
int read_subscription_reference(XMLN* p_node, char* address, int asize, char* params, int psize)
{
    XMLN* ref = xml_node_soap_get(p_node, "SubscriptionReference");
    if (ref == nullptr) {
        log_ios_print(LL_ERROR, "%s, Handle failed\r\n", __FUNCTION__);
        return 0;
    }
    const char* text = onvif_child_text(ref, "Address");
    // Falls back to text placed directly inside SubscriptionReference when there is no Address
    // child with text.
    if (text == nullptr && ref->data && ref->data_len > 0)
        text = ref->data;
    // An address that cannot be parsed is emptied but does not fail the call, so a result of 1
    // does not promise a usable address; callers have to look at the string.
    if (text && onvif_parse_uri(text, address, asize) != 0)
        address[0] = '\0';
    // ReferenceParameters is optional: without it params is left as it was and the result is still
    // 1.
    XMLN* rp = xml_node_soap_get(ref, "ReferenceParameters");
    if (rp && !read_reference_parameters(rp, params, psize)) {
        log_ios_print(LL_ERROR, "%s, reference parameters do not fit\r\n", __FUNCTION__);
        return 0;
    }
    return 1;
}

} // namespace

int parse_Message(XMLN* p_node, onvif_Message* p_res)
{
    // The notification wraps one Message element in another, and p_node is the outer one. If the
    // inner one is missing, the record stays untouched.
    XMLN* msg = xml_node_soap_get(p_node, "Message");
    if (msg == nullptr)
        return 1;
    const char* t = xml_attr_get(msg, "UtcTime");
    if (t)
        parse_XSDDatetime(t, &p_res->UtcTime);
    // The flag records that the attribute was present, which the enum value alone could not tell.
    t = xml_attr_get(msg, "PropertyOperation");
    if (t) {
        p_res->PropertyOperation = onvif_StringToPropertyOperation(t);
        p_res->PropertyOperationFlag = 1;
    }
    if (onvif_child_into(msg, "Source", parse_ItemList, &p_res->Source))
        p_res->SourceFlag = 1;
    if (onvif_child_into(msg, "Key", parse_ItemList, &p_res->Key))
        p_res->KeyFlag = 1;
    if (onvif_child_into(msg, "Data", parse_ItemList, &p_res->Data))
        p_res->DataFlag = 1;
    return 1;
}

int parse_NotificationMessage(XMLN* p_node, onvif_NotificationMessage* p_res)
{
    XMLN* n = xml_node_soap_get(p_node, "SubscriptionReference");
    if (n)
        VX_CHILD_TEXT(n, "Address", p_res->SubscriptionReference);
    n = xml_node_soap_get(p_node, "Topic");
    // The dialect is taken only together with a topic text, so an empty Topic element leaves both
    // fields alone.
    if (n && n->data && n->data_len > 0) {
        const char* dialect = xml_attr_get(n, "Dialect");
        if (dialect)
            onvif_copy_text(p_res->Dialect, sizeof(p_res->Dialect), dialect);
        onvif_copy_text(p_res->Topic, sizeof(p_res->Topic), n->data);
    }
    n = xml_node_soap_get(p_node, "ProducerReference");
    if (n)
        VX_CHILD_TEXT(n, "Address", p_res->ProducerReference);
    n = xml_node_soap_get(p_node, "Message");
    if (n)
        parse_Message(n, &p_res->Message);
    return 1;
}

namespace {

// Shared by both public readers; a negative max_messages means no limit.
int read_notification_messages(XMLN* p_node, _NotificationMessageList** p_head, int max_messages)
{
    OnvifListTail<_NotificationMessageList> tail(p_head);
    int seen = 0;
    for (XMLN* n = xml_node_soap_get(p_node, "NotificationMessage"); n; n = next_same(n)) {
        // Tested before anything is appended, so a limit of 0 keeps no message at all.
        if (max_messages >= 0 && seen >= max_messages) {
            // n is the first message not kept, so counting on from seen gives the total: with a
            // limit of 2 and 5 messages, seen is 2 and the loop adds 3.
            int sent = seen;
            for (; n; n = next_same(n))
                sent++;
            log_ios_print(LL_WARN, "%s, %d messages came where %d were asked for; the rest are dropped\r\n",
                "parse_NotifyMessage", sent, max_messages);
            break;
        }
        // Counted before the append, so a message lost to a failed append still uses up one place
        // of the limit.
        seen++;
        _NotificationMessageList* item = tail.append(&onvif_add_NotificationMessage);
        if (item)
            parse_NotificationMessage(n, &item->NotificationMessage);
    }
    return 1;
}

} // namespace

int parse_NotifyMessage(XMLN* p_node, _NotificationMessageList** p_head)
{
    return read_notification_messages(p_node, p_head, -1);
}

int parse_NotifyMessage_limited(XMLN* p_node, _NotificationMessageList** p_head, int max_messages)
{
    // A negative limit is turned into 0 because the shared reader would take it as unlimited.
    return read_notification_messages(p_node, p_head, max_messages < 0 ? 0 : max_messages);
}

int parse_tev_GetServiceCapabilities(XMLN* p_node, onvif_EventCapabilities* p_res)
{
    if (onvif_child_into(p_node, "Capabilities", parse_EventServiceCapabilities, p_res))
        p_res->support = 1;
    // support is set above but not cleared, so the 0 for a missing Capabilities element depends on
    // a record that came in zeroed.
    return p_res->support;
}

int parse_tev_GetEventProperties(XMLN* p_node, tev_GetEventProperties_RES* p_res)
{
    read_texts(p_node, "TopicNamespaceLocation", p_res->TopicNamespaceLocation,
        &p_res->sizeTopicNamespaceLocation);
    VX_CHILD_BOOL(p_node, "FixedTopicSet", p_res->FixedTopicSet);
    XMLN* set = xml_node_soap_get(p_node, "TopicSet");
    if (set) {
        // The element is measured first and then written into a buffer of that length plus 8
        // bytes.
        int len = xml_calc_buf_len(set);
        if (len > 0) {
            // The field must hold null or a heap pointer on entry, since a text from an earlier
            // parse is released here before it is replaced.
            free(p_res->TopicSet);
            p_res->TopicSet = static_cast<char*>(calloc(1, size_t(len) + 8));
            // A failed write leaves an empty string instead of a partial document, and a failed
            // allocation leaves null. The function returns 1 in both cases.
            if (p_res->TopicSet && xml_write_buf(set, p_res->TopicSet, len + 8) < 0)
                p_res->TopicSet[0] = '\0';
        }
    }
    read_texts(p_node, "TopicExpressionDialect", p_res->TopicExpressionDialect,
        &p_res->sizeTopicExpressionDialect);
    read_texts(p_node, "MessageContentFilterDialect", p_res->MessageContentFilterDialect,
        &p_res->sizeMessageContentFilterDialect);
    read_texts(p_node, "ProducerPropertiesFilterDialect", p_res->ProducerPropertiesFilterDialect,
        &p_res->sizeProducerPropertiesFilterDialect);
    read_texts(p_node, "MessageContentSchemaLocation", p_res->MessageContentSchemaLocation,
        &p_res->sizeMessageContentSchemaLocation);
    return 1;
}

void tev_free_GetEventProperties_RES(tev_GetEventProperties_RES* res)
{
    if (res == nullptr)
        return;
    free(res->TopicSet);
    // Clearing the pointer along with the rest makes a second call harmless, as free accepts null.
    memset(res, 0, sizeof(*res));
}

int parse_tev_Subscribe(XMLN* p_node, tev_Subscribe_RES* p_res)
{
    return read_subscription_reference(p_node, p_res->Address, sizeof(p_res->Address),
        p_res->ReferenceParameters, sizeof(p_res->ReferenceParameters));
}

int parse_tev_CreatePullPointSubscription(XMLN* p_node, tev_CreatePullPointSubscription_RES* p_res)
{
    // Without a usable reference the reply fails before the times are read; missing times do not
    // make it fail.
    if (!read_subscription_reference(p_node, p_res->Address, sizeof(p_res->Address),
            p_res->ReferenceParameters, sizeof(p_res->ReferenceParameters)))
        return 0;
    read_time(p_node, "CurrentTime", &p_res->CurrentTime);
    read_time(p_node, "TerminationTime", &p_res->TerminationTime);
    return 1;
}

int parse_tev_PullMessages(XMLN* p_node, tev_PullMessages_RES* p_res)
{
    read_time(p_node, "CurrentTime", &p_res->CurrentTime);
    read_time(p_node, "TerminationTime", &p_res->TerminationTime);
    // The limit is an input read from the reply record itself, so it must be set before parsing. A
    // set flag with a limit of 0 drops every message.
    if (p_res->MessageLimitFlag)
        return parse_NotifyMessage_limited(p_node, &p_res->NotifyMessages, p_res->MessageLimit);
    return parse_NotifyMessage(p_node, &p_res->NotifyMessages);
}

void reset_tev_PullMessages(tev_PullMessages_RES* p_res)
{
    // The fields are cleared one by one because zeroing the whole record would also clear
    // MessageLimitFlag, and the parser would then keep every message.
    p_res->CurrentTime = 0;
    p_res->TerminationTime = 0;
    p_res->NotifyMessages = nullptr;
}

int parse_tev_GetMessages(XMLN* p_node, tev_GetMessages_RES* p_res)
{
    return parse_NotifyMessage(p_node, &p_res->NotifyMessages);
}
