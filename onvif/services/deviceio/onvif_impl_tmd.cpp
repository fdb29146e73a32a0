// The device IO operations bound to their request bodies and reply parsers.
#include "onvif/core/onvif_op_impl.h"
#include "onvif/services/deviceio/tmd_build.h"
#include "onvif/services/deviceio/tmd_parse.h"

// GetSerialPortConfiguration fills the caller's record without clearing it;
// SendReceiveSerialCommand clears its flags and data pointer (the caller frees
// data it was handed before).
ONVIF_IMPL_TABLE(tmd)
ONVIF_IMPL(eTMD_GetServiceCapabilities, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_tmd_GetServiceCapabilities),
    ONVIF_RESET_ZERO(tmd_GetServiceCapabilities_RES))
ONVIF_IMPL(eTMD_GetRelayOutputs, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_tmd_GetRelayOutputs),
    ONVIF_RESET_ZERO(tmd_GetRelayOutputs_RES))
ONVIF_IMPL(eTMD_GetRelayOutputOptions, ONVIF_BODY(build_tmd_GetRelayOutputOptions_xml),
    ONVIF_PARSER(parse_tmd_GetRelayOutputOptions), ONVIF_RESET_ZERO(tmd_GetRelayOutputOptions_RES))
ONVIF_IMPL(eTMD_SetRelayOutputSettings, ONVIF_BODY(build_tmd_SetRelayOutputSettings_xml), ONVIF_CHECKED,
    ONVIF_RESET_NONE)
ONVIF_IMPL(eTMD_SetRelayOutputState, ONVIF_BODY(build_tmd_SetRelayOutputState_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTMD_GetDigitalInputs, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_tmd_GetDigitalInputs),
    ONVIF_RESET_ZERO(tmd_GetDigitalInputs_RES))
ONVIF_IMPL(eTMD_GetDigitalInputConfigurationOptions, ONVIF_BODY(build_tmd_GetDigitalInputConfigurationOptions_xml),
    ONVIF_PARSER(parse_tmd_GetDigitalInputConfigurationOptions),
    ONVIF_RESET_ZERO(tmd_GetDigitalInputConfigurationOptions_RES))
ONVIF_IMPL(eTMD_SetDigitalInputConfigurations, ONVIF_BODY(build_tmd_SetDigitalInputConfigurations_xml), ONVIF_CHECKED,
    ONVIF_RESET_NONE)
ONVIF_IMPL(eTMD_GetSerialPorts, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_tmd_GetSerialPorts),
    ONVIF_RESET_ZERO(tmd_GetSerialPorts_RES))
ONVIF_IMPL(eTMD_GetSerialPortConfiguration, ONVIF_BODY(build_tmd_GetSerialPortConfiguration_xml),
    ONVIF_PARSER(parse_tmd_GetSerialPortConfiguration), ONVIF_RESET_NONE)
ONVIF_IMPL(eTMD_SetSerialPortConfiguration, ONVIF_BODY(build_tmd_SetSerialPortConfiguration_xml), ONVIF_CHECKED,
    ONVIF_RESET_NONE)
ONVIF_IMPL(eTMD_GetSerialPortConfigurationOptions, ONVIF_BODY(build_tmd_GetSerialPortConfigurationOptions_xml),
    ONVIF_PARSER(parse_tmd_GetSerialPortConfigurationOptions),
    ONVIF_RESET_ZERO(tmd_GetSerialPortConfigurationOptions_RES))
ONVIF_IMPL(eTMD_SendReceiveSerialCommand, ONVIF_BODY(build_tmd_SendReceiveSerialCommand_xml),
    ONVIF_PARSER(parse_tmd_SendReceiveSerialCommand), ONVIF_RESET_ZERO(tmd_SendReceiveSerialCommand_RES))
ONVIF_IMPL_TABLE_END
