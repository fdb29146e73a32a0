// The kit's XML parser (in place, callback driven) and the XMLN tree builder.
// Every look at the text is bounded by text_end, so truncated input, embedded
// NUL bytes or a missing terminator give a clean failure, never an overrun.
#include "base/xml_parser.h"

#include "base/sys_log.h"
#include "base/xml_node_pool.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Word-at-a-time scanning: eight bytes are classified at once, and the first
// byte of interest is found from the lowest flagged lane. The flag formulas
// are exact per byte (no carries between lanes).
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

inline uint64_t load8(const char* p)
{
    uint64_t word;
    memcpy(&word, p, sizeof(word));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word); // lane 0 is the first byte in memory
#endif
    return word;
}

// High bit of each lane whose byte is zero.
inline uint64_t zero_lanes(uint64_t word)
{
    return ~(((word & kLow7) + kLow7) | word) & kHighs;
}

inline uint64_t lanes_equal(uint64_t word, uint8_t b)
{
    return zero_lanes(word ^ (kOnes * b));
}

// High bit of each lane whose byte is below n (n <= 128).
inline uint64_t lanes_below(uint64_t word, uint8_t n)
{
    return ~(((word & kLow7) + kOnes * (0x80 - n)) | word) & kHighs;
}

inline size_t first_lane(uint64_t lanes)
{
    return static_cast<size_t>(__builtin_ctzll(lanes)) / 8;
}

inline char* skip_ws(char* p, const char* end)
{
    while (p < end) {
        // Indentation comes in runs of spaces: take them eight at a time.
        if (*p == ' ' && end - p >= 8 && load8(p) == kOnes * ' ') {
            p += 8;
            continue;
        }
        if (!is_ws(*p))
            break;
        p++;
    }
    return p;
}

// Moves p to the first byte that may end a start-tag name (whitespace or
// another control byte, '>' or '/'), or near the end; the caller goes on byte by byte.
inline char* skip_plain_name_bytes(char* p, const char* end)
{
    while (end - p >= 8) {
        uint64_t word = load8(p);
        uint64_t stop = lanes_below(word, 0x21) | lanes_equal(word, '>') | lanes_equal(word, '/');
        if (stop)
            return p + first_lane(stop);
        p += 8;
    }
    return p;
}

// Whether a and b hold the same len bytes (both readable for len bytes).
inline bool same_bytes(const char* a, const char* b, size_t len)
{
    size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        if (load8(a + i) != load8(b + i))
            return false;
    }
    for (; i < len; i++) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The first c in [p, end), or null. Texts and values are mostly short: eight
// bytes at a time here finds them sooner than a library call; a long one is
// left to memchr.
inline char* find_char(char* p, const char* end, char c)
{
    for (int words = 0; words < 8 && end - p >= 8; words++) {
        uint64_t stop = lanes_equal(load8(p), static_cast<uint8_t>(c));
        if (stop)
            return p + first_lane(stop);
        p += 8;
    }
    if (end - p >= 8)
        return static_cast<char*>(memchr(p, c, end - p)); // a long text
    for (; p < end; p++) {
        if (*p == c)
            return p;
    }
    return nullptr;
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

inline unsigned char fold_case(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// strcasecmp(a, b) == 0 for ASCII, where a has len bytes before its NUL or end.
inline bool names_equal_nocase(const char* a, size_t len, const char* b)
{
    for (size_t i = 0; i < len; i++) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x != y && fold_case(x) != fold_case(y))
            return false;
        if (x == 0)
            return true; // both end here
    }
    return b[len] == '\0';
}

// Reports through the function pointers of the state (the public interface).
struct CallbackSink {
    HXML_CTX* ctx;
    void start(const char* name, int /*attr_pairs*/, const int* /*value_lens*/)
    {
        if (ctx->on_start_element)
            ctx->on_start_element(ctx->user_data, name, const_cast<const char**>(ctx->attrs));
    }
    void end(const char* name)
    {
        if (ctx->on_end_element)
            ctx->on_end_element(ctx->user_data, name);
    }
    void chars(const char* text, int len)
    {
        if (ctx->on_char_data)
            ctx->on_char_data(ctx->user_data, text, len);
    }
};

// The tree builder as installed by xxx_hxml_parse: the stream_ callbacks called
// directly, plus the root, and a stop once a node could not be allocated.
struct TreeSink {
    HXML_CTX* ctx;
    XMLN* cur = nullptr; // the stream_ callbacks' current-node pointer
    XMLN* root = nullptr;
    bool failed = false;

    // What stream_startElement does, inlined, with the value lengths the
    // parser already knows.
    void start(const char* name, int attr_pairs, const int* value_lens)
    {
        if (failed)
            return;
        XMLN* node = xml_node_alloc();
        if (node == nullptr) {
            log_ios_print(LL_ERROR, "%s, memory alloc fail!!!\r\n", "xml_node_add");
            failed = true; // the tree would no longer match the text
            return;
        }
        node->name = name;
        xml_node_link_child(cur, node);
        for (int i = 0; i < attr_pairs; i++) {
            XMLN* attr = xml_node_alloc();
            if (attr == nullptr) {
                log_ios_print(LL_ERROR, "%s, memory alloc fail!!!\r\n", "xml_attr_add");
                continue; // a missing attribute entry is left out
            }
            attr->type = NTYPE_ATTRIB;
            attr->name = ctx->attrs[2 * i];
            attr->data = ctx->attrs[2 * i + 1];
            attr->data_len = value_lens[i];
            xml_attr_link(node, attr);
        }
        cur = node;
        if (root == nullptr)
            root = node;
    }
    void end(const char* name)
    {
        if (!failed)
            stream_endElement(&cur, name);
    }
    void chars(const char* text, int len)
    {
        if (!failed)
            stream_charData(&cur, text, len);
    }
};

// The parser proper, one instance per way of reporting.
template <class Sink>
struct Parser {
    Parser(HXML_CTX* state, Sink& reporter) : ctx(state), sink(reporter), base_depth(state->depth) {}

    HXML_CTX* ctx;
    Sink& sink;
    // Raw lengths of the names this parser pushed (depths above base_depth).
    const int base_depth;
    size_t name_lens[HXML_MAX_STACK_DEPTH];
    int attr_pairs = 0;                    // pairs filled by the last parse_attrs
    int value_lens[HXML_MAX_ATTR_NUM / 2]; // their values' string lengths

    int parse_end_tag()
    {
        char* const end = ctx->text_end;
        if (ctx->depth <= 0)
            return -1;
        const char* expected = ctx->name_stack[ctx->depth];
        char* name = skip_ws(ctx->cursor, end);
        char* p;
        // Usually the end tag repeats the start tag's name byte for byte.
        bool same = false;
        if (ctx->depth > base_depth) {
            size_t len = name_lens[ctx->depth];
            if (static_cast<size_t>(end - name) > len && same_bytes(name, expected, len) &&
                (name[len] == '>' || is_ws(name[len]))) {
                same = true;
            }
        }
        if (same) {
            p = name + name_lens[ctx->depth];
        } else {
            p = name;
            while (p < end && !is_ws(*p) && *p != '>')
                p++;
            if (p >= end)
                return -1;
        }
        char* name_end = p;
        p = skip_ws(p, end);
        if (p >= end || *p != '>')
            return -1;
        *name_end = '\0';
        *p = '\0';

        if (!same && !names_equal_nocase(name, static_cast<size_t>(name_end - name), expected)) {
            log_ios_print(LL_ERROR, "%s, cur name[%s] != stack name[%s]!!!\r\n", "hxml_parse_element_end",
                          name, expected);
            return -1;
        }
        sink.end(name);
        pop_element(ctx);
        ctx->cursor = p + 1;
        return 0;
    }

    int parse_attrs()
    {
        char* const end = ctx->text_end;
        char* p = ctx->cursor;
        int& count = attr_pairs;
        count = 0;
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
            ptrdiff_t value_len = 0;
            int tag_end = 0;
            if (*p == '"') {
                value = p + 1;
                // Values are short: one pass finds the closing quote and the
                // string length (an embedded NUL ends the string early).
                char* quote = value;
                while (end - quote >= 8) {
                    uint64_t word = load8(quote);
                    uint64_t stop = lanes_equal(word, '"') | zero_lanes(word);
                    if (stop) {
                        quote += first_lane(stop);
                        break;
                    }
                    quote += 8;
                }
                while (quote < end && *quote != '"' && *quote != '\0')
                    quote++;
                value_len = quote - value;
                if (quote < end && *quote == '\0')
                    quote = static_cast<char*>(memchr(quote, '"', end - quote));
                if (quote == nullptr || quote >= end)
                    return -1;
                *quote = '\0';
                p = quote + 1;
            } else {
                value = p;
                for (;;) {
                    if (p >= end)
                        return -1;
                    if (kClass[static_cast<unsigned char>(*p)] & C_NAME_END) {
                        value_len = static_cast<ptrdiff_t>(strnlen(value, static_cast<size_t>(p - value)));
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
                value_lens[count] = static_cast<int>(value_len);
                count++;
            }
            if (tag_end) {
                ctx->cursor = p;
                return tag_end;
            }
        }
    }

    int parse_start_tag()
    {
        char* const end = ctx->text_end;
        char* name = ctx->cursor;
        char* p = skip_plain_name_bytes(name, end);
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
        name_lens[ctx->depth] = static_cast<size_t>(p - name);

        if (*p == '/') {
            *p = '\0';
            ctx->cursor = p + 2;
            sink.start(name, 0, value_lens);
            sink.end(name);
            pop_element(ctx);
            return 3;
        }
        if (*p == '>') {
            *p = '\0';
            ctx->cursor = p + 1;
            sink.start(name, 0, value_lens);
            return 2;
        }

        *p = '\0';
        ctx->cursor = p + 1;
        int ret = parse_attrs();
        if (ret < 0)
            return -1;
        sink.start(name, attr_pairs, value_lens);
        for (int i = 0; i < 2 * attr_pairs; i++)
            ctx->attrs[i] = nullptr;
        if (ret == 3) {
            sink.end(name);
            pop_element(ctx);
        }
        return ret;
    }

    // Text or CDATA content [text, text + len) has been found and the "<" behind
    // it is at lt: that "<" must open the element's end tag (no mixed content).
    int finish_text_element(char* text, int len, char* lt)
    {
        if (lt + 1 >= ctx->text_end || lt[1] != '/')
            return -1;
        *lt = '\0';
        sink.chars(text, len);
        ctx->cursor = lt + 2;
        return parse_end_tag();
    }

    int parse_elements()
    {
        char* const end = ctx->text_end;
        for (;;) {
            char* p = skip_ws(ctx->cursor, end);
            ctx->cursor = p;
            if (p >= end)
                return ctx->depth == 0 ? 0 : -1;
            if (*p != '<')
                return -1; // text outside a leaf, a byte-order mark, text before the root

            if (p + 1 < end && p[1] == '/') {
                ctx->cursor = p + 2;
                if (parse_end_tag() < 0)
                    return -1;
                if (ctx->depth == 0)
                    return 0; // the rest of the text is not examined
                continue;
            }

            if (starts_with(p, end, "<!--", 4)) {
                const char* close = static_cast<const char*>(memmem(p + 4, end - (p + 4), "-->", 3));
                if (close == nullptr)
                    return -1;
                ctx->cursor = const_cast<char*>(close) + 3;
                continue;
            }

            ctx->cursor = skip_ws(p + 1, end);
            int ret = parse_start_tag();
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
                if (finish_text_element(content, static_cast<int>(lt - 3 - content), lt) < 0)
                    return -1;
                continue;
            }

            char* lt = find_char(p, end, '<');
            if (lt == nullptr)
                return -1;
            if (finish_text_element(p, static_cast<int>(lt - p), lt) < 0)
                return -1;
        }
    }

    int parse_document()
    {
        ctx->cursor = skip_ws(ctx->cursor, ctx->text_end);
        hxml_parse_header(ctx); // one declaration at most; none is fine
        return parse_elements();
    }
};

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
    CallbackSink sink{ctx};
    return Parser<CallbackSink>(ctx, sink).parse_document();
}

int hxml_parse_element(HXML_CTX* ctx)
{
    CallbackSink sink{ctx};
    return Parser<CallbackSink>(ctx, sink).parse_elements();
}

int hxml_parse_element_start(HXML_CTX* ctx)
{
    CallbackSink sink{ctx};
    return Parser<CallbackSink>(ctx, sink).parse_start_tag();
}

int hxml_parse_attr(HXML_CTX* ctx)
{
    CallbackSink sink{ctx};
    return Parser<CallbackSink>(ctx, sink).parse_attrs();
}

int hxml_parse_element_end(HXML_CTX* ctx)
{
    CallbackSink sink{ctx};
    return Parser<CallbackSink>(ctx, sink).parse_end_tag();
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

    // All zero except the name stack above its base slot (8 KB): each of those
    // slots is written when its element opens, before anything reads it.
    HXML_CTX ctx;
    memset(&ctx, 0, offsetof(HXML_CTX, name_stack));
    ctx.name_stack[0] = nullptr;
    memset(reinterpret_cast<char*>(&ctx) + offsetof(HXML_CTX, depth), 0,
           sizeof(HXML_CTX) - offsetof(HXML_CTX, depth));
    ctx.text_start = text;
    ctx.cursor = text;
    ctx.text_end = text + len;
    TreeSink sink{&ctx};

    int ret = Parser<TreeSink>(&ctx, sink).parse_document();
    if (ret != 0 || sink.failed) {
        if (ret == 0)
            ret = -1;
        log_ios_print(LL_ERROR, "%s, err[%d]\r\n", "xxx_hxml_parse", ret);
        xml_node_del(sink.root);
        return nullptr;
    }
    return sink.root;
}
