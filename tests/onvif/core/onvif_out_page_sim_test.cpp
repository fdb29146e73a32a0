// Paging through the lists of the credential, access rules, schedule, access
// control and door control services against the camera simulator: every entry
// is seen exactly once, pages follow the device's MaxLimit, a device that
// ignores Limit and references that do not fit fail cleanly, and a stale
// reference surfaces the device's fault. Then the token lists' edges.
#include "onvif/core/onvif_out_page.h"

#include "base/sys_log.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/services/accesscontrol/tac_res.h"
#include "onvif/services/accessrules/tar_res.h"
#include "onvif/services/credential/tcr_res.h"
#include "onvif/services/doorcontrol/tdc_res.h"
#include "onvif/services/schedule/tsc_res.h"
#include "tests/base/kit_log_capture.h"
#include "tests/onvif/pacs_sim_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

typedef int (*entry_fn)(ONVIF_DEVICE*, void*, void*);

struct Page {
    std::vector<std::string> tokens;
    std::string next;
};

// One page of an array family: E (Res::*items)[10] with its count.
template <typename Res, typename E, uint32_t Res::*Count, E (Res::*Items)[ONVIF_PAGE_MAX]>
int array_page(entry_fn fn, ONVIF_DEVICE* d, onvif_PageRequest* q, Page* out)
{
    auto res = std::make_unique<Res>();
    *res = {};
    if (!fn(d, q, res.get()))
        return 0;
    for (uint32_t i = 0; i < (*res).*Count; i++)
        out->tokens.push_back(((*res).*Items)[i].token);
    out->next = res->NextStartReferenceFlag ? res->NextStartReference : "";
    return 1;
}

int points_page(entry_fn fn, ONVIF_DEVICE* d, onvif_PageRequest* q, Page* out)
{
    tac_GetAccessPointList_RES res = {};
    if (!fn(d, q, &res))
        return 0;
    for (_AccessPointList* n = res.AccessPoint; n; n = n->next)
        out->tokens.push_back(n->AccessPoint.AccessPointInfo.token);
    onvif_free_AccessPoints(&res.AccessPoint);
    out->next = res.NextStartReferenceFlag ? res.NextStartReference : "";
    return 1;
}

int areas_page(entry_fn fn, ONVIF_DEVICE* d, onvif_PageRequest* q, Page* out)
{
    tac_GetAreaList_RES res = {};
    if (!fn(d, q, &res))
        return 0;
    for (_AreaList* n = res.Area; n; n = n->next)
        out->tokens.push_back(n->Area.token);
    onvif_free_Areas(&res.Area);
    out->next = res.NextStartReferenceFlag ? res.NextStartReference : "";
    return 1;
}

int doors_page(entry_fn fn, ONVIF_DEVICE* d, onvif_PageRequest* q, Page* out)
{
    tdc_GetDoorList_RES res = {};
    if (!fn(d, q, &res))
        return 0;
    for (_DoorList* n = res.Door; n; n = n->next)
        out->tokens.push_back(n->Door.DoorInfo.token);
    onvif_free_Doors(&res.Door);
    out->next = res.NextStartReferenceFlag ? res.NextStartReference : "";
    return 1;
}

struct Family {
    const char* name;
    const char* fill;   // the simulator's family
    const char* prefix; // of its made-up tokens
    bool array;         // pages kept in arrays of 10 (else lists)
    entry_fn fn;
    int (*page)(entry_fn, ONVIF_DEVICE*, onvif_PageRequest*, Page*);
};

const Family kFamilies[] = {
    {"credential infos", "credentials", "Credential", true, onvif_tcr_GetCredentialInfoList,
        array_page<tcr_GetCredentialInfoList_RES, onvif_CredentialInfo,
            &tcr_GetCredentialInfoList_RES::CredentialInfoCount, &tcr_GetCredentialInfoList_RES::CredentialInfo>},
    {"credentials", "credentials", "Credential", true, onvif_tcr_GetCredentialList,
        array_page<tcr_GetCredentialList_RES, onvif_Credential, &tcr_GetCredentialList_RES::CredentialCount,
            &tcr_GetCredentialList_RES::Credential>},
    {"access profile infos", "accessprofiles", "AccessProfile", true, onvif_tar_GetAccessProfileInfoList,
        array_page<tar_GetAccessProfileInfoList_RES, onvif_AccessProfileInfo,
            &tar_GetAccessProfileInfoList_RES::AccessProfileInfoCount,
            &tar_GetAccessProfileInfoList_RES::AccessProfileInfo>},
    {"access profiles", "accessprofiles", "AccessProfile", true, onvif_tar_GetAccessProfileList,
        array_page<tar_GetAccessProfileList_RES, onvif_AccessProfile, &tar_GetAccessProfileList_RES::AccessProfileCount,
            &tar_GetAccessProfileList_RES::AccessProfile>},
    {"schedules", "schedules", "Schedule", true, onvif_tsc_GetScheduleList,
        array_page<tsc_GetScheduleList_RES, onvif_Schedule, &tsc_GetScheduleList_RES::ScheduleCount,
            &tsc_GetScheduleList_RES::Schedule>},
    {"special-day groups", "specialdaygroups", "SpecialDayGroup", true, onvif_tsc_GetSpecialDayGroupList,
        array_page<tsc_GetSpecialDayGroupList_RES, onvif_SpecialDayGroup,
            &tsc_GetSpecialDayGroupList_RES::SpecialDayGroupCount, &tsc_GetSpecialDayGroupList_RES::SpecialDayGroup>},
    {"access points", "accesspoints", "AccessPoint", false, onvif_tac_GetAccessPointList, points_page},
    {"areas", "areas", "Area", false, onvif_tac_GetAreaList, areas_page},
    {"doors", "doors", "Door", false, onvif_tdc_GetDoorList, doors_page},
};

struct Walk {
    bool ok = false;
    std::vector<std::string> tokens;
    std::vector<size_t> page_sizes;
};

// Reads page after page until a reply without reference (or a failure).
Walk walk(const Family& f, ONVIF_DEVICE* d)
{
    Walk w;
    onvif_PageRequest q = {};
    for (int i = 0; i < 50; i++) {
        Page p;
        if (!f.page(f.fn, d, &q, &p))
            return w;
        w.page_sizes.push_back(p.tokens.size());
        w.tokens.insert(w.tokens.end(), p.tokens.begin(), p.tokens.end());
        if (p.next.empty()) {
            w.ok = true;
            return w;
        }
        q.StartReferenceFlag = 1;
        snprintf(q.StartReference, sizeof(q.StartReference), "%s", p.next.c_str());
    }
    return w;
}

std::string fill(const Family& f, int n)
{
    return std::string("{\"pacs_fill\": {\"") + f.fill + "\": " + std::to_string(n) + "}}";
}

class PagingSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vxtest::start_pacs_sim(sim_));
        vxtest::init_pacs_device(sim_, &device_);
    }
    vxtest::CameraSim sim_;
    ONVIF_DEVICE device_;
};

TEST_F(PagingSim, EveryEntryIsSeenExactlyOnce)
{
    for (const Family& f : kFamilies) {
        for (int n : {0, 10, 11, 25}) {
            SCOPED_TRACE(std::string(f.name) + " x" + std::to_string(n));
            ASSERT_TRUE(sim_.control(fill(f, n)));
            Walk w = walk(f, &device_);
            ASSERT_TRUE(w.ok) << onvif_GetErrString(&device_);
            std::set<std::string> seen(w.tokens.begin(), w.tokens.end());
            EXPECT_EQ(size_t(n), w.tokens.size());
            EXPECT_EQ(size_t(n), seen.size());
            for (int i = 1; i <= n; i++)
                EXPECT_EQ(1u, seen.count(std::string(f.prefix) + "_" + std::to_string(i)));
            EXPECT_EQ(size_t(n == 0 ? 1 : (n + 9) / 10), w.page_sizes.size());
        }
    }
    // The array families always ask for pages of 10; the list families leave it to the device.
    for (const vxtest::SimRequest& r : sim_.requests()) {
        bool array = r.op.rfind("GetCredential", 0) == 0 || r.op.rfind("GetAccessProfile", 0) == 0 ||
                     r.op.rfind("GetSchedule", 0) == 0 || r.op.rfind("GetSpecialDayGroup", 0) == 0;
        EXPECT_EQ(array ? 1u : 0u, vxtest::count_of(r.body, ":Limit>10</")) << r.op;
    }
}

TEST_F(PagingSim, PagesFollowTheDevicesMaxLimit)
{
    ASSERT_TRUE(sim_.control("{\"pacs_max_limit\": 4}"));
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(sim_.control(fill(f, 11)));
        Walk w = walk(f, &device_);
        ASSERT_TRUE(w.ok) << onvif_GetErrString(&device_);
        EXPECT_EQ(std::vector<size_t>({4, 4, 3}), w.page_sizes);
        EXPECT_EQ(11u, std::set<std::string>(w.tokens.begin(), w.tokens.end()).size());
    }
}

TEST_F(PagingSim, ADeviceThatIgnoresLimit)
{
    ASSERT_TRUE(sim_.control("{\"pacs_ignore_limit\": true}"));
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(sim_.control(fill(f, 12)));
        vxtest::KitLogCapture log(LL_WARN);
        Walk w = walk(f, &device_);
        if (f.array) {
            // Entries 11 and 12 would be lost: the page is refused.
            EXPECT_FALSE(w.ok);
            EXPECT_EQ(-8, device_.errCode);
            EXPECT_TRUE(log.mentions("a page of 12 entries holds more than 10")) << log.text();
        } else {
            ASSERT_TRUE(w.ok);
            EXPECT_EQ(std::vector<size_t>({12}), w.page_sizes);
        }
    }
}

TEST_F(PagingSim, ReferencesUpTo99CharactersAreFollowed)
{
    for (int len : {99, 100, 160}) {
        ASSERT_TRUE(sim_.control("{\"pacs_ref_len\": " + std::to_string(len) + "}"));
        for (const Family& f : kFamilies) {
            SCOPED_TRACE(std::string(f.name) + " reference of " + std::to_string(len));
            ASSERT_TRUE(sim_.control(fill(f, 11)));
            Walk w = walk(f, &device_);
            if (len <= 99) {
                ASSERT_TRUE(w.ok) << onvif_GetErrString(&device_);
                EXPECT_EQ(11u, w.tokens.size());
            } else {
                EXPECT_FALSE(w.ok);
                EXPECT_EQ(-8, device_.errCode);
                EXPECT_TRUE(w.tokens.empty());
            }
        }
    }
}

TEST_F(PagingSim, AStaleReferenceSurfacesTheDevicesFault)
{
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(sim_.control(fill(f, 11)));
        onvif_PageRequest q = {};
        Page first;
        ASSERT_EQ(1, f.page(f.fn, &device_, &q, &first));
        ASSERT_FALSE(first.next.empty());
        ASSERT_TRUE(sim_.control(fill(f, 11))); // the list changes under the reference
        q.StartReferenceFlag = 1;
        snprintf(q.StartReference, sizeof(q.StartReference), "%s", first.next.c_str());
        Page second;
        EXPECT_EQ(0, f.page(f.fn, &device_, &q, &second));
        EXPECT_EQ(-8, device_.errCode);
        EXPECT_STREQ("ter:InvalidStartReference", device_.fault.Subcode);
    }
}

TEST_F(PagingSim, TokenListEdges)
{
    ASSERT_TRUE(sim_.control("{\"pacs_fill\": {\"areas\": 5, \"doors\": 5, \"credentials\": 12, "
                             "\"accessprofiles\": 5}}"));
    // Slots 0 and 3 of the access control and door control lists: two tokens.
    sim_.clear_log();
    onvif_TokenSlots slots = {};
    strcpy(slots.Token[0], "Area_1");
    strcpy(slots.Token[3], "Area_4");
    tac_GetAreas_RES areas = {};
    ASSERT_EQ(1, onvif_tac_GetAreas(&device_, &slots, &areas));
    ASSERT_TRUE(areas.Area && areas.Area->next && !areas.Area->next->next);
    EXPECT_STREQ("Area_4", areas.Area->next->Area.token);
    onvif_free_Areas(&areas.Area);
    strcpy(slots.Token[0], "Door_1");
    strcpy(slots.Token[3], "Door_4");
    tdc_GetDoors_RES doors = {};
    ASSERT_EQ(1, onvif_tdc_GetDoors(&device_, &slots, &doors));
    ASSERT_TRUE(doors.Door && doors.Door->next && !doors.Door->next->next);
    onvif_free_Doors(&doors.Door);
    auto reqs = sim_.requests();
    ASSERT_EQ(2u, reqs.size());
    EXPECT_EQ(2u, vxtest::count_of(reqs[0].body, "<tac:Token>"));
    EXPECT_EQ(2u, vxtest::count_of(reqs[1].body, "<tdc:Token>"));

    // Eleven tokens send ten, with a warning.
    {
        vxtest::KitLogCapture log(LL_WARN);
        sim_.clear_log();
        onvif_TokenList tokens = {};
        tokens.TokenCount = 11;
        for (int i = 0; i < 10; i++)
            snprintf(tokens.Token[i], sizeof(tokens.Token[i]), "Credential_%d", i + 1);
        auto res = std::make_unique<tcr_GetCredentials_RES>();
        *res = {};
        ASSERT_EQ(1, onvif_tcr_GetCredentials(&device_, &tokens, res.get()));
        EXPECT_EQ(10u, res->CredentialCount);
        EXPECT_EQ(10u, vxtest::count_of(sim_.requests().at(0).body, "<tcr:Token>"));
        EXPECT_TRUE(log.mentions("[WARN] GetCredentials tokens: 11 entries given, the first 10 written"));
    }

    // More tokens than the device's MaxLimit: its TooManyItems fault.
    ASSERT_TRUE(sim_.control("{\"pacs_max_limit\": 4}"));
    onvif_TokenList five = {};
    five.TokenCount = 5;
    for (int i = 0; i < 5; i++)
        snprintf(five.Token[i], sizeof(five.Token[i]), "AccessProfile_%d", i + 1);
    auto profiles = std::make_unique<tar_GetAccessProfiles_RES>();
    *profiles = {};
    EXPECT_EQ(0, onvif_tar_GetAccessProfiles(&device_, &five, profiles.get()));
    EXPECT_EQ(-8, device_.errCode);
    EXPECT_STREQ("ter:TooManyItems", device_.fault.Subcode);
}

} // namespace
