// The registry of remote cameras: merges across sessions, ownership moving and
// leaving, the 64 staging records, uuid normal form, MD5, the store's copy, and
// merges from two sessions while the store copies.
#include "p2p/registry/p2p_registry.h"

#include "p2p/registry/p2p_onvif_records.h"
#include "p2p/session/p2p_rtc_peer.h"
#include "tests/base/kit_log_capture.h"
#include "tests/common/child_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

p2p_device_info camera(const std::string& uuid, const std::string& name = "", const std::string& model = "",
    int online = 1)
{
    p2p_device_info d;
    memset(&d, 0, sizeof(d));
    snprintf(d.uuid, sizeof(d.uuid), "%s", uuid.c_str());
    snprintf(d.name, sizeof(d.name), "%s", name.c_str());
    snprintf(d.model, sizeof(d.model), "%s", model.c_str());
    snprintf(d.xaddr, sizeof(d.xaddr), "p2p://10.0.0.%zu:80/onvif/device_service", uuid.size());
    snprintf(d.first_uri, sizeof(d.first_uri), "rtsp://p2p://%s/stream1", uuid.c_str());
    snprintf(d.user, sizeof(d.user), "%s", "admin");
    d.online = online;
    d.listed = 1;
    d.port = 80;
    return d;
}

void merge(const std::shared_ptr<P2PRtcPeer>& peer, const std::vector<p2p_device_info>& list)
{
    p2p__merge_device_list_from_peer(peer.get(), list.empty() ? nullptr : list.data(), static_cast<int>(list.size()));
}

std::vector<p2p_device_info> listed()
{
    std::vector<p2p_device_info> out(200);
    out.resize(static_cast<size_t>(p2p_list_devices(out.data(), 200)));
    return out;
}

std::vector<std::string> uuids()
{
    std::vector<std::string> out;
    for (const p2p_device_info& d : listed())
        out.push_back(d.uuid);
    return out;
}

class Registry : public testing::Test {
protected:
    void SetUp() override
    {
        p2p_registry_reset_for_tests();
        p2p_reset_staging_for_tests();
        p2p_registry_install();
        one = std::make_shared<P2PRtcPeer>("AGENT-ONE", "111111");
        two = std::make_shared<P2PRtcPeer>("AGENT-TWO", "222222");
    }
    void TearDown() override
    {
        one.reset();
        two.reset();
        p2p_registry_reset_for_tests();
        p2p_register_registry(nullptr);
        p2p_reset_staging_for_tests();
    }
    std::shared_ptr<P2PRtcPeer> one;
    std::shared_ptr<P2PRtcPeer> two;
};

TEST_F(Registry, MergesAcrossTwoSessions)
{
    // Each step: which session lists what, then the list and the owner of each camera.
    struct Step {
        int session; // 1 or 2; 0 unregisters session 2
        std::vector<std::string> list;
        std::vector<std::string> expected;
        std::vector<int> owners; // per expected camera: 1, 2, or 0 for none
    } steps[] = {
        {1, {"A", "B"}, {"A", "B"}, {1, 1}},
        {1, {"B"}, {"B"}, {1}},                   // A leaves; B keeps its place
        {1, {"A", "B", "C"}, {"B", "A", "C"}, {1, 1, 1}},
        {2, {"A", "D"}, {"B", "A", "C", "D"}, {1, 2, 1, 2}}, // the last advertiser owns A
        {1, {"B", "C"}, {"B", "A", "C", "D"}, {1, 2, 1, 2}}, // not listing A any more leaves it to 2
        {1, {}, {"A", "D"}, {2, 2}},              // an empty list takes only session 1's
        {1, {"E", "", "E"}, {"A", "D", "E"}, {2, 2, 1}}, // empty uuid dropped, a repeat merged
        {0, {}, {"E"}, {1}},                      // session 2 goes with its cameras
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        std::vector<p2p_device_info> list;
        for (const std::string& uuid : step.list)
            list.push_back(camera(uuid, "cam " + uuid + " of " + std::to_string(step.session)));
        if (step.session == 0)
            p2p_unregister_peer(two.get());
        else
            merge(step.session == 1 ? one : two, list);
        EXPECT_EQ(uuids(), step.expected);
        for (size_t i = 0; i < step.expected.size(); ++i) {
            const std::shared_ptr<P2PRegisteredPeer> owner = p2p_registry_peer_for_uuid(step.expected[i]);
            const P2PRtcPeer* want = step.owners[i] == 1 ? one.get() : step.owners[i] == 2 ? two.get() : nullptr;
            EXPECT_EQ(owner.get(), want) << step.expected[i];
        }
    }
    // The record holds the data of the latest list that named it.
    merge(one, {camera("B", "first"), camera("B", "second")});
    const p2p_device_info* b = p2p_find_ui_device("B");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, "second");
    EXPECT_EQ(p2p_find_ui_device(""), nullptr);
    EXPECT_EQ(p2p_find_ui_device("nobody"), nullptr);
}

// A camera is one camera whatever letter case or form names it: the agent's list,
// the tree's lower-cased id, the endpoint reference and a later list in another case
// all reach the same record and session.
TEST_F(Registry, MixedCaseIdsNameOneCamera)
{
    merge(one, {camera("5D1E7C0A-Abcd-4222", "Lobby")});
    const char* const names[] = {
        "5D1E7C0A-Abcd-4222", "5d1e7c0a-abcd-4222", "5D1E7C0A-ABCD-4222", "urn:uuid:5d1e7c0a-abcd-4222",
        "URN:UUID:{5D1E7C0A-ABCD-4222}", " 5d1e7c0a-ABCD-4222 ",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(p2p_get_peer_for_uuid(name), one);
        const p2p_device_info* found = p2p_find_ui_device(name);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->name, "Lobby");
        EXPECT_NE(onvif_find_device_by_uuid(name), nullptr);
    }
    EXPECT_EQ(p2p_get_peer_for_uuid("5d1e7c0a-abcd-4223"), nullptr);
    // The same camera listed in another case by another agent moves; it is not doubled.
    merge(two, {camera("5d1e7c0a-abcd-4222", "Lobby again")});
    EXPECT_EQ(listed().size(), 1u);
    EXPECT_EQ(p2p_get_peer_for_uuid("5D1E7C0A-ABCD-4222"), two);
    EXPECT_EQ(p2p_staging_count(), 1);
    // Its owner not listing it any more takes it out, whatever case it was listed in.
    merge(two, {});
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(p2p_get_peer_for_uuid("5D1E7C0A-Abcd-4222"), nullptr);
}

TEST_F(Registry, AMoveBetweenLiveAgentsIsWarnedNamingBoth)
{
    vxtest::KitLogCapture log(LL_WARN);
    merge(one, {camera("cam-7")});
    merge(one, {camera("cam-7")});
    EXPECT_FALSE(log.mentions("moves")) << log.text();
    merge(two, {camera("cam-7")});
    EXPECT_TRUE(log.mentions("[P2P] Camera cam-7 moves from agent AGENT-ONE to agent AGENT-TWO")) << log.text();
    EXPECT_EQ(p2p_registry_peer_for_uuid("cam-7"), two);
}

TEST_F(Registry, AGoneSessionLeavesItsEntryOnTheFirstLookUp)
{
    merge(two, {camera("X")});
    auto three = std::make_shared<P2PRtcPeer>("AGENT-THREE", "333333");
    merge(three, {camera("Y")});
    ASSERT_EQ(p2p_registry_peer_for_uuid("Y"), three);
    // The destructor unregisters: Y goes with its session.
    three.reset();
    EXPECT_EQ(p2p_registry_peer_for_uuid("Y"), nullptr);
    EXPECT_EQ(uuids(), std::vector<std::string>{"X"});
    EXPECT_EQ(p2p_registry_peer_for_uuid(""), nullptr);
}

TEST_F(Registry, TheStoresCopyWithAHundredAndWithNone)
{
    std::vector<p2p_device_info> buffer(100);
    memset(buffer.data(), 0x5a, buffer.size() * sizeof(p2p_device_info));
    EXPECT_EQ(p2p_list_devices(buffer.data(), 100), 0);
    EXPECT_EQ(p2p_list_devices(nullptr, 0), 0);
    const p2p_device_info zero {};
    for (const p2p_device_info& d : buffer)
        EXPECT_EQ(memcmp(&d, &zero, sizeof(d)), 0);

    merge(one, {camera("a"), camera("b"), camera("c")});
    memset(buffer.data(), 0x5a, buffer.size() * sizeof(p2p_device_info));
    EXPECT_EQ(p2p_list_devices(buffer.data(), 100), 3);
    EXPECT_STREQ(buffer[2].uuid, "c");
    for (size_t i = 3; i < buffer.size(); ++i)
        EXPECT_EQ(memcmp(&buffer[i], &zero, sizeof(zero)), 0) << i;
    EXPECT_EQ(p2p_list_devices(nullptr, 0), 3);

    std::vector<p2p_device_info> hundred;
    for (int i = 0; i < 100; ++i)
        hundred.push_back(camera("cam-" + std::to_string(i)));
    merge(two, hundred);
    EXPECT_EQ(p2p_list_devices(nullptr, 0), 103);
    EXPECT_EQ(p2p_list_devices(buffer.data(), 100), 100);
    EXPECT_STREQ(buffer[99].uuid, "cam-96");
    p2p_device_info first;
    ASSERT_TRUE(p2p_get_first_device(first));
    EXPECT_STREQ(first.uuid, "a");
    p2p_device_info byAddress;
    ASSERT_TRUE(p2p_find_device_by_xaddr(camera("cam-5").xaddr, byAddress));
    EXPECT_STREQ(byAddress.uuid, "cam-0"); // the first with that address
    EXPECT_FALSE(p2p_find_device_by_xaddr("p2p://nowhere", byAddress));
}

TEST_F(Registry, StagingRecordsMirrorTheCamerasUpToSixtyFour)
{
    std::vector<p2p_device_info> list;
    for (int i = 0; i < 65; ++i)
        list.push_back(camera("cam-" + std::to_string(i), i == 0 ? "" : "Camera " + std::to_string(i),
            i <= 1 ? "SIM-2" : "", i % 2));
    list[1] = camera("cam-1", "", "");
    merge(one, list);
    EXPECT_EQ(p2p_staging_count(), 64);
    // The 65th is listed and reachable, but has no record and is not mirrored.
    const p2p_device_info* last = p2p_find_ui_device("cam-64");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->mirrored, 0);
    EXPECT_EQ(p2p_registry_peer_for_uuid("cam-64"), one);
    EXPECT_EQ(onvif_find_device_by_uuid("cam-64"), nullptr);

    const p2p_device_info* mirrored = p2p_find_ui_device("cam-3");
    ASSERT_NE(mirrored, nullptr);
    EXPECT_EQ(mirrored->mirrored, 1);
    ONVIF_DEVICE_EX* record = onvif_find_device_by_uuid("cam-3");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->is_p2p, 1u);
    EXPECT_EQ(record->p2p_synced, 1);
    EXPECT_EQ(record->state, 1u);
    EXPECT_STREQ(record->name, "Camera 3");
    EXPECT_STREQ(record->onvif_device.binfo.XAddr.host, camera("cam-3").xaddr);
    EXPECT_STREQ(record->full_xaddr, camera("cam-3").xaddr);
    EXPECT_STREQ(record->rtsp, "rtsp://p2p://cam-3/stream1");
    EXPECT_STREQ(record->onvif_device.username, "admin");
    // Display names: name, else model, else made from the uuid.
    EXPECT_STREQ(onvif_find_device_by_uuid("cam-0")->name, "SIM-2");
    EXPECT_STREQ(onvif_find_device_by_uuid("cam-1")->name, "P2P Camera cam-1");

    // Found by the bare uuid, or with the prefix in any case; stored in lower case.
    for (const char* form : {"cam-3", "urn:uuid:cam-3", "URN:UUID:cam-3"})
        EXPECT_EQ(onvif_find_device_by_uuid(form), record) << form;
    EXPECT_EQ(find_ex_by_uuid("urn:uuid:cam-3"), record);
    EXPECT_STREQ(record->onvif_device.binfo.EndpointReference, "urn:uuid:cam-3");
    EXPECT_EQ(onvif_find_device_by_uuid(""), nullptr);
    EXPECT_EQ(onvif_find_device_by_uuid(nullptr), nullptr);

    // A camera that leaves keeps its record with what was last written.
    merge(one, {});
    EXPECT_EQ(onvif_find_device_by_uuid("cam-3"), record);
    EXPECT_EQ(record->is_p2p, 1u);
}

TEST(RegistryText, NormalUuid)
{
    struct Case {
        const char* in;
        size_t size;
        const char* out; // null: no normal form
        const char* written;
    } cases[] = {
        {"abc", 64, "urn:uuid:abc", "urn:uuid:abc"},
        {"urn:uuid:abc", 64, "urn:uuid:abc", "urn:uuid:abc"},
        {"URN:Uuid:abc", 64, "urn:uuid:abc", "urn:uuid:abc"},
        {"urn:uuid:", 64, "urn:uuid:", "urn:uuid:"},
        {"abcdef", 12, "urn:uuid:ab", "urn:uuid:ab"}, // cut to the buffer
        {"", 64, nullptr, ""},
        {nullptr, 64, nullptr, ""},
    };
    for (const Case& c : cases) {
        char out[200];
        memset(out, 'x', sizeof(out));
        const char* result = normalize_uuid(c.in, out, c.size);
        if (c.out == nullptr) {
            EXPECT_EQ(result, nullptr) << (c.in ? c.in : "(null)");
        } else {
            ASSERT_EQ(result, out);
            EXPECT_STREQ(result, c.out);
        }
        EXPECT_STREQ(out, c.written);
    }
    // At most 127 characters whatever the buffer.
    char big[300];
    const std::string longUuid(200, 'u');
    ASSERT_NE(normalize_uuid(longUuid.c_str(), big, sizeof(big)), nullptr);
    EXPECT_EQ(strlen(big), 127u);
    EXPECT_EQ(normalize_uuid("abc", nullptr, 10), nullptr);
}

TEST(RegistryText, Md5AgainstOpenSsl)
{
    // The test suite of RFC 1321, then texts checked with the openssl program.
    const struct {
        std::string text;
        const char* digest;
    } vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& v : vectors)
        EXPECT_EQ(md5(v.text), v.digest) << v.text;

    for (const std::string text : {std::string("rtsp://p2p://cam-1/main"), std::string(100000, 'z'),
             std::string("rtsp://p2p://\xe6\x91\x84\xe5\x83\x8f/sub?x=1")}) {
        const std::string path = testing::TempDir() + "/md5_input_" + std::to_string(getpid());
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        const vxtest::ChildRun run = vxtest::run_child({"/usr/bin/openssl", "dgst", "-md5", "-r", path}, 30000);
        unlink(path.c_str());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(md5(text), run.out.substr(0, 32));
    }
}

TEST(RegistryText, NameScope)
{
    DEVICE_BINFO binfo;
    memset(&binfo, 0, sizeof(binfo));
    const char* scopes[] = {"onvif://www.onvif.org/name/Old", "onvif://www.onvif.org/type/video_encoder",
        "onvif://www.onvif.org/name/Older", "onvif://www.onvif.org/Profile/S"};
    for (const char* s : scopes)
        snprintf(binfo.Scopes[binfo.ScopeCount++].ScopeItem, sizeof(binfo.Scopes[0].ScopeItem), "%s", s);
    setCameraName_client(&binfo, "Front door");
    ASSERT_EQ(binfo.ScopeCount, 3);
    EXPECT_STREQ(binfo.Scopes[0].ScopeItem, "onvif://www.onvif.org/type/video_encoder");
    EXPECT_STREQ(binfo.Scopes[1].ScopeItem, "onvif://www.onvif.org/Profile/S");
    EXPECT_STREQ(binfo.Scopes[2].ScopeItem, "onvif://www.onvif.org/name/Front_door");
    setCameraName_client(&binfo, "");
    setCameraName_client(nullptr, "x");
    EXPECT_EQ(binfo.ScopeCount, 3);
    // A full list takes nothing more.
    binfo.ScopeCount = MAX_SCOPE_NUMS;
    for (int i = 0; i < MAX_SCOPE_NUMS; ++i)
        snprintf(binfo.Scopes[i].ScopeItem, sizeof(binfo.Scopes[0].ScopeItem), "onvif://x/%d", i);
    setCameraName_client(&binfo, "Full");
    EXPECT_EQ(binfo.ScopeCount, MAX_SCOPE_NUMS);
    EXPECT_STREQ(binfo.Scopes[MAX_SCOPE_NUMS - 1].ScopeItem, "onvif://x/99");
}

// Two sessions merge over and over while the store copies the list and makes its
// records the way its synchronisation does; the sanitizers judge.
TEST_F(Registry, MergesFromTwoSessionsWhileTheStoreSyncs)
{
    std::atomic<bool> stop {false};
    auto merger = [](std::shared_ptr<P2PRtcPeer> peer, int base) {
        for (int round = 0; round < 200; ++round) {
            std::vector<p2p_device_info> list;
            for (int i = 0; i < 40; ++i)
                list.push_back(camera("cam-" + std::to_string(base + (i + round) % 50), "n", "m", round % 2));
            merge(peer, list);
        }
    };
    int copies = 0;
    std::thread store([&] {
        while (!stop.load()) {
            std::vector<p2p_device_info> entries(100);
            entries.resize(static_cast<size_t>(p2p_list_devices(entries.data(), 100)));
            for (const p2p_device_info& e : entries) {
                std::lock_guard<std::recursive_mutex> staging(p2p_staging_mutex());
                ONVIF_DEVICE_EX copy;
                // Found or made under the one lock, so a merge never makes a second.
                const ONVIF_DEVICE_EX* made = onvif_find_device_by_uuid(e.uuid);
                if (made == nullptr)
                    made = onvif_client_create_device_for_p2p(e.uuid, e.name, "", "");
                if (made != nullptr)
                    memcpy(&copy, made, sizeof(copy));
            }
            ++copies;
        }
    });
    std::thread a(merger, one, 0);
    std::thread b(merger, two, 30);
    a.join();
    b.join();
    stop.store(true);
    store.join();
    EXPECT_GT(copies, 0);
    // Each uuid once, and every staging record distinct.
    std::vector<std::string> all = uuids();
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    std::vector<std::string> references;
    for (int i = 0; i < p2p_staging_count(); ++i)
        references.push_back(p2p_staging_record(i)->onvif_device.binfo.EndpointReference);
    std::sort(references.begin(), references.end());
    EXPECT_EQ(std::adjacent_find(references.begin(), references.end()), references.end());
}

} // namespace
