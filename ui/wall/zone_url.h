// The check of a stream address dropped onto a zone of the custom layout editor,
// which the wall then opens: trimmed, one line, at most 512 UTF-8 bytes, with a
// scheme the tile's player plays (its scheme table, rtsp_player_default_port).
#pragma once

#include "media/player/rtsp_player.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace ZoneUrl {

constexpr int kMaxBytes = 512;

// The address to keep, or none when text is not one.
inline std::optional<QString> accept(const QString& text)
{
    const QString url = text.trimmed();
    if (url.isEmpty() || url.toUtf8().size() > kMaxBytes)
        return std::nullopt;
    for (const QChar c : url)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return std::nullopt;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return std::nullopt;
    const QByteArray scheme = parsed.scheme().toLatin1();
    if (scheme.isEmpty() || rtsp_player_default_port(scheme.constData()) == 0)
        return std::nullopt;
    return url;
}

} // namespace ZoneUrl
