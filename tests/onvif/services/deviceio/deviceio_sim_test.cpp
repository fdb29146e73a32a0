// Device IO and provisioning end to end against the camera simulator: a relay
// set through the device IO service reads back through the device service, a
// serial port's stop bit of 1.5 round-trips, a String command is answered, and
// provisioning moves add up in the usage counters. Replies are schema-checked.
#include "onvif/core/onvif_ops.h"
#include "onvif/device_state/onvif_device_reads.h"
#include "onvif/device_state/onvif_device_release.h"
#include "onvif/services/device/tds_res.h"
#include "onvif/services/deviceio/tmd_req.h"
#include "onvif/services/deviceio/tmd_res.h"
#include "onvif/services/provisioning/tpv_req.h"
#include "onvif/services/provisioning/tpv_res.h"
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/onvif/onvif_schema_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Writes settings through the device IO and provisioning clients and reads them back with separate
// calls, so a pass means that the simulator stored them. SetUp starts the simulator with both
// optional services and loads capabilities and services into dev_ before a test body runs. Each
// test then ends by posting raw SOAP requests, without the client's typed calls, and validates
// those replies against the schema. Lists and serial data returned in replies are freed by the
// test that asked for them.
const char kTmd[] = "http://www.onvif.org/ver10/deviceIO/wsdl";
const char kTpv[] = "http://www.onvif.org/ver10/provisioning/wsdl";

// The fixture owns one simulator and one device record per test. A fatal failure in SetUp skips
// the test body, so the tests can rely on both services being present.
class DeviceIoSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last argument adds the two services to the simulator's start options; the support
        // check at the end of SetUp depends on it.
        ASSERT_TRUE(sim_.start("none", "admin", "admin", {"--with", "deviceio,provisioning"}));
        sim_.init_device(&dev_);
        ASSERT_EQ(1, GetCapabilities(&dev_));
        ASSERT_EQ(1, GetServices(&dev_));
        ASSERT_TRUE(dev_.Capabilities.DeviceIO.support && dev_.Capabilities.Provisioning.support);
    }
    // Runs even when SetUp stopped at a failed assertion, possibly before init_device, so dev_
    // must be in a state that can be released from the start.
    void TearDown() override { onvif_free_device(&dev_); }

    vxtest::CameraSim sim_;
    // Zeroed here so that TearDown has defined contents to work on if the simulator fails to
    // start.
    ONVIF_DEVICE dev_ = {};
};

TEST_F(DeviceIoSim, RelaySetThroughDeviceIoReadsBackThroughTheDeviceService)
{
    // Settings and state are separate requests: this one carries mode, delay and idle state, the
    // next only the logical state. The values read back below come from this one.
    tmd_SetRelayOutputSettings_REQ relay = {};
    strcpy(relay.token, "Relay_1");
    relay.Properties.Mode = RelayMode_Monostable;
    relay.Properties.DelayTime = 7;
    relay.Properties.IdleState = RelayIdleState_open;
    ASSERT_EQ(1, onvif_tmd_SetRelayOutputSettings(&dev_, &relay, nullptr)) << onvif_GetErrString(&dev_);
    tmd_SetRelayOutputState_REQ state = {};
    strcpy(state.RelayOutputToken, "Relay_1");
    state.LogicalState = RelayLogicalState_active;
    ASSERT_EQ(1, onvif_tmd_SetRelayOutputState(&dev_, &state, nullptr)) << onvif_GetErrString(&dev_);

    tds_GetRelayOutputs_RES through_tds = {};
    ASSERT_EQ(1, onvif_tds_GetRelayOutputs(&dev_, nullptr, &through_tds)) << onvif_GetErrString(&dev_);
    // Looked up by token rather than position, so the order of relays in the reply doesn't matter.
    // The result points into the list, which is why the list is freed only after the last check.
    const _RelayOutputList* found = onvif_find_RelayOutput(through_tds.RelayOutputs, "Relay_1");
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(RelayMode_Monostable, found->RelayOutput.Properties.Mode);
    EXPECT_EQ(7, found->RelayOutput.Properties.DelayTime);
    EXPECT_EQ(RelayIdleState_open, found->RelayOutput.Properties.IdleState);
    onvif_free_RelayOutputs(&through_tds.RelayOutputs);

    tmd_GetRelayOutputs_RES through_tmd = {};
    ASSERT_EQ(1, onvif_tmd_GetRelayOutputs(&dev_, nullptr, &through_tmd));
    ASSERT_NE(nullptr, onvif_find_RelayOutput(through_tmd.RelayOutputs, "Relay_1"));
    onvif_free_RelayOutputs(&through_tmd.RelayOutputs);

    // Inputs set and read back.
    _DigitalInputList* inputs = nullptr;
    // Adds a node to the list headed by inputs and returns it for filling in.
    _DigitalInputList* in = onvif_add_DigitalInput(&inputs);
    strcpy(in->DigitalInput.token, "DigitalInput_1");
    // The flag decides whether IdleState is written at all; with it clear, the request would carry
    // just the token and the value set below would not be sent.
    in->DigitalInput.IdleStateFlag = 1;
    in->DigitalInput.IdleState = DigitalIdleState_open;
    // The request borrows the list head, so the list must stay alive until the call returns and is
    // freed once, through inputs.
    tmd_SetDigitalInputConfigurations_REQ set_inputs = {inputs};
    ASSERT_EQ(1, onvif_tmd_SetDigitalInputConfigurations(&dev_, &set_inputs, nullptr)) << onvif_GetErrString(&dev_);
    onvif_free_DigitalInputs(&inputs);
    tmd_GetDigitalInputs_RES read = {};
    ASSERT_EQ(1, onvif_tmd_GetDigitalInputs(&dev_, nullptr, &read));
    const _DigitalInputList* di = onvif_find_DigitalInput(read.DigitalInputs, "DigitalInput_1");
    ASSERT_NE(nullptr, di);
    EXPECT_EQ(DigitalIdleState_open, di->DigitalInput.IdleState);
    onvif_free_DigitalInputs(&read.DigitalInputs);

    std::vector<std::pair<std::string, std::string>> replies;
    // Each operation is sent as an empty element, for example <tmd:GetSerialPorts/>, which works
    // because none of these needs a token. The replies are gathered first and validated in one go.
    for (const char* op : {"GetRelayOutputs", "GetRelayOutputOptions", "GetDigitalInputs",
             "GetDigitalInputConfigurationOptions", "GetSerialPorts", "GetServiceCapabilities"})
        replies.push_back({op, sim_.soap("/onvif/deviceio_service", kTmd, "tmd", op,
                                   std::string("<tmd:") + op + "/>").second});
    EXPECT_EQ("valid", vxtest::onvif_schema_validate_all(replies));
}

TEST_F(DeviceIoSim, SerialPortStopBitRoundTripsAndCommandsAreAnswered)
{
    tmd_GetSerialPorts_RES ports = {};
    ASSERT_EQ(1, onvif_tmd_GetSerialPorts(&dev_, nullptr, &ports));
    ASSERT_NE(nullptr, ports.SerialPorts);
    // Copied into a string because the token lives in the list that is freed on the next line,
    // while the port name is needed to the end of the test.
    std::string port = ports.SerialPorts->SerialPort.token;
    onvif_free_SerialPorts(&ports.SerialPorts);

    // One request serves three calls: the first read, the read after the change and the options
    // query, which takes the same type.
    tmd_GetSerialPortConfiguration_REQ get = {};
    snprintf(get.SerialPortToken, sizeof(get.SerialPortToken), "%s", port.c_str());
    tmd_GetSerialPortConfiguration_RES cfg = {};
    ASSERT_EQ(1, onvif_tmd_GetSerialPortConfiguration(&dev_, &get, &cfg));
    tmd_SetSerialPortConfiguration_REQ set = {};
    // Starting from the whole reply means that fields the test doesn't touch go back unchanged,
    // which the later check on type relies on.
    set.SerialPortConfiguration = cfg; // token and type as the device gave them
    set.SerialPortConfiguration.StopBit = 1.5f;
    set.SerialPortConfiguration.BaudRate = 115200;
    ASSERT_EQ(1, onvif_tmd_SetSerialPortConfiguration(&dev_, &set, nullptr)) << onvif_GetErrString(&dev_);
    tmd_GetSerialPortConfiguration_RES back = {};
    ASSERT_EQ(1, onvif_tmd_GetSerialPortConfiguration(&dev_, &get, &back));
    // 1.5 has an exact binary form, so a mismatch points to lost decimals in the text, such as 1
    // or 2, and not to float rounding.
    EXPECT_FLOAT_EQ(1.5f, back.StopBit);
    EXPECT_EQ(115200, back.BaudRate);
    EXPECT_EQ(cfg.type, back.type);

    tmd_GetSerialPortConfigurationOptions_RES options = {};
    ASSERT_EQ(1, onvif_tmd_GetSerialPortConfigurationOptions(&dev_, &get, &options));
    EXPECT_EQ(3u, options.StopBitList.sizeItems);

    tmd_SendReceiveSerialCommand_REQ cmd = {};
    snprintf(cmd.Token, sizeof(cmd.Token), "%s", port.c_str());
    char text[] = "AT&V";
    cmd.SerialCommand.SerialDataFlag = 1;
    // DataType 1 sends the data as a String element, and 0 would send it as Binary. The reply is
    // expected to use the same kind.
    cmd.SerialCommand.SerialData.DataType = 1;
    cmd.SerialCommand.SerialData.Data = text;
    tmd_SendReceiveSerialCommand_RES answer = {};
    ASSERT_EQ(1, onvif_tmd_SendReceiveSerialCommand(&dev_, &cmd, &answer)) << onvif_GetErrString(&dev_);
    EXPECT_EQ(1u, answer.SerialDataFlag);
    EXPECT_EQ(1, answer.SerialData.DataType);
    EXPECT_STREQ("OK AT&amp;V", answer.SerialData.Data); // kept as written
    // The reply's data is separately held text owned by the caller, unlike cmd, whose Data points
    // at the local array.
    onvif_free_SerialData(&answer.SerialData);

    auto reply = sim_.soap("/onvif/deviceio_service", kTmd, "tmd", "GetSerialPortConfiguration",
        "<tmd:GetSerialPortConfiguration><tmd:SerialPortToken>" + port +
            "</tmd:SerialPortToken></tmd:GetSerialPortConfiguration>");
    auto opts = sim_.soap("/onvif/deviceio_service", kTmd, "tmd", "GetSerialPortConfigurationOptions",
        "<tmd:GetSerialPortConfigurationOptions><tmd:SerialPortToken>" + port +
            "</tmd:SerialPortToken></tmd:GetSerialPortConfigurationOptions>");
    EXPECT_EQ("valid", vxtest::onvif_schema_validate_all({{"Configuration", reply.second}, {"Options", opts.second}}));
}

TEST_F(DeviceIoSim, ProvisioningMovesAddUpInTheUsageCounters)
{
    // The first move has no timeout and the second has one of 5. Both must count, which gives the
    // pan total of 2 checked below.
    tpv_PanMove_REQ move = {};
    strcpy(move.VideoSource, "VideoSource_1");
    move.Direction = PanDirection_Right;
    ASSERT_EQ(1, onvif_tpv_PanMove(&dev_, &move, nullptr)) << onvif_GetErrString(&dev_);
    move.TimeoutFlag = 1;
    move.Timeout = 5;
    ASSERT_EQ(1, onvif_tpv_PanMove(&dev_, &move, nullptr)) << onvif_GetErrString(&dev_);
    // PanMove and FocusMove share this request type, so the same struct is reused with a focus
    // direction. The source and timeout stay set from the pan moves.
    move.Direction = FocusDirection_Far;
    ASSERT_EQ(1, onvif_tpv_FocusMove(&dev_, &move, nullptr)) << onvif_GetErrString(&dev_);
    // Also serves as the GetUsage request, since both need only the video source.
    tpv_Stop_REQ stop = {};
    strcpy(stop.VideoSource, "VideoSource_1");
    ASSERT_EQ(1, onvif_tpv_Stop(&dev_, &stop, nullptr)) << onvif_GetErrString(&dev_);

    tpv_GetUsage_RES usage = {};
    ASSERT_EQ(1, onvif_tpv_GetUsage(&dev_, &stop, &usage)) << onvif_GetErrString(&dev_);
    EXPECT_EQ(1u, usage.PanFlag);
    EXPECT_EQ(2, usage.Pan);
    EXPECT_EQ(1u, usage.FocusFlag);
    EXPECT_EQ(1, usage.Focus);
    // No tilt move was made, and the reply is expected to leave that counter out rather than
    // report a zero.
    EXPECT_EQ(0u, usage.TiltFlag);

    tpv_GetServiceCapabilities_RES caps = {};
    ASSERT_EQ(1, onvif_tpv_GetServiceCapabilities(&dev_, nullptr, &caps));
    EXPECT_EQ(1u, caps.sizeSource);

    // Only the source name changes from the successful GetUsage call, so the 0 is down to the
    // unknown source.
    strcpy(stop.VideoSource, "NoSuchSource");
    EXPECT_EQ(0, onvif_tpv_GetUsage(&dev_, &stop, &usage));
    auto reply = sim_.soap("/onvif/provisioning_service", kTpv, "tpv", "GetUsage",
        "<tpv:GetUsage><tpv:VideoSource>VideoSource_1</tpv:VideoSource></tpv:GetUsage>");
    auto caps_reply = sim_.soap("/onvif/provisioning_service", kTpv, "tpv", "GetServiceCapabilities",
        "<tpv:GetServiceCapabilities/>");
    EXPECT_EQ("valid", vxtest::onvif_schema_validate_all({{"Usage", reply.second}, {"Caps", caps_reply.second}}));
}

} // namespace
