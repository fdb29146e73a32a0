// Fuzz target: the remote access list "p2p_clients.json" as any file may hold it.
// A file is refused whole or gives entries whose ids are what the dialog lets an
// operator type.
#include "p2p/config/p2p_config_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto entries = p2pParseClientList(bytes);
    if (!entries)
        return 0;
    for (const P2PConfigFileEntry& entry : *entries) {
        if (entry.id.isEmpty() || entry.id.size() > 40)
            abort();
        for (const QChar c : entry.id)
            if (c.unicode() > 127 || !c.isLetterOrNumber())
                abort();
        if (entry.protectedCode && !entry.verify.isEmpty())
            abort();
    }
    return 0;
}
