// Fixed-length text fields of the device records: bounded, NUL-terminated copies
// in and out.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

// Copies text into field (size bytes) as UTF-8: at most size - 1 bytes, cut before
// a multi-byte sequence that would not fit whole, always NUL-terminated. An
// embedded NUL ends the text. Returns the number of bytes copied.
size_t copyTextField(char* field, size_t size, const QByteArray& utf8);
size_t copyTextField(char* field, size_t size, const QString& text);

template <size_t N> size_t copyTextField(char (&field)[N], const QString& text)
{
    return copyTextField(field, N, text);
}
template <size_t N> size_t copyTextField(char (&field)[N], const QByteArray& utf8)
{
    return copyTextField(field, N, utf8);
}

// The text of a field: its bytes up to the first NUL or the end of the field, as UTF-8.
QString textField(const char* field, size_t size);
template <size_t N> QString textField(const char (&field)[N])
{
    return textField(field, N);
}
