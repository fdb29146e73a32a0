// Field readers shared by the reply parsers (macros, since capability and
// presence bits are bit-fields that cannot be passed by reference).
#pragma once

#include "base/xml_node.h"
#include "onvif/model/onvif_parse_common.h"

#include <cstdlib>

// Child element text into a field: boolean, int, float, text; *_FLAG variants
// also set a presence bit when the value was read.
#define VX_CHILD_BOOL(node, name, field)                                                           \
    do {                                                                                           \
        const char* t_ = onvif_child_text((node), (name));                                         \
        if (t_)                                                                                    \
            (field) = parse_Bool(t_);                                                              \
    } while (0)
#define VX_CHILD_BOOL_FLAG(node, name, field, flag)                                                \
    do {                                                                                           \
        const char* t_ = onvif_child_text((node), (name));                                         \
        if (t_) {                                                                                  \
            (field) = parse_Bool(t_);                                                              \
            (flag) = 1;                                                                            \
        }                                                                                          \
    } while (0)
#define VX_CHILD_INT(node, name, field)                                                            \
    do {                                                                                           \
        const char* t_ = onvif_child_text((node), (name));                                         \
        if (t_)                                                                                    \
            (field) = atoi(t_);                                                                    \
    } while (0)
#define VX_CHILD_INT_FLAG(node, name, field, flag)                                                 \
    do {                                                                                           \
        const char* t_ = onvif_child_text((node), (name));                                         \
        if (t_) {                                                                                  \
            (field) = atoi(t_);                                                                    \
            (flag) = 1;                                                                            \
        }                                                                                          \
    } while (0)
#define VX_CHILD_FLOAT(node, name, field)                                                          \
    do {                                                                                           \
        const char* t_ = onvif_child_text((node), (name));                                         \
        if (t_)                                                                                    \
            (field) = float(atof(t_));                                                             \
    } while (0)
#define VX_CHILD_FLOAT_FLAG(node, name, field, flag)                                               \
    do {                                                                                           \
        const char* t_ = onvif_child_text((node), (name));                                         \
        if (t_) {                                                                                  \
            (field) = float(atof(t_));                                                             \
            (flag) = 1;                                                                            \
        }                                                                                          \
    } while (0)
#define VX_CHILD_TEXT(node, name, field)                                                           \
    do {                                                                                           \
        const char* t_ = onvif_child_text((node), (name));                                         \
        if (t_)                                                                                    \
            onvif_copy_text((field), int(sizeof(field)), t_);                                      \
    } while (0)
#define VX_CHILD_ENUM(node, name, field, Type)                                                     \
    do {                                                                                           \
        const char* t_ = onvif_child_text((node), (name));                                         \
        if (t_)                                                                                    \
            (field) = onvif_StringTo##Type(t_);                                                    \
    } while (0)

// Attribute value into a field.
#define VX_ATTR_BOOL(node, name, field)                                                            \
    do {                                                                                           \
        const char* t_ = xml_attr_get((node), (name));                                             \
        if (t_)                                                                                    \
            (field) = parse_Bool(t_);                                                              \
    } while (0)
#define VX_ATTR_INT(node, name, field)                                                             \
    do {                                                                                           \
        const char* t_ = xml_attr_get((node), (name));                                             \
        if (t_)                                                                                    \
            (field) = atoi(t_);                                                                    \
    } while (0)
#define VX_ATTR_INT_FLAG(node, name, field, flag)                                                  \
    do {                                                                                           \
        const char* t_ = xml_attr_get((node), (name));                                             \
        if (t_) {                                                                                  \
            (field) = atoi(t_);                                                                    \
            (flag) = 1;                                                                            \
        }                                                                                          \
    } while (0)
#define VX_ATTR_TEXT(node, name, field)                                                            \
    do {                                                                                           \
        const char* t_ = xml_attr_get((node), (name));                                             \
        if (t_)                                                                                    \
            onvif_copy_text((field), int(sizeof(field)), t_);                                      \
    } while (0)
#define VX_ATTR_TEXT_FLAG(node, name, field, flag)                                                 \
    do {                                                                                           \
        const char* t_ = xml_attr_get((node), (name));                                             \
        if (t_) {                                                                                  \
            onvif_copy_text((field), int(sizeof(field)), t_);                                      \
            (flag) = 1;                                                                            \
        }                                                                                          \
    } while (0)

// Walks the consecutive run of children named name, starting at the first one.
#define VX_FOR_RUN(var, parent, tag)                                                               \
    for (XMLN* var = xml_node_soap_get((parent), (tag));                                           \
         var != nullptr && soap_strcmp(var->name, (tag)) == 0; var = var->next)
