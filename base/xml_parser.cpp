// The kit's XML parser (in place, callback driven) and the XMLN tree builder.
// Every look at the text is bounded by text_end, so truncated input, embedded
// NUL bytes or a missing terminator give a clean failure, never an overrun.
#include "base/xml_parser.h"

#include "base/sys_log.h"

#include <array>
#include <cstring>
#include <strings.h>

namespace {

enum : unsigned char {
    C_WS = 1,       // space, tab, line feed, carriage return
    C_NAME_END = 2, // ends a start-tag name or an unquoted value: whitespace, '>', '/'
};

constexpr std::array<unsigned char, 256> make_class_table()
{
    std::array<unsigned char, 256> table{};
    for (unsigned char c : {' ', '\t', '\n', '\r'})
        table[c] = C_WS | C_NAME_END;
    table['>'] = C_NAME_END;
    table['/'] = C_NAME_END;
    return table;
}

constexpr std::array<unsigned char, 256> kClass = make_class_table();

inline bool is_ws(char c)
{
    return kClass[static_cast<unsigned char>(c)] & C_WS;
}

inline char* skip_ws(char* p, const char* end)
{
    while (p < end && is_ws(*p))
        p++;
    return p;
}

inline bool starts_with(const char* p, const char* end, const char* literal, size_t n)
{
    return static_cast<size_t>(end - p) >= n && memcmp(p, literal, n) == 0;
}

// "/>" at p, with both bytes inside the text.
inline bool at_empty_tag_end(const char* p, const char* end)
{
    return p + 1 < end && p[0] == '/' && p[1] == '>';
}

void pop_element(HXML_CTX* ctx)
{
    ctx->name_stack[ctx->depth] = nullptr;
    ctx->depth--;
}

void report_start(HXML_CTX* ctx, const char* name)
{
    if (ctx->on_start_element)
        ctx->on_start_element(ctx->user_data, name, const_cast<const char**>(ctx->attrs));
}

void report_end(HXML_CTX* ctx, const char* name)
{
    if (ctx->on_end_element)
        ctx->on_end_element(ctx->user_data, name);
}

// Text or CDATA content [text, text + len) has been found and the "<" behind it
// is at lt: that "<" must open the element's end tag (no mixed content).
int finish_text_element(HXML_CTX* ctx, char* text, int len, char* lt)
{
    if (lt + 1 >= ctx->text_end || lt[1] != '/')
        return -1;
    *lt = '\0';
    if (ctx->on_char_data)
        ctx->on_char_data(ctx->user_data, text, len);
    ctx->cursor = lt + 2;
    return hxml_parse_element_end(ctx);
}

// The tree builder as installed by xxx_hxml_parse: the stream_ callbacks plus
// the root, and a stop once a node could not be allocated.
struct TreeBuilder {
    XMLN* cur = nullptr; // the stream_ callbacks' current-node pointer
    XMLN* root = nullptr;
    bool failed = false;
};

void build_start(void* user_data, const char* name, const char** attrs)
{
    TreeBuilder* builder = static_cast<TreeBuilder*>(user_data);
    if (builder->failed)
        return;
    XMLN* before = builder->cur;
    stream_startElement(&builder->cur, name, attrs);
    if (builder->cur == before) {
        // The element is missing; the tree would no longer match the text.
        builder->failed = true;
        return;
    }
    if (builder->root == nullptr)
        builder->root = builder->cur;
}

void build_end(void* user_data, const char* name)
{
    TreeBuilder* builder = static_cast<TreeBuilder*>(user_data);
    if (!builder->failed)
        stream_endElement(&builder->cur, name);
}

void build_char_data(void* user_data, const char* text, int len)
{
    TreeBuilder* builder = static_cast<TreeBuilder*>(user_data);
    if (!builder->failed)
        stream_charData(&builder->cur, text, len);
}

} // namespace

int hxml_parse_header(HXML_CTX* ctx)
{
    char* p = skip_ws(ctx->cursor, ctx->text_end);
    if (!starts_with(p, ctx->text_end, "<?", 2))
        return -1;
    const char* close = static_cast<const char*>(memmem(p + 2, ctx->text_end - (p + 2), "?>", 2));
    if (close == nullptr)
        return -1;
    ctx->cursor = const_cast<char*>(close) + 2;
    return 0;
}

int hxml_parse(HXML_CTX* ctx)
{
    ctx->cursor = skip_ws(ctx->cursor, ctx->text_end);
    hxml_parse_header(ctx); // one declaration at most; none is fine
    return hxml_parse_element(ctx);
}

int hxml_parse_element(HXML_CTX* ctx)
{
    char* const end = ctx->text_end;
    for (;;) {
        char* p = skip_ws(ctx->cursor, end);
        ctx->cursor = p;
        if (p >= end)
            return ctx->depth == 0 ? 0 : -1;
        if (*p != '<')
            return -1; // text outside a leaf, a byte-order mark, text before the root

        if (starts_with(p, end, "<!--", 4)) {
            const char* close = static_cast<const char*>(memmem(p + 4, end - (p + 4), "-->", 3));
            if (close == nullptr)
                return -1;
            ctx->cursor = const_cast<char*>(close) + 3;
            continue;
        }

        if (p + 1 < end && p[1] == '/') {
            ctx->cursor = p + 2;
            if (hxml_parse_element_end(ctx) < 0)
                return -1;
            if (ctx->depth == 0)
                return 0; // the rest of the text is not examined
            continue;
        }

        ctx->cursor = skip_ws(p + 1, end);
        int ret = hxml_parse_element_start(ctx);
        if (ret < 0)
            return -1;
        if (ret == 3) {
            if (ctx->depth == 0)
                return 0;
            continue;
        }

        // A start tag left open: a child, a comment, the end tag, CDATA or text follows.
        p = skip_ws(ctx->cursor, end);
        ctx->cursor = p;
        if (p >= end)
            return -1;
        if (*p == '<') {
            if (!starts_with(p, end, "<![CDATA[", 9))
                continue;
            char* content = p + 9;
            char* lt = static_cast<char*>(memchr(content, '<', end - content));
            if (lt == nullptr)
                return -1;
            if (lt == content) {
                // Not taken as CDATA: its content is read as markup.
                ctx->cursor = content;
                continue;
            }
            if (lt - content < 3 || memcmp(lt - 3, "]]>", 3) != 0)
                return -1;
            lt[-3] = '\0';
            if (finish_text_element(ctx, content, static_cast<int>(lt - 3 - content), lt) < 0)
                return -1;
            continue;
        }

        char* lt = static_cast<char*>(memchr(p, '<', end - p));
        if (lt == nullptr)
            return -1;
        if (finish_text_element(ctx, p, static_cast<int>(lt - p), lt) < 0)
            return -1;
    }
}

int hxml_parse_element_start(HXML_CTX* ctx)
{
    char* const end = ctx->text_end;
    char* name = ctx->cursor;
    char* p = name;
    for (;;) {
        if (p >= end)
            return -1;
        if (kClass[static_cast<unsigned char>(*p)] & C_NAME_END) {
            if (*p != '/' || at_empty_tag_end(p, end))
                break;
        }
        p++;
    }

    if (ctx->depth >= HXML_MAX_STACK_DEPTH - 1)
        return -1;
    ctx->depth++;
    ctx->name_stack[ctx->depth] = name;

    if (*p == '/') {
        *p = '\0';
        ctx->cursor = p + 2;
        report_start(ctx, name);
        report_end(ctx, name);
        pop_element(ctx);
        return 3;
    }
    if (*p == '>') {
        *p = '\0';
        ctx->cursor = p + 1;
        report_start(ctx, name);
        return 2;
    }

    *p = '\0';
    ctx->cursor = p + 1;
    int ret = hxml_parse_attr(ctx);
    if (ret < 0)
        return -1;
    report_start(ctx, name);
    for (int i = 0; i < HXML_MAX_ATTR_NUM && ctx->attrs[i]; i++)
        ctx->attrs[i] = nullptr;
    if (ret == 3) {
        report_end(ctx, name);
        pop_element(ctx);
    }
    return ret;
}

int hxml_parse_attr(HXML_CTX* ctx)
{
    char* const end = ctx->text_end;
    char* p = ctx->cursor;
    int count = 0;
    for (;;) {
        p = skip_ws(p, end);
        if (p >= end)
            return -1;
        if (*p == '>') {
            *p = '\0';
            ctx->cursor = p + 1;
            return 2;
        }
        if (at_empty_tag_end(p, end)) {
            *p = '\0';
            ctx->cursor = p + 2;
            return 3;
        }

        // The name runs to "="; a tag end first drops it. Whitespace does not end it.
        char* name = p;
        for (;;) {
            if (p >= end)
                return -1;
            if (*p == '=')
                break;
            if (*p == '>') {
                *p = '\0';
                ctx->cursor = p + 1;
                return 2;
            }
            if (at_empty_tag_end(p, end)) {
                *p = '\0';
                ctx->cursor = p + 2;
                return 3;
            }
            p++;
        }
        *p = '\0';
        for (char* q = p - 1; q >= name && *q == ' '; q--)
            *q = '\0';

        p = skip_ws(p + 1, end);
        if (p >= end)
            return -1;
        char* value;
        int tag_end = 0;
        if (*p == '"') {
            value = p + 1;
            char* quote = static_cast<char*>(memchr(value, '"', end - value));
            if (quote == nullptr)
                return -1;
            *quote = '\0';
            p = quote + 1;
        } else {
            value = p;
            for (;;) {
                if (p >= end)
                    return -1;
                if (kClass[static_cast<unsigned char>(*p)] & C_NAME_END) {
                    if (is_ws(*p)) {
                        *p++ = '\0';
                        break;
                    }
                    if (*p == '>') {
                        *p++ = '\0';
                        tag_end = 2;
                        break;
                    }
                    if (at_empty_tag_end(p, end)) {
                        *p = '\0';
                        p += 2;
                        tag_end = 3;
                        break;
                    }
                }
                p++;
            }
        }

        if (count < HXML_MAX_ATTR_NUM / 2 - 1) {
            ctx->attrs[2 * count] = name;
            ctx->attrs[2 * count + 1] = value;
            count++;
        }
        if (tag_end) {
            ctx->cursor = p;
            return tag_end;
        }
    }
}

int hxml_parse_element_end(HXML_CTX* ctx)
{
    char* const end = ctx->text_end;
    if (ctx->depth <= 0)
        return -1;
    char* name = skip_ws(ctx->cursor, end);
    char* p = name;
    while (p < end && !is_ws(*p) && *p != '>')
        p++;
    if (p >= end)
        return -1;
    char* name_end = p;
    p = skip_ws(p, end);
    if (p >= end || *p != '>')
        return -1;
    *name_end = '\0';
    *p = '\0';

    const char* expected = ctx->name_stack[ctx->depth];
    if (strcasecmp(name, expected) != 0) {
        log_ios_print(LL_ERROR, "%s, cur name[%s] != stack name[%s]!!!\r\n", "hxml_parse_element_end",
                      name, expected);
        return -1;
    }
    report_end(ctx, name);
    pop_element(ctx);
    ctx->cursor = p + 1;
    return 0;
}

void stream_startElement(void* user_data, const char* name, const char** attrs)
{
    XMLN** cur = static_cast<XMLN**>(user_data);
    XMLN* node = xml_node_add(*cur, name);
    if (node == nullptr)
        return;
    for (int i = 0; attrs && i + 1 < HXML_MAX_ATTR_NUM && attrs[i] && attrs[i + 1]; i += 2)
        xml_attr_add(node, attrs[i], attrs[i + 1]); // a failed entry is left out (logged)
    *cur = node;
}

void stream_endElement(void* user_data, const char* name)
{
    XMLN** cur = static_cast<XMLN**>(user_data);
    XMLN* node = *cur;
    if (node == nullptr)
        return;
    node->closed = 1;
    if (node->parent)
        *cur = node->parent;
}

void stream_charData(void* user_data, const char* text, int len)
{
    XMLN** cur = static_cast<XMLN**>(user_data);
    if (*cur) {
        (*cur)->data = text;
        (*cur)->data_len = len;
    }
}

XMLN* xxx_hxml_parse(char* text, int len)
{
    if (text == nullptr || len < 0)
        return nullptr;

    TreeBuilder builder;
    HXML_CTX ctx;
    memset(&ctx, 0, sizeof(ctx));
    ctx.text_start = text;
    ctx.cursor = text;
    ctx.text_end = text + len;
    ctx.user_data = &builder;
    ctx.on_start_element = build_start;
    ctx.on_end_element = build_end;
    ctx.on_char_data = build_char_data;

    int ret = hxml_parse(&ctx);
    if (ret != 0 || builder.failed) {
        if (ret == 0)
            ret = -1;
        log_ios_print(LL_ERROR, "%s, err[%d]\r\n", "xxx_hxml_parse", ret);
        xml_node_del(builder.root);
        return nullptr;
    }
    return builder.root;
}
