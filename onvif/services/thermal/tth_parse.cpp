// Reply parsers of the thermal service.
#include "onvif/services/thermal/tth_parse.h"

#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/tds_parse_svc.h"

#include <cstdlib>

namespace {

// Attribute value as a float; 1 when present.
int attr_float(XMLN* node, const char* name, float* value)
{
    // Presence alone decides the result: an attribute of "0" stores 0 and returns 1, while a
    // missing one returns 0 and leaves the caller's value as it was.
    const char* t = xml_attr_get(node, name);
    if (t == nullptr)
        return 0;
    *value = float(atof(t));
    return 1;
}

// Min and Max of the child named name; 1 when the child is present.
int range(XMLN* node, const char* name, onvif_FloatRange* r)
{
    XMLN* n = xml_node_soap_get(node, name);
    if (n == nullptr)
        return 0;
    // The result speaks for the parent element, not for its limits: a range that carries only Max
    // still returns 1.
    VX_CHILD_FLOAT(n, "Min", r->Min);
    VX_CHILD_FLOAT(n, "Max", r->Max);
    return 1;
}

} // namespace

int parse_ColorPalette(XMLN* node, onvif_ColorPalette* palette)
{
    // Serves both the palette of a configuration and the palettes offered in the options, so a
    // change here affects both replies.
    VX_CHILD_TEXT(node, "Name", palette->Name);
    VX_ATTR_TEXT(node, "token", palette->token);
    VX_ATTR_TEXT(node, "Type", palette->Type);
    return 1;
}

int parse_NUCTable(XMLN* node, onvif_NUCTable* table)
{
    VX_CHILD_TEXT(node, "Name", table->Name);
    VX_ATTR_TEXT(node, "token", table->token);
    // The bit is set only when the attribute exists. build_NUCTable_xml tests the same bits, so a
    // table that is read and sent back keeps its absent limits absent.
    if (attr_float(node, "LowTemperature", &table->LowTemperature))
        table->LowTemperatureFlag = 1;
    if (attr_float(node, "HighTemperature", &table->HighTemperature))
        table->HighTemperatureFlag = 1;
    return 1;
}

int parse_ThermalConfiguration(XMLN* node, onvif_ThermalConfiguration* cfg)
{
    // The palette has no presence bit; when the element is missing the record keeps the zeros it
    // came with and the parse still succeeds.
    XMLN* n = xml_node_soap_get(node, "ColorPalette");
    if (n != nullptr)
        parse_ColorPalette(n, &cfg->ColorPalette);
    VX_CHILD_ENUM(node, "Polarity", cfg->Polarity, Polarity);
    if ((n = xml_node_soap_get(node, "NUCTable")) != nullptr) {
        parse_NUCTable(n, &cfg->NUCTable);
        // Set because the element exists, even if it has no temperatures; those have their own
        // bits.
        cfg->NUCTableFlag = 1;
    }
    if ((n = xml_node_soap_get(node, "Cooler")) != nullptr) {
        VX_CHILD_BOOL(n, "Enabled", cfg->Cooler.Enabled);
        // RunTime is tracked apart from the cooler, so a cooler that doesn't report it ends with
        // CoolerFlag set and RunTimeFlag clear.
        VX_CHILD_FLOAT_FLAG(n, "RunTime", cfg->Cooler.RunTime, cfg->Cooler.RunTimeFlag);
        cfg->CoolerFlag = 1;
    }
    return 1;
}

int parse_ThermalConfigurationOptions(XMLN* node, onvif_ThermalConfigurationOptions* options)
{
    VX_FOR_RUN(n, node, "ColorPalette")
    {
        // The node joins the list first and is then filled in place. When none could be added,
        // that palette is skipped and the loop goes on with the next.
        _ColorPaletteList* item = onvif_add_ColorPalette(&options->ColorPalette);
        if (item != nullptr)
            parse_ColorPalette(n, &item->ColorPalette);
    }
    VX_FOR_RUN(n, node, "NUCTable")
    {
        _NUCTableList* item = onvif_add_NUCTable(&options->NUCTable);
        if (item != nullptr)
            parse_NUCTable(n, &item->NUCTable);
    }
    XMLN* cooler = xml_node_soap_get(node, "CoolerOptions");
    if (cooler != nullptr) {
        VX_CHILD_BOOL(cooler, "Enabled", options->CoolerOptions.Enabled);
        // Tells a device that offers no cooler options from one that reports Enabled as false.
        options->CoolerOptionsFlag = 1;
    }
    return 1;
}

int parse_RadiometryGlobalParameters(XMLN* node, onvif_RadiometryGlobalParameters* p)
{
    // These three have no presence bit, so in a zeroed record a missing value looks the same as 0;
    // the five after them can be told apart.
    VX_CHILD_FLOAT(node, "ReflectedAmbientTemperature", p->ReflectedAmbientTemperature);
    VX_CHILD_FLOAT(node, "Emissivity", p->Emissivity);
    VX_CHILD_FLOAT(node, "DistanceToObject", p->DistanceToObject);
    VX_CHILD_FLOAT_FLAG(node, "RelativeHumidity", p->RelativeHumidity, p->RelativeHumidityFlag);
    VX_CHILD_FLOAT_FLAG(node, "AtmosphericTemperature", p->AtmosphericTemperature, p->AtmosphericTemperatureFlag);
    VX_CHILD_FLOAT_FLAG(node, "AtmosphericTransmittance", p->AtmosphericTransmittance,
        p->AtmosphericTransmittanceFlag);
    VX_CHILD_FLOAT_FLAG(node, "ExtOpticsTemperature", p->ExtOpticsTemperature, p->ExtOpticsTemperatureFlag);
    VX_CHILD_FLOAT_FLAG(node, "ExtOpticsTransmittance", p->ExtOpticsTransmittance, p->ExtOpticsTransmittanceFlag);
    return 1;
}

int parse_RadiometryGlobalParameterOptions(XMLN* node, onvif_RadiometryGlobalParameterOptions* o)
{
    // The results of the first three ranges are dropped because the record has no bits for them.
    // For the others the result sets the bit, so an absent humidity range differs from one of 0 to
    // 0.
    range(node, "ReflectedAmbientTemperature", &o->ReflectedAmbientTemperature);
    range(node, "Emissivity", &o->Emissivity);
    range(node, "DistanceToObject", &o->DistanceToObject);
    if (range(node, "RelativeHumidity", &o->RelativeHumidity))
        o->RelativeHumidityFlag = 1;
    if (range(node, "AtmosphericTemperature", &o->AtmosphericTemperature))
        o->AtmosphericTemperatureFlag = 1;
    if (range(node, "AtmosphericTransmittance", &o->AtmosphericTransmittance))
        o->AtmosphericTransmittanceFlag = 1;
    if (range(node, "ExtOpticsTemperature", &o->ExtOpticsTemperature))
        o->ExtOpticsTemperatureFlag = 1;
    if (range(node, "ExtOpticsTransmittance", &o->ExtOpticsTransmittance))
        o->ExtOpticsTransmittanceFlag = 1;
    return 1;
}

// Capabilities is the one element whose absence makes a thermal parser return 0.
ONVIF_CHILD_PARSER(tth, GetServiceCapabilities, "Capabilities", ONVIF_INTO_CAPS(parse_ThermalServiceCapabilities))

int parse_tth_GetConfigurations(XMLN* rsp, tth_GetConfigurations_RES* res)
{
    VX_FOR_RUN(n, rsp, "Configurations")
    {
        _ThermalConfigurationList* item = onvif_add_ThermalConfiguration(&res->Configurations);
        if (item == nullptr)
            continue;
        // The token is an attribute of the outer Configurations element and lives in the list
        // node, while the settings come from the Configuration child inside it.
        VX_ATTR_TEXT(n, "token", item->token);
        onvif_child_into(n, "Configuration", parse_ThermalConfiguration, &item->ThermalConfiguration);
    }
    return 1;
}

// The reply types of these two reads are aliases of the configuration and options records, so the
// child is parsed straight into the reply.
ONVIF_CHILD_PARSER(tth, GetConfiguration, "Configuration", ONVIF_INTO_RECORD(parse_ThermalConfiguration))
ONVIF_CHILD_PARSER(tth, GetConfigurationOptions,
    "ConfigurationOptions", ONVIF_INTO_RECORD(parse_ThermalConfigurationOptions))

int parse_tth_GetRadiometryConfiguration(XMLN* rsp, tth_GetRadiometryConfiguration_RES* res)
{
    XMLN* cfg = xml_node_soap_get(rsp, "Configuration");
    // The parameters sit two levels down, and a missing outer element must not be searched.
    XMLN* params = cfg != nullptr ? xml_node_soap_get(cfg, "RadiometryGlobalParameters") : nullptr;
    if (params != nullptr) {
        parse_RadiometryGlobalParameters(params, &res->RadiometryGlobalParameters);
        // A reply without parameters also returns 1, so callers have to test this bit. The
        // setter's body writer tests it too, before it writes the parameters.
        res->RadiometryGlobalParametersFlag = 1;
    }
    return 1;
}

int parse_tth_GetRadiometryConfigurationOptions(XMLN* rsp, tth_GetRadiometryConfigurationOptions_RES* res)
{
    // Same two-step lookup as for the configuration: if either level is missing the bit stays
    // clear and the result is still 1.
    XMLN* options = xml_node_soap_get(rsp, "ConfigurationOptions");
    XMLN* params = options != nullptr ? xml_node_soap_get(options, "RadiometryGlobalParameterOptions") : nullptr;
    if (params != nullptr) {
        parse_RadiometryGlobalParameterOptions(params, &res->RadiometryGlobalParameterOptions);
        res->RadiometryGlobalParameterOptionsFlag = 1;
    }
    return 1;
}
