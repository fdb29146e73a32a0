// Request bodies of the thermal service operations and the thermal element
// writers.
#include "onvif/services/thermal/tth_build.h"

#include "onvif/core/onvif_out_page.h"
#include "onvif/core/onvif_out_xml.h"

namespace {

// Turns thermal requests into XML. The four reads of one video source share a helper that writes
// just the token, while the two setters write the token and then nest a configuration through the
// element writers. Those writers append to one ONVIF_OUT and call each other, and its overflow
// state carries any failure to the end, so single writes go unchecked.
int source(char* buf, int size, const char* op, const char* token)
{
    return onvif_body_text(buf, size, "tth", op, "VideoSourceToken", token);
}

} // namespace

int build_ColorPalette_xml(ONVIF_OUT* out, const onvif_ColorPalette* palette)
{
    // The start tag stays open until the attributes are in; the closing bracket must follow the
    // last of them.
    onvif_out_printf(out, "<tth:ColorPalette");
    onvif_out_attr(out, "token", palette->token);
    onvif_out_attr(out, "Type", palette->Type);
    onvif_out_printf(out, ">");
    onvif_out_elem(out, "tth:Name", palette->Name);
    onvif_out_printf(out, "</tth:ColorPalette>");
    return onvif_out_ok(out);
}

int build_NUCTable_xml(ONVIF_OUT* out, const onvif_NUCTable* table)
{
    onvif_out_printf(out, "<tth:NUCTable");
    onvif_out_attr(out, "token", table->token);
    // The bit decides, not the value: a low temperature of 0 with its bit set is still written.
    if (table->LowTemperatureFlag)
        onvif_out_attr_float(out, "LowTemperature", table->LowTemperature, 6);
    if (table->HighTemperatureFlag)
        onvif_out_attr_float(out, "HighTemperature", table->HighTemperature, 6);
    onvif_out_printf(out, ">");
    onvif_out_elem(out, "tth:Name", table->Name);
    onvif_out_printf(out, "</tth:NUCTable>");
    return onvif_out_ok(out);
}

int build_ThermalConfiguration_xml(ONVIF_OUT* out, const onvif_ThermalConfiguration* cfg)
{
    // The result is not tested here because an overflow stays recorded in out and shows up in the
    // final onvif_out_ok.
    build_ColorPalette_xml(out, &cfg->ColorPalette);
    onvif_out_printf(out, "<tth:Polarity>%s</tth:Polarity>", onvif_PolarityToString(cfg->Polarity));
    if (cfg->NUCTableFlag)
        build_NUCTable_xml(out, &cfg->NUCTable);
    if (cfg->CoolerFlag) {
        onvif_out_printf(out, "<tth:Cooler>");
        onvif_out_elem_bool(out, "tth:Enabled", cfg->Cooler.Enabled);
        // RunTime has a bit of its own inside the cooler record, looked at only when CoolerFlag is
        // set; a cooler without it sends Enabled alone.
        if (cfg->Cooler.RunTimeFlag)
            onvif_out_elem_float(out, "tth:RunTime", cfg->Cooler.RunTime, 6);
        onvif_out_printf(out, "</tth:Cooler>");
    }
    return onvif_out_ok(out);
}

int build_RadiometryGlobalParameters_xml(ONVIF_OUT* out, const onvif_RadiometryGlobalParameters* p)
{
    onvif_out_elem_float(out, "tth:ReflectedAmbientTemperature", p->ReflectedAmbientTemperature, 6);
    onvif_out_elem_float(out, "tth:Emissivity", p->Emissivity, 6);
    onvif_out_elem_float(out, "tth:DistanceToObject", p->DistanceToObject, 6);
    // From here on the values are optional. A humidity of 0 with its bit set goes out as 0.000000,
    // while a clear bit leaves the element out.
    if (p->RelativeHumidityFlag)
        onvif_out_elem_float(out, "tth:RelativeHumidity", p->RelativeHumidity, 6);
    if (p->AtmosphericTemperatureFlag)
        onvif_out_elem_float(out, "tth:AtmosphericTemperature", p->AtmosphericTemperature, 6);
    if (p->AtmosphericTransmittanceFlag)
        onvif_out_elem_float(out, "tth:AtmosphericTransmittance", p->AtmosphericTransmittance, 6);
    if (p->ExtOpticsTemperatureFlag)
        onvif_out_elem_float(out, "tth:ExtOpticsTemperature", p->ExtOpticsTemperature, 6);
    if (p->ExtOpticsTransmittanceFlag)
        onvif_out_elem_float(out, "tth:ExtOpticsTransmittance", p->ExtOpticsTransmittance, 6);
    return onvif_out_ok(out);
}

int build_RadiometryConfiguration_xml(ONVIF_OUT* out, const onvif_RadiometryConfiguration* cfg)
{
    // With the bit clear nothing is appended and the result still reports success unless out had
    // overflowed before.
    if (cfg->RadiometryGlobalParametersFlag) {
        onvif_out_wrap(out, "tth:RadiometryGlobalParameters", build_RadiometryGlobalParameters_xml, &cfg->RadiometryGlobalParameters);
    }
    return onvif_out_ok(out);
}

// The request type is char because these reads have no record: the request is the token text
// itself, handed to source.
ONVIF_HELPER_BODY_ROW_OF(tth, GetConfiguration, char, source)
ONVIF_HELPER_BODY_ROW_OF(tth, GetConfigurationOptions, char, source)
ONVIF_HELPER_BODY_ROW_OF(tth, GetRadiometryConfiguration, char, source)
ONVIF_HELPER_BODY_ROW_OF(tth, GetRadiometryConfigurationOptions, char, source)

namespace {

void w_set_configuration(ONVIF_OUT* o, const tth_SetConfiguration_REQ* r)
{
    // The token names the video source to change and comes before the configuration that applies
    // to it.
    onvif_out_elem(o, "tth:VideoSourceToken", r->VideoSourceToken);
    onvif_out_wrap(o, "tth:Configuration", build_ThermalConfiguration_xml, &r->Configuration);
}

void w_set_radiometry_configuration(ONVIF_OUT* o, const tth_SetRadiometryConfiguration_REQ* r)
{
    onvif_out_elem(o, "tth:VideoSourceToken", r->VideoSourceToken);
    onvif_out_wrap(o, "tth:Configuration", build_RadiometryConfiguration_xml, &r->Configuration);
}

} // namespace

// The writers above supply only the content of the operation element; these rows bind them to the
// builders declared in the header.
ONVIF_BODY_ROW(tth, SetConfiguration, w_set_configuration)

ONVIF_BODY_ROW(tth, SetRadiometryConfiguration, w_set_radiometry_configuration)
