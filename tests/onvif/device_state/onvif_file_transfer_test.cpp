// File download and upload against the camera simulator's snapshot and
// upload endpoints: Digest retry, status handling, fall-back, empty files.
#include "onvif/device_state/onvif_file_transfer.h"

#include "base/http_cln.h"
#include "base/sys_log.h"
#include "onvif/core/onvif_transport.h"
#include "tests/base/kit_log_capture.h"
#include "tests/onvif/camera_sim_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class FileTransfer : public ::testing::Test {
protected:
    // Must run before prepare, which copies the simulator's port and the credentials in device_.
    // The auth argument selects whether the simulator demands Digest or accepts requests as they
    // are.
    void start(const std::string& auth)
    {
        ASSERT_TRUE(sim_.start(auth, "admin", "admin"));
        sim_.init_device(&device_);
    }
    // An exchange prepared as the device-state layer does for a URI.
    void prepare(http_req* req, const char* host, const char* path)
    {
        // Clearing the whole request lets a test prepare the same http_req again without anything
        // left over from the exchange before.
        memset(req, 0, sizeof(*req));
        snprintf(req->host, sizeof(req->host), "%s", host);
        snprintf(req->path, sizeof(req->path), "%s", path);
        req->port = uint32_t(sim_.port());
        snprintf(req->auth.username, sizeof(req->auth.username), "%s", device_.username);
        snprintf(req->auth.password, sizeof(req->auth.password), "%s", device_.password);
    }

    vxtest::CameraSim sim_;
    ONVIF_DEVICE device_;
    vxtest::TempDir dir_;
};

TEST_F(FileTransfer, SnapshotWithDigestRetry)
{
    start("digest");
    http_req req;
    prepare(&req, "127.0.0.1", "/snapshot?profile=Profile_1");
    char* data = nullptr;
    int length = 0;
    ASSERT_EQ(http_onvif_download(&req, 5000, &data, &length, &device_), 1);
    ASSERT_NE(data, nullptr);
    // More than four bytes means the first two and last two checked below are different bytes and
    // the negative offsets stay inside the buffer.
    ASSERT_GT(length, 4);
    // A JPEG starts with FF D8 and ends with FF D9. Finding both at the ends shows that no HTTP
    // header was left in front and that the tail was not cut. The cast matters where char is
    // signed, as 0xff would then compare as -1.
    EXPECT_EQ((unsigned char)data[0], 0xff);
    EXPECT_EQ((unsigned char)data[1], 0xd8);
    EXPECT_EQ((unsigned char)data[length - 2], 0xff);
    EXPECT_EQ((unsigned char)data[length - 1], 0xd9);
    // On success the buffer belongs to the caller and is released with free.
    free(data);
    auto reqs = sim_.requests();
    // The first request goes out without credentials; the refusal supplies the challenge that the
    // second one answers. rfind with position 0 tests for a prefix.
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].authorization, "");
    EXPECT_EQ(reqs[1].authorization.rfind("Digest ", 0), 0u);
    EXPECT_LE(req.socket, 0); // closed on return
}

TEST_F(FileTransfer, NotFoundReturnsZeroAndLogsTheStatus)
{
    start("none");
    vxtest::KitLogCapture log(LL_ERROR);
    http_req req;
    prepare(&req, "127.0.0.1", "/missing");
    // Recognisable values, never dereferenced, that reveal any write to the outputs on failure.
    char* data = reinterpret_cast<char*>(0x1);
    int length = -5;
    EXPECT_EQ(http_onvif_download(&req, 5000, &data, &length, &device_), 0);
    EXPECT_EQ(data, reinterpret_cast<char*>(0x1)); // written only on success
    EXPECT_EQ(length, -5);
    EXPECT_TRUE(log.mentions("http_onvif_download, msg_sub_type=404")) << log.text();
    EXPECT_EQ(http_onvif_download(&req, 5000, nullptr, &length, &device_), 0);
}

TEST_F(FileTransfer, UploadFallsBackToTheDeviceAddress)
{
    start("digest");
    std::string file = dir_.file("firmware.bin");
    std::string content;
    // 10000 bytes are two full chunks of 4096 and a tail of 1808, so both the loop and the short
    // last read are exercised.
    for (int i = 0; i < 10000; i++) // several 4096-byte chunks and a short tail
        content += char('A' + i % 26);
    FILE* f = fopen(file.c_str(), "wb");
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);

    http_req req;
    // Connecting here fails, and the upload then goes to the address in device_ with the path
    // unchanged. The simulator sees nothing of the failed attempt, hence two requests below and
    // not three.
    prepare(&req, "127.0.0.2", "/upload/firmware"); // nothing listens there
    ASSERT_EQ(http_onvif_file_upload(&req, 5000, file.c_str(), &device_), 1);
    auto reqs = sim_.requests();
    ASSERT_EQ(reqs.size(), 2u); // 401, then the Digest answer
    EXPECT_EQ(reqs[1].path, "/upload/firmware");
    std::string sim_log = vxtest::read_file(sim_.log_path());
    EXPECT_NE(sim_log.find("\"length\": 10000"), std::string::npos);
    EXPECT_NE(sim_.state().find("\"uploads\": [{\"length\": 10000, \"sha256\": \""), std::string::npos)
        << sim_.state();
}

TEST_F(FileTransfer, EmptyOrAbsentFileIsNotSent)
{
    start("none");
    vxtest::KitLogCapture log(LL_ERROR);
    std::string empty = dir_.file("empty.bin");
    // Opening for writing and closing at once leaves a file of zero bytes.
    fclose(fopen(empty.c_str(), "wb"));
    http_req req;
    prepare(&req, "127.0.0.1", "/upload/empty");
    EXPECT_EQ(http_onvif_file_upload(&req, 5000, empty.c_str(), &device_), 0);
    // Prepared afresh so the second result does not depend on what the first call left in the
    // request.
    prepare(&req, "127.0.0.1", "/upload/none");
    EXPECT_EQ(http_onvif_file_upload(&req, 5000, dir_.file("absent.bin").c_str(), &device_), 0);
    EXPECT_TRUE(log.mentions("http_onvif_file_upload, send req failed")) << log.text();
    // No request at all may arrive, not even one with an empty body, so the file has to be checked
    // before anything is sent.
    EXPECT_TRUE(sim_.requests().empty());
}

} // namespace
