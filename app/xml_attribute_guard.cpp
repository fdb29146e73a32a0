// One pass over an imported XML file counting the attributes of each start tag.
#include "app/xml_attribute_guard.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>

XmlAttributeScan scanXmlAttributeCounts(const QByteArray& document, int limit)
{
    // One index walks the bytes; at each '<' a branch is chosen by what follows, and it leaves at
    // behind that construct. An empty document returns with fits true.
    XmlAttributeScan scan;
    const char* text = document.constData();
    const qsizetype size = document.size();
    qint64 current = 1;
    // Passes over text up to and including end; false when it never comes.
    auto skipPast = [&](qsizetype& at, const char* end) {
        const qsizetype found = document.indexOf(end, at);
        // Without an end mark stop is the size, so the rest counts as visited and the caller
        // returns.
        const qsizetype stop = found < 0 ? size : found + static_cast<qsizetype>(strlen(end));
        current += std::count(text + at, text + stop, '\n');
        scan.steps += stop - at;
        at = stop;
        return found >= 0;
    };
    for (qsizetype at = 0; at < size;) {
        const char c = text[at];
        if (c != '<') {
            if (c == '\n')
                current++;
            scan.steps++;
            at++;
            continue;
        }
        const QByteArrayView rest(text + at, size - at);
        if (rest.startsWith("<!--")) {
            if (!skipPast(at, "-->"))
                return scan;
        } else if (rest.startsWith("<![CDATA[")) {
            if (!skipPast(at, "]]>"))
                return scan;
        } else if (at + 1 < size && text[at + 1] == '?') {
            if (!skipPast(at, "?>"))
                return scan;
        } else if (at + 1 < size && text[at + 1] == '!') {
            return scan;
        } else {
            // A tag: count the '=' outside quoted values up to its closing '>'.
            const qint64 tagLine = current;
            int attributes = 0;
            char quote = 0;
            for (at++, scan.steps++; at < size; at++, scan.steps++) {
                const char t = text[at];
                if (t == '\n')
                    current++;
                // Inside a value only the matching quote matters, so b="x=y>z" c='1' counts as two
                // attributes and its inner '>' does not end the tag.
                if (quote != 0) {
                    if (t == quote)
                        quote = 0;
                } else if (t == '"' || t == '\'') {
                    quote = t;
                } else if (t == '=') {
                    // With limit 2 the third '=' gives 3 > 2 and ends the scan; exactly 2 still
                    // fits.
                    if (++attributes > limit) {
                        scan.fits = false;
                        scan.line = tagLine;
                        return scan;
                    }
                } else if (t == '>') {
                    break;
                }
            }
            // The break on '>' skips the loop's own increments, so that byte is counted and passed
            // here.
            if (at < size)
                scan.steps++;
            at++;
        }
    }
    return scan;
}
