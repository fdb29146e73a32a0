// Advertised remote streams: stream numbers, recording and choice.
#include "app/p2p_advertised.h"

#include <gtest/gtest.h>

namespace {

TEST(P2PAdvertised, StreamIndex)
{
    // Only stream1 to stream3 count, in lower case, and 0 means no number. The query is ignored,
    // so stream2?q=stream3 gives 2. The number may end a longer segment, as in live-stream1, and
    // more path may follow.
    const std::pair<const char*, int> cases[] = {
        {"rtsp://p2p://u/x/stream2?q=stream3", 2}, {"rtsp://p2p://uuid", 0}, {"rtsp://p2p://u/Stream2", 0},
        {"rtsp://p2p://u/stream4", 0}, {"rtsp://p2p://u/live-stream1/more", 1}, {"rtsp://p2p://u/stream3", 3},
        {"short", 0},
    };
    for (const auto& [address, index] : cases)
        EXPECT_EQ(p2pAdvertisedStreamIndex(QString::fromUtf8(address)), index) << address;
}

TEST(P2PAdvertised, RememberAndSelect)
{
    p2p_device_info info {};
    // One call can fill several fields: the first address, the slot of its stream number (stream n
    // at index n - 1) and the main or sub address by its name.
    rememberP2PAdvertisedStream(info, QStringLiteral("rtsp://p2p://u/stream1"), QStringLiteral("Main Stream"));
    rememberP2PAdvertisedStream(info, QStringLiteral("rtsp://p2p://u/stream2"), QStringLiteral("sub_stream"));
    rememberP2PAdvertisedStream(info, QStringLiteral("rtsp://p2p://u/other"), QStringLiteral("main"));
    rememberP2PAdvertisedStream(info, QStringLiteral("rtsp://cam/stream3"), QStringLiteral("x"));
    rememberP2PAdvertisedStream(info, QStringLiteral("rtsp://p2p://u/") + QString(260, QLatin1Char('a')), QString());
    EXPECT_STREQ(info.first_uri, "rtsp://p2p://u/stream1");
    EXPECT_STREQ(info.stream_uri[0], "rtsp://p2p://u/stream1");
    EXPECT_STREQ(info.stream_uri[1], "rtsp://p2p://u/stream2");
    // The one address that ends in stream3 has no p2p part and is not recorded, so the third slot
    // stays empty.
    EXPECT_STREQ(info.stream_uri[2], "");
    EXPECT_STREQ(info.main_uri, "rtsp://p2p://u/stream1") << "a filled field is never overwritten";
    EXPECT_STREQ(info.sub_uri, "rtsp://p2p://u/stream2");

    EXPECT_EQ(selectP2PAdvertisedStream(info, 2, false), QStringLiteral("rtsp://p2p://u/stream2"));
    // Stream 3 was not recorded. Without the fallback flag the answer is empty; with it, the
    // stream1 address is returned.
    EXPECT_EQ(selectP2PAdvertisedStream(info, 3, false), QString());
    EXPECT_EQ(selectP2PAdvertisedStream(info, 3, true), QStringLiteral("rtsp://p2p://u/stream1"));

    p2p_device_info numbered {};
    // Names that contain neither main nor sub still yield both profiles, stream1 as the main one
    // and stream2 as the sub one.
    rememberP2PAdvertisedStream(numbered, QStringLiteral("rtsp://p2p://u/stream1"), QStringLiteral("HD"));
    rememberP2PAdvertisedStream(numbered, QStringLiteral("rtsp://p2p://u/stream2"), QStringLiteral("SD"));
    const P2PLiveProfiles profiles = p2pLiveProfiles(numbered);
    EXPECT_EQ(profiles.mainUri, QStringLiteral("rtsp://p2p://u/stream1"));
    EXPECT_EQ(profiles.subUri, QStringLiteral("rtsp://p2p://u/stream2"));

    p2p_device_info same {};
    rememberP2PAdvertisedStream(same, QStringLiteral("rtsp://p2p://u/a"), QStringLiteral("main"));
    // The same address under both names is one stream, so no separate sub profile is offered.
    rememberP2PAdvertisedStream(same, QStringLiteral("rtsp://p2p://u/a"), QStringLiteral("sub"));
    EXPECT_TRUE(p2pLiveProfiles(same).subUri.isEmpty());
}

} // namespace
