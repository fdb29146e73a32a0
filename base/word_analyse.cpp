// Line and word scanning of protocol message text. Every index is checked
// against the caller's bounds; a NUL always ends a line.
#include "base/word_analyse.h"

#include <cstring>

namespace {

inline bool is_line_end(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

inline bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

inline bool is_pair_separator(char c)
{
    return c == '&' || c == ',' || c == ';';
}

void copy_cut(char* dst, int dst_size, const char* src, int len)
{
    if (dst == nullptr || dst_size < 1)
        return;
    if (len > dst_size - 1)
        len = dst_size - 1;
    memcpy(dst, src, static_cast<size_t>(len));
    dst[len] = '\0';
}

} // namespace

int is_separator(char c)
{
    switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '"': case '\'':
    case '(': case ')': case ',': case ':': case ';': case '<': case '=':
    case '>': case '?': case '{': case '}':
        return 1;
    default:
        return 0;
    }
}

int is_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '@' || c == '/' || c == '#';
}

int is_num(char c)
{
    return c >= '0' && c <= '9';
}

int is_integer(const char* text)
{
    if (text == nullptr)
        return 0;
    for (; *text; text++) {
        if (!is_num(*text))
            return 0;
    }
    return 1;
}

int GetSipLine(char* text, int length, int* consumed, int* more)
{
    if (text == nullptr || length < 0)
        return 0;
    int pos = 0;
    for (;;) {
        while (pos <= length && !is_line_end(text[pos]))
            pos++;
        if (pos > length)
            return 0; // incomplete line
        // A value split after a comma goes on on the next line: join them.
        if (text[pos] != '\0' && pos > 0 && text[pos - 1] == ',') {
            if (text[pos] == '\r' && pos + 1 <= length && text[pos + 1] == '\n') {
                text[pos] = ' ';
                text[pos + 1] = ' ';
                pos += 2;
            } else {
                text[pos] = ' ';
                pos++;
            }
            continue;
        }
        break;
    }
    if (text[pos] != '\0') {
        text[pos] = '\0';
        pos++;
        if (pos <= length && text[pos] == '\n') {
            text[pos] = '\0';
            pos++;
        }
    }
    if (consumed)
        *consumed = pos;
    if (more)
        *more = pos < length ? 1 : 0;
    return 1;
}

int GetLineText(const char* text, int start, int length, int* line_len, int* next)
{
    if (line_len)
        *line_len = 0;
    if (text == nullptr || start < 0 || start > length) {
        if (next)
            *next = start;
        return 0;
    }
    int pos = start;
    while (pos <= length && !is_line_end(text[pos]))
        pos++;
    if (pos > length) {
        if (line_len)
            *line_len = length - start;
        if (next)
            *next = length;
        return 0;
    }
    if (line_len)
        *line_len = pos - start;
    if (text[pos] != '\0') {
        pos++;
        if (pos <= length && text[pos] == '\n')
            pos++;
    }
    if (next)
        *next = pos;
    return pos < length ? 1 : 0;
}

int GetLineWord(const char* line, int start, int end, char* word, int word_size, int* next, int type)
{
    if (word && word_size > 0)
        word[0] = '\0';
    if (line == nullptr || start < 0)
        return 0;

    int i = start;
    while (i < end && is_blank(line[i]))
        i++;
    if (i >= end || line[i] == '\0') {
        if (next)
            *next = i;
        return 0;
    }

    int word_start = i;
    int word_end = -1;
    int stop = -1;
    if (line[i] == '[') {
        int close = i + 1;
        while (close < end && line[close] != '\0' && line[close] != ']')
            close++;
        if (close < end && line[close] == ']') {
            int k = close + 1;
            while (k < end && !is_separator(line[k]))
                k++;
            if (k == close + 1)
                word_start = i + 1; // an IPv6 literal: brackets dropped
            word_end = (k == close + 1) ? close : k;
            stop = k;
        }
    }
    if (stop < 0) {
        int k = i;
        while (k < end && !is_separator(line[k]))
            k++;
        word_end = stop = k;
    }

    int word_len = word_end - word_start;
    if (word == nullptr || word_size < 1 || word_len > word_size - 1)
        return 1;
    memcpy(word, line + word_start, static_cast<size_t>(word_len));
    word[word_len] = '\0';

    if (type == WORD_TYPE_STRING && stop == i && stop < end && line[stop] != '\0') {
        if (word_size >= 2) {
            word[0] = line[stop];
            word[1] = '\0';
        }
        stop++;
    } else if (type == WORD_TYPE_NUM && !is_integer(word)) {
        word[0] = '\0';
    }
    if (next)
        *next = stop;
    return (stop < end && line[stop] != '\0') ? 1 : 0;
}

int GetNameValuePair(const char* text, int end, const char* name, char* value, int value_size)
{
    if (value && value_size > 0)
        value[0] = '\0';
    if (text == nullptr || name == nullptr || end <= 0)
        return 0;
    const size_t name_len = strlen(name);

    int pos = 0;
    for (;;) {
        while (pos < end && is_blank(text[pos]))
            pos++;
        if (pos >= end || text[pos] == '\0')
            return 0;

        int word_start = pos;
        while (pos < end && !is_separator(text[pos]))
            pos++;
        int word_len = pos - word_start;
        if (word_len == 0) {
            // An empty pair ("a=1,,b=2" or a leading ';') is skipped.
            if (is_pair_separator(text[pos])) {
                pos++;
                continue;
            }
            return 0;
        }
        bool match = static_cast<size_t>(word_len) == name_len && memcmp(text + word_start, name, name_len) == 0;

        while (pos < end && is_blank(text[pos]))
            pos++;
        char c = pos < end ? text[pos] : '\0';
        if (c == '\0' || c == ',' || c == ';') {
            if (match)
                return 1; // a name without value
            if (c == '\0')
                return 0;
            pos++;
            continue;
        }
        if (c != '=') {
            if (!is_separator(c))
                return 0; // a word followed by another word or '&'
            pos++;
            continue;
        }

        pos++;
        while (pos < end && is_blank(text[pos]))
            pos++;
        if (pos < end && text[pos] == '"') {
            int value_start = pos + 1;
            int quote = value_start;
            while (quote < end && text[quote] != '\0' && text[quote] != '"')
                quote++;
            if (quote >= end || text[quote] != '"')
                return 0; // the quote does not close
            if (match) {
                copy_cut(value, value_size, text + value_start, quote - value_start);
                return 1;
            }
            pos = quote + 1;
            while (pos < end && is_blank(text[pos]))
                pos++;
            if (pos >= end || text[pos] == '\0')
                return 0;
            if (!is_pair_separator(text[pos]))
                return 0;
            pos++;
            continue;
        }

        int value_start = pos;
        while (pos < end && text[pos] != '\0' && !is_pair_separator(text[pos]))
            pos++;
        if (match) {
            int value_end = pos;
            while (value_end > value_start && is_blank(text[value_end - 1]))
                value_end--;
            copy_cut(value, value_size, text + value_start, value_end - value_start);
            return 1;
        }
        if (pos >= end || text[pos] == '\0')
            return 0;
        pos++;
    }
}
