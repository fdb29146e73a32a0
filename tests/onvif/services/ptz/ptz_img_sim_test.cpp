// PTZ and imaging operations end to end against the camera simulator: bodies
// built, sent to the service paths, replies parsed into the records.
#include "onvif/services/imaging/img_req.h"
#include "onvif/services/imaging/img_res.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/services/ptz/ptz_req.h"
#include "onvif/services/ptz/ptz_res.h"
#include "tests/onvif/camera_sim_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Gives each test its own simulator and a device record pointed at it, since gtest builds a new
// fixture object for every TEST_F. The helpers wrap the calls that several steps repeat and use
// EXPECT, so a failed call is reported with the device's error text but the test runs on.
// Everything sent is logged in sim_.requests(), which the tests read at the end to check paths,
// order and bodies, so each helper call also leaves an entry there.
class PtzImgSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so nothing is sent when the
        // simulator did not start.
        ASSERT_TRUE(sim_.start("none"));
        sim_.init_device(&dev_);
        // The tests never ask the camera for its capabilities, so the service paths are set by
        // hand. The wire checks at the end of two tests compare request paths with these same
        // texts.
        snprintf(dev_.Capabilities.PTZ.XAddr.path, sizeof(dev_.Capabilities.PTZ.XAddr.path), "/onvif/ptz_service");
        snprintf(dev_.Capabilities.Imaging.XAddr.path, sizeof(dev_.Capabilities.Imaging.XAddr.path),
            "/onvif/imaging_service");
    }

    // Reads the status into a zeroed record and returns it by value. Each call adds a GetStatus to
    // the request log, which matters to a test that compares the whole list of operations.
    onvif_PTZStatus status()
    {
        ptz_GetStatus_REQ req = {};
        strcpy(req.ProfileToken, "Profile_1");
        ptz_GetStatus_RES res = {};
        EXPECT_EQ(1, onvif_ptz_GetStatus(&dev_, &req, &res)) << onvif_GetErrString(&dev_);
        return res.PTZStatus;
    }

    // Stores the current position under the given name and returns the token the camera chose, or
    // an empty string if the record's token stayed empty. The name must fit PresetName with its
    // terminator, because strcpy copies without a limit.
    std::string set_preset(const char* name)
    {
        ptz_SetPreset_REQ req = {};
        strcpy(req.ProfileToken, "Profile_1");
        strcpy(req.PresetName, name);
        // The name is optional in the request; the flag marks it as present.
        req.PresetNameFlag = 1;
        ptz_SetPreset_RES res = {};
        EXPECT_EQ(1, onvif_ptz_SetPreset(&dev_, &req, &res)) << onvif_GetErrString(&dev_);
        return res.PresetToken;
    }

    // Sets both flags so that every move fixes pan, tilt and zoom together. Presence is told by
    // the flags and not by the values, so absolute_move(0, 0, 0) is a real move to zero. The null
    // reply pointer says that no reply data is wanted.
    void absolute_move(float pan, float tilt, float zoom)
    {
        ptz_AbsoluteMove_REQ req = {};
        strcpy(req.ProfileToken, "Profile_1");
        req.Position.PanTiltFlag = 1;
        req.Position.PanTilt.x = pan;
        req.Position.PanTilt.y = tilt;
        req.Position.ZoomFlag = 1;
        req.Position.Zoom.x = zoom;
        EXPECT_EQ(1, onvif_ptz_AbsoluteMove(&dev_, &req, nullptr)) << onvif_GetErrString(&dev_);
    }

    vxtest::CameraSim sim_;
    ONVIF_DEVICE dev_;
};

// Stores two presets at different positions, then recalls the first while the camera stands at the
// second, so a matching status can only come from the recall. The steps build on one another: the
// tokens, the go request and the request log are all used again further down.
TEST_F(PtzImgSim, NodesPresetsAndMoves)
{
    ptz_GetNodes_RES nodes = {};
    ASSERT_EQ(1, onvif_ptz_GetNodes(&dev_, nullptr, &nodes)) << onvif_GetErrString(&dev_);
    ASSERT_NE(nullptr, nodes.PTZNode);
    EXPECT_STREQ("PTZNode_1", nodes.PTZNode->PTZNode.token);
    EXPECT_EQ(32, nodes.PTZNode->PTZNode.MaximumNumberOfPresets);
    EXPECT_EQ(1, nodes.PTZNode->PTZNode.HomeSupported);
    EXPECT_EQ(1u, nodes.PTZNode->PTZNode.SupportedPTZSpaces.AbsolutePanTiltPositionSpaceFlag);
    // The reply record is on the stack but its list is not; the caller releases the list through
    // the address of its head pointer.
    onvif_free_PTZNodes(&nodes.PTZNode);

    ptz_GetNode_REQ node_req = {};
    strcpy(node_req.NodeToken, "PTZNode_1");
    ptz_GetNode_RES node = {};
    EXPECT_EQ(1, onvif_ptz_GetNode(&dev_, &node_req, &node)) << onvif_GetErrString(&dev_);
    EXPECT_STREQ("PTZNode_1", node.PTZNode.Name);

    // Three different values, one of them negative, so that swapped axes or a lost sign show up
    // when the preset is read back.
    absolute_move(0.5f, -0.25f, 0.3f);
    std::string door = set_preset("Door & gate");
    ASSERT_FALSE(door.empty());
    // The camera has to leave the first position before the second preset is saved, or both would
    // hold the same place and GotoPreset below would prove nothing.
    absolute_move(-1, 1, 0);
    std::string yard = set_preset("Yard");

    ptz_GetPresets_REQ presets_req = {};
    strcpy(presets_req.ProfileToken, "Profile_1");
    ptz_GetPresets_RES presets = {};
    ASSERT_EQ(1, onvif_ptz_GetPresets(&dev_, &presets_req, &presets)) << onvif_GetErrString(&dev_);
    // Checks both entries before they are used; ASSERT ends the test here instead of letting the
    // lines below follow a null pointer.
    ASSERT_TRUE(presets.PTZPresets && presets.PTZPresets->next);
    EXPECT_EQ(door, presets.PTZPresets->PTZPreset.token);
    // The kit keeps entities as the camera wrote them, so the name sent back
    // later goes out unchanged.
    EXPECT_STREQ("Door &amp; gate", presets.PTZPresets->PTZPreset.Name);
    EXPECT_EQ(1u, presets.PTZPresets->PTZPreset.PTZPositionFlag);
    EXPECT_FLOAT_EQ(-0.25f, presets.PTZPresets->PTZPreset.PTZPosition.PanTilt.y);
    EXPECT_EQ(yard, presets.PTZPresets->next->PTZPreset.token);
    // A reused list keeps its presets and gets the new ones after them.
    ASSERT_EQ(1, onvif_ptz_GetPresets(&dev_, &presets_req, &presets));
    int count = 0;
    for (_PTZPresetList* p = presets.PTZPresets; p; p = p->next)
        count++;
    // Two presets from the first call plus the same two from the second make 4; a list that was
    // replaced would count 2.
    EXPECT_EQ(4, count);
    onvif_free_PTZPresets(&presets.PTZPresets);

    ptz_GotoPreset_REQ go = {};
    strcpy(go.ProfileToken, "Profile_1");
    snprintf(go.PresetToken, sizeof(go.PresetToken), "%s", door.c_str());
    go.SpeedFlag = 1;
    go.Speed.PanTiltFlag = 1;
    go.Speed.PanTilt.x = go.Speed.PanTilt.y = 1;
    ASSERT_EQ(1, onvif_ptz_GotoPreset(&dev_, &go, nullptr)) << onvif_GetErrString(&dev_);
    // The last absolute move went to -1, 1, 0, so 0.5, -0.25, 0.3 must come from the stored
    // preset.
    onvif_PTZStatus st = status();
    EXPECT_EQ(1u, st.PositionFlag);
    EXPECT_FLOAT_EQ(0.5f, st.Position.PanTilt.x);
    EXPECT_FLOAT_EQ(-0.25f, st.Position.PanTilt.y);
    EXPECT_FLOAT_EQ(0.3f, st.Position.Zoom.x);
    EXPECT_EQ(MoveStatus_IDLE, st.MoveStatus.PanTilt);

    // Only pan is driven: PanTilt.y and the zoom flag keep their zeros from the initializer. The
    // time-out of 3 is a number of seconds, looked for on the wire as PT3S.
    ptz_ContinuousMove_REQ move = {};
    strcpy(move.ProfileToken, "Profile_1");
    move.Velocity.PanTiltFlag = 1;
    move.Velocity.PanTilt.x = -0.5f;
    move.TimeoutFlag = 1;
    move.Timeout = 3;
    ASSERT_EQ(1, onvif_ptz_ContinuousMove(&dev_, &move, nullptr)) << onvif_GetErrString(&dev_);
    // The status was IDLE after GotoPreset, so seeing MOVING here is what gives the IDLE check
    // after Stop its meaning.
    EXPECT_EQ(MoveStatus_MOVING, status().MoveStatus.PanTilt);

    ptz_Stop_REQ stop = {};
    strcpy(stop.ProfileToken, "Profile_1");
    // The flags say that the elements are present, the values on the next line say true; the body
    // check at the end expects both elements written as true.
    stop.PanTiltFlag = stop.ZoomFlag = 1;
    stop.PanTilt = stop.Zoom = 1;
    ASSERT_EQ(1, onvif_ptz_Stop(&dev_, &stop, nullptr)) << onvif_GetErrString(&dev_);
    EXPECT_EQ(MoveStatus_IDLE, status().MoveStatus.PanTilt);

    // A removed preset can no longer be reached: the camera's fault fails the call.
    ptz_RemovePreset_REQ rm = {};
    strcpy(rm.ProfileToken, "Profile_1");
    snprintf(rm.PresetToken, sizeof(rm.PresetToken), "%s", door.c_str());
    ASSERT_EQ(1, onvif_ptz_RemovePreset(&dev_, &rm, nullptr)) << onvif_GetErrString(&dev_);
    // Sends the very request that succeeded above, with the same token, so the removal is the only
    // thing that can explain the failure.
    EXPECT_EQ(0, onvif_ptz_GotoPreset(&dev_, &go, nullptr));

    // What went on the wire: every request to the PTZ path, the move with its time-out.
    bool saw_timeout = false;
    bool saw_stop = false;
    // Plain assignment is enough here because ContinuousMove and Stop are each sent once; with a
    // second one, only the last would count. Both results start false, so an operation missing
    // from the log fails too.
    for (const vxtest::SimRequest& r : sim_.requests()) {
        EXPECT_EQ("/onvif/ptz_service", r.path) << r.op;
        EXPECT_TRUE(r.wellformed) << r.op;
        if (r.op == "ContinuousMove")
            saw_timeout = r.body.find("<tptz:Timeout>PT3S</tptz:Timeout>") != std::string::npos;
        if (r.op == "Stop")
            saw_stop = r.body.find("<tptz:PanTilt>true</tptz:PanTilt><tptz:Zoom>true</tptz:Zoom>") !=
                       std::string::npos;
    }
    EXPECT_TRUE(saw_timeout);
    EXPECT_TRUE(saw_stop);
}

// Saves a home position, moves away and returns, then compares the complete list of operations
// with what the steps should have sent.
TEST_F(PtzImgSim, HomePositionAndRequestOrder)
{
    absolute_move(0.2f, 0.4f, 0.1f);
    ptz_SetHomePosition_REQ set = {};
    strcpy(set.ProfileToken, "Profile_1");
    ASSERT_EQ(1, onvif_ptz_SetHomePosition(&dev_, &set, nullptr)) << onvif_GetErrString(&dev_);
    // Leaves home first, so that the tilt of 0.4 read below needs a real return from 0.
    absolute_move(0, 0, 0);
    ptz_GotoHomePosition_REQ home = {};
    strcpy(home.ProfileToken, "Profile_1");
    ASSERT_EQ(1, onvif_ptz_GotoHomePosition(&dev_, &home, nullptr)) << onvif_GetErrString(&dev_);
    EXPECT_FLOAT_EQ(0.4f, status().Position.PanTilt.y);

    std::vector<std::string> ops;
    for (const vxtest::SimRequest& r : sim_.requests())
        ops.push_back(r.op);
    // The whole list must match, so an extra, repeated or reordered request fails. The closing
    // GetStatus comes from the status() helper called just above.
    EXPECT_EQ((std::vector<std::string>{"AbsoluteMove", "SetHomePosition", "AbsoluteMove", "GotoHomePosition",
                  "GetStatus"}),
        ops);
}

// Follows one value through the camera: brightness reads 50, is set to 70, and must still be 70
// after 150 was refused. Options, an unknown source and the focus calls come next, and the log
// check covers all of them.
TEST_F(PtzImgSim, ImagingSettingsAndOptions)
{
    img_GetImagingSettings_REQ src = {};
    strcpy(src.VideoSourceToken, "VideoSource_1");
    img_GetImagingSettings_RES got = {};
    ASSERT_EQ(1, onvif_img_GetImagingSettings(&dev_, &src, &got)) << onvif_GetErrString(&dev_);
    EXPECT_EQ(1u, got.ImagingSettings.BrightnessFlag);
    EXPECT_FLOAT_EQ(50, got.ImagingSettings.Brightness);

    img_SetImagingSettings_REQ set = {};
    strcpy(set.VideoSourceToken, "VideoSource_1");
    // Only brightness and sharpness are flagged; the other settings hold zeros in the record but
    // are not marked as present.
    set.ImagingSettings.BrightnessFlag = 1;
    set.ImagingSettings.Brightness = 70;
    set.ImagingSettings.SharpnessFlag = 1;
    set.ImagingSettings.Sharpness = 12.5f;
    set.ForcePersistenceFlag = 1;
    set.ForcePersistence = 1;
    ASSERT_EQ(1, onvif_img_SetImagingSettings(&dev_, &set, nullptr)) << onvif_GetErrString(&dev_);
    img_GetImagingSettings_RES after = {};
    ASSERT_EQ(1, onvif_img_GetImagingSettings(&dev_, &src, &after));
    EXPECT_FLOAT_EQ(70, after.ImagingSettings.Brightness);
    EXPECT_FLOAT_EQ(12.5f, after.ImagingSettings.Sharpness);
    // Contrast was not flagged in the request, so the camera has to keep 50 instead of taking the
    // zero from the cleared record.
    EXPECT_FLOAT_EQ(50, after.ImagingSettings.Contrast);

    // The camera refuses a value out of its range; the settings stay.
    set.ImagingSettings.Brightness = 150;
    // 150 lies above the maximum of 100 that GetOptions reports further down. The sharpness of
    // 12.5 goes out again in the same request.
    EXPECT_EQ(0, onvif_img_SetImagingSettings(&dev_, &set, nullptr));
    // A new zeroed record, so that the 70 below is read from the camera and not left over from the
    // earlier reply.
    img_GetImagingSettings_RES kept = {};
    ASSERT_EQ(1, onvif_img_GetImagingSettings(&dev_, &src, &kept));
    EXPECT_FLOAT_EQ(70, kept.ImagingSettings.Brightness);

    img_GetOptions_REQ opt_req = {};
    strcpy(opt_req.VideoSourceToken, "VideoSource_1");
    img_GetOptions_RES opt = {};
    ASSERT_EQ(1, onvif_img_GetOptions(&dev_, &opt_req, &opt)) << onvif_GetErrString(&dev_);
    EXPECT_EQ(1u, opt.ImagingOptions.BrightnessFlag);
    EXPECT_FLOAT_EQ(100, opt.ImagingOptions.Brightness.Max);
    EXPECT_EQ(1u, opt.ImagingOptions.SharpnessFlag);

    // An unknown source is refused.
    img_GetImagingSettings_REQ bad = {};
    strcpy(bad.VideoSourceToken, "nope");
    img_GetImagingSettings_RES none = {};
    EXPECT_EQ(0, onvif_img_GetImagingSettings(&dev_, &bad, &none));

    // Focus: a continuous move then its stop, sent with the FocusStop action.
    img_Move_REQ move = {};
    strcpy(move.VideoSourceToken, "VideoSource_1");
    move.Focus.ContinuousFlag = 1;
    move.Focus.Continuous.Speed = -0.5f;
    ASSERT_EQ(1, onvif_img_Move(&dev_, &move, nullptr)) << onvif_GetErrString(&dev_);
    img_Stop_REQ stop = {};
    strcpy(stop.VideoSourceToken, "VideoSource_1");
    ASSERT_EQ(1, onvif_img_Stop(&dev_, &stop, nullptr)) << onvif_GetErrString(&dev_);
    img_GetStatus_RES st = {};
    // The stop request serves for GetStatus as well, as the video source token is all that is
    // filled in.
    ASSERT_EQ(1, onvif_img_GetStatus(&dev_, &stop, &st)) << onvif_GetErrString(&dev_);
    EXPECT_EQ(1u, st.FocusStatus20Flag);
    EXPECT_EQ(MoveStatus_IDLE, st.FocusStatus20.MoveStatus);

    auto reqs = sim_.requests();
    // With an empty log the loop would run no path check at all, so that case is failed first.
    ASSERT_FALSE(reqs.empty());
    bool saw_persist = false;
    for (const vxtest::SimRequest& r : reqs) {
        EXPECT_EQ("/onvif/imaging_service", r.path) << r.op;
        // The operation is named Stop while the action ends in FocusStop, so an action derived
        // from the operation name would fail here.
        if (r.op == "Stop") {
            EXPECT_EQ("http://www.onvif.org/ver20/imaging/wsdl/FocusStop", r.action);
        }
        // SetImagingSettings was sent twice, once accepted and once refused. The |= keeps a match
        // from either request, where plain assignment would keep only the last.
        if (r.op == "SetImagingSettings")
            saw_persist |= r.body.find("<timg:ForcePersistence>true</timg:ForcePersistence>") != std::string::npos;
    }
    EXPECT_TRUE(saw_persist);
}

} // namespace
