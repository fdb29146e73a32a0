// The two readers behind the reply parsers that only move one element: one
// child element of the response into the reply record (or one of its fields),
// and one list node per element of a run. Each such parser is one descriptor
// row in its service's parse file:
//
//   ONVIF_CHILD_PARSER(trc, GetRecordingOptions, "Options", ONVIF_INTO_RECORD(parse_RecordingOptions))
//   ONVIF_CHILD_PARSER(trc, CreateTrack, "TrackToken", ONVIF_INTO_TEXT(TrackToken))
//   ONVIF_RUN_PARSER(trc, GetRecordings, "RecordingItem", Recordings, Recording, parse_Recording)
//
// which defines parse_<svc>_<Op>(XMLN*, <svc>_<Op>_RES*) as its header declares.
#pragma once

#include "base/xml_node.h"

#include <cstddef>
#include <cstdint>

// What the one child element becomes.
enum class OnvifInto : uint8_t {
    Record, // read by the row's reader into the record or one of its fields
    Text,   // its text, cut to the field's size
    Bool,   // its text as a boolean, into a one-byte field
};

typedef struct {
    const char* element;             // the child of the response element
    OnvifInto into;
    size_t offset;                   // the field's place in the reply record (0: the record)
    size_t bound;                    // the field's size
    void (*read)(XMLN*, void*);      // Record: the element's reader
    int (*result)(const void* res);  // what the parser returns once read; null: 1
} ONVIF_CHILD_ROW;

typedef struct {
    const char* element;              // each element of the run
    size_t head;                      // the list head's place in the reply record
    void* (*add)(void* head);         // appends a node to the list at head; null when none can be had
    void (*fill)(XMLN*, void* node);  // fills a node from its element
} ONVIF_RUN_ROW;

// Reads the first child of response named row.element, when there is one, into
// res. Returns row.result(res), or 1.
int onvif_read_child(XMLN* response, void* res, const ONVIF_CHILD_ROW& row);

// Appends one node per element of the run named row.element (from the first
// one); an element whose node cannot be had is skipped. Always 1.
int onvif_read_run(XMLN* response, void* res, const ONVIF_RUN_ROW& row);

// The child reading inside an element parser: the first child of parent named
// element, when there is one, read by read(child, dst) (its result is not kept).
// Returns 1 when the child was there (a presence flag follows it), else 0.
template <typename Read, typename Dst> int onvif_child_into(XMLN* parent, const char* element, Read read, Dst dst)
{
    XMLN* child = xml_node_soap_get(parent, element);
    if (child == nullptr)
        return 0;
    read(child, dst);
    return 1;
}

namespace onvif_rows_detail {

template <typename T> struct arg_of;
template <typename R, typename T> struct arg_of<R (*)(XMLN*, T*)> {
    using type = T;
};
template <auto F> void read_thunk(XMLN* node, void* dst)
{
    F(node, static_cast<typename arg_of<decltype(F)>::type*>(dst));
}

template <typename Res> int support_of(const void* res)
{
    return static_cast<const Res*>(res)->support;
}

template <size_t N> constexpr size_t one_byte()
{
    static_assert(N == 1, "a boolean row reads into a one-byte field");
    return N;
}

template <typename Node, Node* (*Add)(Node**)> void* add_thunk(void* head)
{
    return Add(static_cast<Node**>(head));
}

} // namespace onvif_rows_detail

// The reading of a child row, inside ONVIF_CHILD_PARSER (Res is the reply record).
#define ONVIF_INTO_RECORD(read)                                                                    \
    OnvifInto::Record, 0, sizeof(Res), &onvif_rows_detail::read_thunk<&read>, nullptr
// The same, returning the record's support bit (the service capabilities).
#define ONVIF_INTO_CAPS(read)                                                                      \
    OnvifInto::Record, 0, sizeof(Res), &onvif_rows_detail::read_thunk<&read>,                      \
        &onvif_rows_detail::support_of<Res>
#define ONVIF_INTO_FIELD(field, read)                                                              \
    OnvifInto::Record, offsetof(Res, field), sizeof(Res::field),                                   \
        &onvif_rows_detail::read_thunk<&read>, nullptr
#define ONVIF_INTO_TEXT(field) OnvifInto::Text, offsetof(Res, field), sizeof(Res::field), nullptr, nullptr
#define ONVIF_INTO_BOOL(field)                                                                     \
    OnvifInto::Bool, offsetof(Res, field), onvif_rows_detail::one_byte<sizeof(Res::field)>(), nullptr, nullptr

#define ONVIF_CHILD_PARSER(svc, Op, element, ...)                                                  \
    int parse_##svc##_##Op(XMLN* response, svc##_##Op##_RES* res)                                  \
    {                                                                                              \
        using Res = svc##_##Op##_RES;                                                              \
        static constexpr ONVIF_CHILD_ROW row = {element, __VA_ARGS__};                             \
        return onvif_read_child(response, res, row);                                               \
    }

// One node _<Member>List, appended by onvif_add_<Member> to the list head field
// of the reply record, per element; read(element, &node->Member) fills it.
#define ONVIF_RUN_PARSER(svc, Op, element, head, Member, read)                                     \
    int parse_##svc##_##Op(XMLN* response, svc##_##Op##_RES* res)                                  \
    {                                                                                              \
        using Res = svc##_##Op##_RES;                                                              \
        static constexpr ONVIF_RUN_ROW row = {element, offsetof(Res, head),                        \
            &onvif_rows_detail::add_thunk<_##Member##List, &onvif_add_##Member>,                   \
            [](XMLN* node, void* item) { read(node, &static_cast<_##Member##List*>(item)->Member); }}; \
        return onvif_read_run(response, res, row);                                                 \
    }
