// Line and word scanning of protocol message text (HTTP, RTSP, authentication
// headers): line ends, words between separators and name=value lists.
#pragma once

enum {
    WORD_TYPE_NULL = 0,
    WORD_TYPE_STRING = 1, // an empty word at a separator yields the separator
    WORD_TYPE_NUM = 2,    // the word is delivered only when it is all digits
};

// NUL, tab, LF, CR, space, '"', '\'', '(', ')', ',', ':', ';', '<', '=', '>', '?', '{', '}'.
int is_separator(char c);
// A letter, '@', '/' or '#'.
int is_char(char c);
// A decimal digit.
int is_num(char c);
// Text of decimal digits only (the empty text counts); 0 for null.
int is_integer(const char* text);

// Finds the end of the first line among text[0..length] (the byte at index length
// is read, so the buffer holds length + 1 bytes, normally a NUL). A line whose
// last character is ',' continues on the next line: its line end becomes spaces.
// A CR or LF end (and one LF right behind it) is overwritten with NUL and counted
// in consumed; a NUL end is not. more is 1 while text follows the line.
// Returns 1, or 0 for an incomplete line (no line end found).
int GetSipLine(char* text, int length, int* consumed, int* more);

// The same search from index start without changing the text: line_len gets the
// characters before the line end, next the index after it. Returns 1 when a line
// end was found and text follows it, else 0 (next is then length when none was found).
int GetLineText(const char* text, int start, int length, int* line_len, int* next);

// Reads the next word of a line (ending at index end or at a NUL) from index start.
// Spaces and tabs are skipped; "[...]" directly followed by a separator is delivered
// without its brackets; otherwise the word runs to the next separator. A word that
// does not fit word_size leaves word empty and next unchanged. next gets the index
// of the character that ended the word (past it for a separator word of type 1).
// Returns 1 when more text follows on the line, else 0.
int GetLineWord(const char* line, int start, int end, char* word, int word_size, int* next, int type);

// Looks up name in a list of name=value pairs ("a=1, b=\"x y\"; c") within
// text[0, end), names compared case-sensitively. A quoted value is given without
// its quotes; an unquoted one runs to the next '&', ',' or ';'; a name without
// value gives "". value is cut to value_size - 1 characters and NUL-terminated.
// Returns 1 when found, 0 otherwise (also for a malformed list).
int GetNameValuePair(const char* text, int end, const char* name, char* value, int value_size);
