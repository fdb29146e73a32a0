// Field readers shared by the reply parsers (macros, since capability and
// presence bits are bit-fields that cannot be passed by reference).
#pragma once

#include "base/xml_node.h"
#include "onvif/model/onvif_parse_common.h"

#include <cstdlib>

// Reads the text get(node, name) gives (onvif_child_text or xml_attr_get) and,
// when there is one, runs the statements with it as t_.
#define VX_READ_TEXT(get, node, name, ...)                                                         \
    do {                                                                                           \
        const char* t_ = get((node), (name));                                                      \
        if (t_) {                                                                                  \
            __VA_ARGS__;                                                                           \
        }                                                                                          \
    } while (0)

// Child element text into a field: boolean, int, float, text; *_FLAG variants
// also set a presence bit when the value was read.
#define VX_CHILD_BOOL(node, name, field) VX_READ_TEXT(onvif_child_text, node, name, (field) = parse_Bool(t_))
#define VX_CHILD_BOOL_FLAG(node, name, field, flag)                                                \
    VX_READ_TEXT(onvif_child_text, node, name, (field) = parse_Bool(t_); (flag) = 1)
#define VX_CHILD_INT(node, name, field) VX_READ_TEXT(onvif_child_text, node, name, (field) = atoi(t_))
#define VX_CHILD_INT_FLAG(node, name, field, flag)                                                 \
    VX_READ_TEXT(onvif_child_text, node, name, (field) = atoi(t_); (flag) = 1)
#define VX_CHILD_FLOAT(node, name, field) VX_READ_TEXT(onvif_child_text, node, name, (field) = float(atof(t_)))
#define VX_CHILD_FLOAT_FLAG(node, name, field, flag)                                               \
    VX_READ_TEXT(onvif_child_text, node, name, (field) = float(atof(t_)); (flag) = 1)
#define VX_CHILD_TEXT(node, name, field)                                                           \
    VX_READ_TEXT(onvif_child_text, node, name, onvif_copy_text((field), int(sizeof(field)), t_))
#define VX_CHILD_TEXT_FLAG(node, name, field, flag)                                                \
    VX_READ_TEXT(onvif_child_text, node, name, onvif_copy_text((field), int(sizeof(field)), t_); (flag) = 1)
#define VX_CHILD_ENUM(node, name, field, Type)                                                     \
    VX_READ_TEXT(onvif_child_text, node, name, (field) = onvif_StringTo##Type(t_))

// Attribute value into a field.
#define VX_ATTR_BOOL(node, name, field) VX_READ_TEXT(xml_attr_get, node, name, (field) = parse_Bool(t_))
#define VX_ATTR_INT(node, name, field) VX_READ_TEXT(xml_attr_get, node, name, (field) = atoi(t_))
#define VX_ATTR_INT_FLAG(node, name, field, flag)                                                  \
    VX_READ_TEXT(xml_attr_get, node, name, (field) = atoi(t_); (flag) = 1)
#define VX_ATTR_TEXT(node, name, field)                                                            \
    VX_READ_TEXT(xml_attr_get, node, name, onvif_copy_text((field), int(sizeof(field)), t_))
#define VX_ATTR_TEXT_FLAG(node, name, field, flag)                                                 \
    VX_READ_TEXT(xml_attr_get, node, name, onvif_copy_text((field), int(sizeof(field)), t_); (flag) = 1)

// Walks the consecutive run of children named name, starting at the first one.
#define VX_FOR_RUN(var, parent, tag)                                                               \
    for (XMLN* var = xml_node_soap_get((parent), (tag));                                           \
         var != nullptr && soap_strcmp(var->name, (tag)) == 0; var = var->next)
