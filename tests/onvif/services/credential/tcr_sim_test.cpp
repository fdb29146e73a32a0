// Credential operations against the camera simulator: a credential created
// with its state, read, modified and replaced, without any identifier value in
// the DEBUG log; state, anti-passback, identifiers and access profiles.
#include "onvif/services/credential/tcr_build.h"
#include "onvif/services/credential/tcr_parse.h"

#include "base/sys_log.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/onvif_startup.h"
#include "tests/base/kit_log_capture.h"
#include "tests/onvif/pacs_sim_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Runs the credential operations through the onvif_tcr calls against a simulated camera, so
// builders, transport and parsers are exercised together. Each test starts its own simulator and
// device. The first follows one credential from creation through modification and replacement,
// using the token the simulator returned, and then searches the captured log for the identifier
// values. The second works on credentials the simulator is told to create and covers the remaining
// operations, including one that must fail.
const char kCard[] = "C0FFEE0123";
// Like the card value, distinctive enough that finding it in the log text can only mean that an
// identifier value was written there.
const char kPin[] = "9A8B7C";

// Leaves the credential token empty, because the device chooses it and returns it from the create
// call. The state starts enabled so that the later replacement has something to change.
std::unique_ptr<tcr_CreateCredential_REQ> new_credential()
{
    auto q = std::make_unique<tcr_CreateCredential_REQ>();
    *q = {};
    onvif_Credential& c = q->Credential;
    strcpy(c.CredentialHolderReference, "Holder_7");
    c.DescriptionFlag = 1;
    strcpy(c.Description, "visitor & guest");
    c.CredentialIdentifierCount = 1;
    strcpy(c.CredentialIdentifier[0].Type.Name, "pt:Card");
    strcpy(c.CredentialIdentifier[0].Type.FormatType, "WIEGAND26");
    strcpy(c.CredentialIdentifier[0].Value, kCard);
    c.CredentialAccessProfileCount = 1;
    strcpy(c.CredentialAccessProfile[0].AccessProfileToken, "AccessProfile_1");
    c.AttributeCount = 1;
    strcpy(c.Attribute[0].Name, "floor");
    c.Attribute[0].ValueFlag = 1;
    strcpy(c.Attribute[0].Value, "3");
    q->State.Enabled = 1;
    return q;
}

// The steps build on each other: the token from the create call goes into the requests that
// follow, and the credential read back is the one modified and replaced. That is why most checks
// are ASSERTs that stop the test.
TEST(TcrSim, CredentialRoundTripKeepsIdentifierValuesOutOfTheLog)
{
    ASSERT_EQ(1, onvif_startup());
    vxtest::CameraSim sim;
    ASSERT_TRUE(vxtest::start_pacs_sim(sim));
    ONVIF_DEVICE device;
    vxtest::init_pacs_device(sim, &device);
    // Started before the first request, so the create call is captured too, and at DEBUG level,
    // where the message bodies appear.
    vxtest::KitLogCapture log(LL_DEBUG);

    auto q = new_credential();
    tcr_CreateCredential_RES created = {};
    ASSERT_EQ(1, onvif_tcr_CreateCredential(&device, q.get(), &created)) << onvif_GetErrString(&device);
    ASSERT_STRNE("", created.Token);

    onvif_TokenList tokens = {};
    tokens.TokenCount = 1;
    strcpy(tokens.Token[0], created.Token);
    auto read = std::make_unique<tcr_GetCredentials_RES>();
    *read = {};
    ASSERT_EQ(1, onvif_tcr_GetCredentials(&device, &tokens, read.get()));
    ASSERT_EQ(1u, read->CredentialCount);
    onvif_Credential& c = read->Credential[0];
    EXPECT_STREQ(created.Token, c.token);
    EXPECT_STREQ("visitor &amp; guest", c.Description); // entities stay as the device wrote them
    ASSERT_EQ(1u, c.CredentialIdentifierCount);
    EXPECT_STREQ(kCard, c.CredentialIdentifier[0].Value);
    ASSERT_EQ(1u, c.AttributeCount);
    EXPECT_STREQ("3", c.Attribute[0].Value);

    // Modified as read: a second identifier.
    c.CredentialIdentifierCount = 2;
    // c refers to the entry inside the reply just read. Filling its second slot keeps the token
    // and all other fields as the device sent them, so the modify request is complete.
    strcpy(c.CredentialIdentifier[1].Type.Name, "pt:PIN");
    strcpy(c.CredentialIdentifier[1].Type.FormatType, "SIMPLE_NUMBER16");
    strcpy(c.CredentialIdentifier[1].Value, kPin);
    ASSERT_EQ(1, onvif_tcr_ModifyCredential(&device, &c, nullptr)) << onvif_GetErrString(&device);

    // Replaced with its state: disabled with a reason.
    auto set = std::make_unique<tcr_SetCredential_REQ>();
    *set = {};
    // Carries both identifiers over, since the replacement sends the whole credential.
    // State.Enabled is left at 0 from the initialisation, and that is what disables it.
    set->Credential = c;
    set->State.ReasonFlag = 1;
    strcpy(set->State.Reason, "lost");
    ASSERT_EQ(1, onvif_tcr_SetCredential(&device, set.get(), nullptr)) << onvif_GetErrString(&device);

    tcr_GetCredentialState_REQ sq = {};
    strcpy(sq.Token, created.Token);
    tcr_GetCredentialState_RES state = {};
    ASSERT_EQ(1, onvif_tcr_GetCredentialState(&device, &sq, &state));
    EXPECT_EQ(0, state.Enabled);
    // The text could not be there without the replacement: the create request gave no reason, and
    // the result started out zeroed.
    EXPECT_STREQ("lost", state.Reason);

    tcr_GetCredentialIdentifiers_REQ iq = {};
    strcpy(iq.CredentialToken, created.Token);
    auto ids = std::make_unique<tcr_GetCredentialIdentifiers_RES>();
    *ids = {};
    ASSERT_EQ(1, onvif_tcr_GetCredentialIdentifiers(&device, &iq, ids.get()));
    // Two entries show that the identifier added by the modification also survived the
    // replacement.
    ASSERT_EQ(2u, ids->CredentialIdentifierCount);
    EXPECT_STREQ(kPin, ids->CredentialIdentifier[1].Value);

    // The simulator saw the values; the log never did.
    EXPECT_NE(std::string::npos, sim.requests().at(0).body.find(kCard));
    std::string text = log.text();
    // Must be found for the next two checks to mean anything: with an empty log the values would
    // be absent as well. On failure only the first 2000 characters are printed.
    EXPECT_NE(std::string::npos, text.find("<tcr:Value>***</tcr:Value>")) << text.substr(0, 2000);
    EXPECT_EQ(std::string::npos, text.find(kCard));
    // The PIN was sent in the modify and replace requests and came back in the identifier list, so
    // this covers logged replies as well as requests.
    EXPECT_EQ(std::string::npos, text.find(kPin));
}

// Uses two credentials: Credential_1 for state and access profiles, Credential_2 for the failing
// identifier removal and the final deletion.
TEST(TcrSim, StateAntipassbackIdentifiersAndProfiles)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(vxtest::start_pacs_sim(sim));
    ONVIF_DEVICE device;
    vxtest::init_pacs_device(sim, &device);
    // Has the simulator create two credentials, which the calls below address as Credential_1 and
    // Credential_2.
    ASSERT_TRUE(sim.control("{\"pacs_fill\": {\"credentials\": 2}}"));

    tcr_EnableCredential_REQ off = {};
    strcpy(off.Token, "Credential_1");
    ASSERT_EQ(1, onvif_tcr_DisableCredential(&device, &off, nullptr));
    tcr_GetCredentialState_REQ sq = {};
    strcpy(sq.Token, "Credential_1");
    tcr_GetCredentialState_RES st = {};
    ASSERT_EQ(1, onvif_tcr_GetCredentialState(&device, &sq, &st));
    EXPECT_EQ(0, st.Enabled);
    // Set by the parser, so it confirms that a state really arrived; Enabled was already 0 in the
    // zeroed structure.
    EXPECT_EQ(1u, st.AntipassbackStateFlag);
    // The same request works for both directions, as it holds just the token and no reason.
    ASSERT_EQ(1, onvif_tcr_EnableCredential(&device, &off, nullptr));
    tcr_ResetAntipassbackViolation_REQ rq = {};
    strcpy(rq.CredentialToken, "Credential_1");
    ASSERT_EQ(1, onvif_tcr_ResetAntipassbackViolation(&device, &rq, nullptr));

    tcr_GetSupportedFormatTypes_REQ fq = {};
    strcpy(fq.CredentialIdentifierTypeName, "pt:Card");
    tcr_GetSupportedFormatTypes_RES formats = {};
    ASSERT_EQ(1, onvif_tcr_GetSupportedFormatTypes(&device, &fq, &formats));
    EXPECT_EQ(2u, formats.FormatTypeInfoCount);

    tcr_SetCredentialAccessProfiles_REQ pq = {};
    strcpy(pq.CredentialToken, "Credential_1");
    // Two profiles are set and the first is then deleted, so exactly AccessProfile_2 must remain.
    // A count other than 1 below would mean that the set or the delete did not take effect as
    // sent.
    pq.CredentialAccessProfileCount = 2;
    strcpy(pq.CredentialAccessProfile[0].AccessProfileToken, "AccessProfile_1");
    strcpy(pq.CredentialAccessProfile[1].AccessProfileToken, "AccessProfile_2");
    ASSERT_EQ(1, onvif_tcr_SetCredentialAccessProfiles(&device, &pq, nullptr));
    tcr_DeleteCredentialAccessProfiles_REQ dq = {};
    strcpy(dq.CredentialToken, "Credential_1");
    dq.AccessProfileTokenCount = 1;
    strcpy(dq.AccessProfileToken[0], "AccessProfile_1");
    ASSERT_EQ(1, onvif_tcr_DeleteCredentialAccessProfiles(&device, &dq, nullptr));
    tcr_GetCredentialAccessProfiles_REQ gq = {};
    strcpy(gq.CredentialToken, "Credential_1");
    tcr_GetCredentialAccessProfiles_RES profiles = {};
    ASSERT_EQ(1, onvif_tcr_GetCredentialAccessProfiles(&device, &gq, &profiles));
    ASSERT_EQ(1u, profiles.CredentialAccessProfileCount);
    EXPECT_STREQ("AccessProfile_2", profiles.CredentialAccessProfile[0].AccessProfileToken);

    tcr_DeleteCredentialIdentifier_REQ di = {};
    strcpy(di.CredentialToken, "Credential_2");
    strcpy(di.CredentialIdentifierTypeName, "pt:PIN");
    // The call returns 0 when the device answers with a fault, and the reason is then found in the
    // device structure, checked on the next line.
    EXPECT_EQ(0, onvif_tcr_DeleteCredentialIdentifier(&device, &di, nullptr)); // it has none
    EXPECT_STREQ("ter:NotFound", device.fault.Subcode);
    tcr_DeleteCredential_REQ del = {};
    strcpy(del.Token, "Credential_2");
    ASSERT_EQ(1, onvif_tcr_DeleteCredential(&device, &del, nullptr));

    tcr_GetServiceCapabilities_RES caps = {};
    // This operation needs no input, so the request pointer is null.
    ASSERT_EQ(1, onvif_tcr_GetServiceCapabilities(&device, nullptr, &caps));
    EXPECT_EQ(10, caps.MaxLimit);
    EXPECT_EQ(2u, caps.sizeSupportedIdentifierType);
}

} // namespace
