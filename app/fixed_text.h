// Text of the fixed character arrays of the ONVIF and device records.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstring>

// The bytes of a fixed array up to its first NUL, or the whole array when it has
// none (a record filled to the brim is still read without running past it).
inline QByteArray fixedBytes(const char* data, size_t size)
{
    if (data == nullptr)
        return {};
    const void* nul = memchr(data, 0, size);
    size_t length = nul != nullptr ? size_t(static_cast<const char*>(nul) - data) : size;
    return QByteArray(data, qsizetype(length));
}

template <size_t N> QByteArray fixedBytes(const char (&data)[N]) { return fixedBytes(data, N); }

// The same read as UTF-8 text.
template <size_t N> QString fixedText(const char (&data)[N]) { return QString::fromUtf8(fixedBytes(data, N)); }
