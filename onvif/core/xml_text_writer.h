// Escaping of text written into XML request bodies.
//
// Text: "<", ">", '"' and every "&" that does not begin a well-formed reference
// ("&name;", "&#N;", "&#xH;") are escaped, so text read from a camera (whose
// entities the parser leaves as written) goes back unchanged. URIs are escaped in
// full (every "&"). Members that hold raw XML are written as they are, not
// through these functions.
#pragma once

// Writes the escaped text and a NUL into dst (size bytes); never splits an escape
// sequence and never writes past size. Returns the number of characters written
// (without the NUL); a text that does not fit is cut at a whole character.
int xml_text_escape(char* dst, int size, const char* text);
// Number of characters xml_text_escape produces for text (without the NUL).
int xml_text_escaped_len(const char* text);

// The same for URIs: every "&" becomes "&amp;".
int xml_uri_escape(char* dst, int size, const char* uri);
int xml_uri_escaped_len(const char* uri);

// Text that never came from a camera (a user name typed by the operator) has no
// references to keep: every "&" becomes "&amp;", like a URI.
inline int xml_own_text_escape(char* dst, int size, const char* text) { return xml_uri_escape(dst, size, text); }
