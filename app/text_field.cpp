// Bounded UTF-8 copies into and out of fixed-length record fields.
#include "app/text_field.h"

#include <cstring>

size_t copyTextField(char* field, size_t size, const QByteArray& utf8)
{
    if (field == nullptr || size == 0)
        return 0;
    size_t length = strnlen(utf8.constData(), static_cast<size_t>(utf8.size()));
    if (length > size - 1) {
        length = size - 1;
        // Step back over continuation bytes to the lead byte of the sequence that
        // was cut; drop that sequence when it does not fit whole.
        size_t lead = length;
        while (lead > 0 && (static_cast<unsigned char>(utf8[lead]) & 0xC0) == 0x80)
            lead--;
        const unsigned char first = static_cast<unsigned char>(utf8[lead]);
        size_t sequence = 1;
        if (first >= 0xF0)
            sequence = 4;
        else if (first >= 0xE0)
            sequence = 3;
        else if (first >= 0xC0)
            sequence = 2;
        if (lead + sequence > length)
            length = lead;
    }
    memcpy(field, utf8.constData(), length);
    field[length] = '\0';
    return length;
}

size_t copyTextField(char* field, size_t size, const QString& text)
{
    return copyTextField(field, size, text.toUtf8());
}

QString textField(const char* field, size_t size)
{
    if (field == nullptr)
        return QString();
    return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, size)));
}
