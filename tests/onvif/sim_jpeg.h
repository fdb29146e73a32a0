// The JPEG bytes the camera simulator serves at /snapshot (tests/peers/onvif_sim/server.py).
#pragma once

#include <string>

namespace vxtest {

inline std::string sim_snapshot_jpeg()
{
    static const unsigned char head[] = {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01,
        0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    std::string jpeg(reinterpret_cast<const char*>(head), sizeof(head));
    for (int round = 0; round < 4; round++)
        for (int b = 0; b < 256; b++)
            jpeg += char(b);
    jpeg += "\xff\xd9";
    return jpeg;
}

} // namespace vxtest
