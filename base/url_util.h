// URL text tools: form-style percent encoding and decoding, and splitting a URL
// into scheme, user, password, host, port and path (RTSP and device URLs).
#pragma once

// Letters, digits and "*-._" are copied, a space becomes '+', any other byte
// "%XX" (uppercase hex). Returns the output length, or 0 when the output and
// its NUL do not fit in size.
int url_encode(const char* source, int count, char* target, int size);

// Decodes count source characters: '+' becomes a space, '%' and two hex digits
// a byte, anything else is copied. target must hold count + 1 bytes; the output
// is NUL-terminated and its length returned.
int url_decode(char* target, const char* source, int count);

// Splits url. Every output is optional (null or size below 1 skips it); texts
// are cut to their size - 1 characters and NUL-terminated; port is -1 when the
// URL has none (or an unusable one). User and password are percent-decoded; a
// bracketed IPv6 host is given without brackets, a zone "%25" as "%".
void url_split(const char* url, char* scheme, int scheme_size, char* user, int user_size,
               char* password, int password_size, char* host, int host_size, int* port,
               char* path, int path_size);

// Writes url into out (size bytes, cut and NUL-terminated) with the password of
// its user information shown as "***" ("rtsp://admin:***@cam/live"); every
// address printed or logged goes through it. Returns out ("" for a null url).
const char* url_for_log(const char* url, char* out, int size);
