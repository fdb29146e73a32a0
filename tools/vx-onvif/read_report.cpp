// Printing of the device read: identity, clock, services, profiles with their
// encoders and stream addresses, PTZ nodes and presets, imaging, snapshot.
#include "tools/vx-onvif/read_report.h"

#include "base/net_addr.h"
#include "onvif/model/onvif_enums.h"
#include "onvif/model/onvif_list.h"

#include <cstring>
#include <string>

namespace {

// Writes the result of a device read to one stream, taking its facts from the device record and
// from DeviceReadResult. print_device_read fixes the order of the output and leaves services,
// encoders, profiles and imaging to the helpers above it. Nothing here asks the camera or changes
// the record, so a missing part is left out or printed as "none", "unknown" or an empty value. The
// record's lists must stay allocated until the call returns.
std::string address(const onvif_XAddr& xaddr, const onvif_XAddr& fallback)
{
    const onvif_XAddr& a = xaddr.host[0] != '\0' ? xaddr : fallback;
    // A remote camera's host is already an address of its own ("p2p://" and the
    // camera's id): no scheme goes before it and it has no port.
    if (strncmp(a.host, "p2p://", 6) == 0)
        return std::string(a.host) + xaddr.path;
    char host[160];
    format_uri_host(a.host, host, sizeof(host), 1);
    char text[512];
    // An address longer than 511 characters is cut to fit the buffer.
    snprintf(text, sizeof(text), "%s://%s:%d%s", (a.https & 1) ? "https" : "http", host, a.port,
        xaddr.path[0] != '\0' ? xaddr.path : "");
    return text;
}

const char* clock_type(int time_type)
{
    // print_device_read leaves out the date when the type is 0, so 0 has to stay among the unknown
    // values.
    switch (time_type) {
    case 2:
        return "UTC";
    case 1:
        return "local";
    default:
        return "unknown";
    }
}

void print_services(FILE* out, const ONVIF_DEVICE* d)
{
    const onvif_Capabilities& c = d->Capabilities;
    const onvif_XAddr& dev = d->binfo.XAddr;
    // The device service is printed without a test and serves as its own fallback; the services
    // below borrow its host when they name none.
    fprintf(out, "service: device %s\n", address(dev, dev).c_str());
    // The rows set the order of the output and point into the record without copying it. A further
    // service needs just one more row.
    struct Row {
        const char* name;
        bool offered;
        const onvif_XAddr* xaddr;
    } rows[] = {
        {"media", c.Media.support != 0, &c.Media.XAddr},
        {"media2", c.Media2.support != 0, &c.Media2.XAddr},
        {"ptz", c.PTZ.support != 0, &c.PTZ.XAddr},
        {"imaging", c.Imaging.support != 0, &c.Imaging.XAddr},
        {"events", c.Events.support != 0, &c.Events.XAddr},
        {"analytics", c.Analytics.support != 0, &c.Analytics.XAddr},
        {"deviceio", c.DeviceIO.support != 0, &c.DeviceIO.XAddr},
        {"recording", c.Recording.support != 0, &c.Recording.XAddr},
        {"search", c.Search.support != 0, &c.Search.XAddr},
        {"replay", c.Replay.support != 0, &c.Replay.XAddr},
        {"receiver", c.Receiver.support != 0, &c.Receiver.XAddr},
        {"thermal", c.Thermal.support != 0, &c.Thermal.XAddr},
        {"provisioning", c.Provisioning.support != 0, &c.Provisioning.XAddr},
        {"accesscontrol", c.AccessControl.support != 0, &c.AccessControl.XAddr},
        {"doorcontrol", c.DoorControl.support != 0, &c.DoorControl.XAddr},
        {"credential", c.Credential.support != 0, &c.Credential.XAddr},
        {"accessrules", c.AccessRules.support != 0, &c.AccessRules.XAddr},
        {"schedule", c.Schedule.support != 0, &c.Schedule.XAddr},
    };
    for (const Row& r : rows)
        if (r.offered)
            fprintf(out, "service: %s %s\n", r.name, address(*r.xaddr, dev).c_str());
}

std::string media1_encoder(const ONVIF_PROFILE* p)
{
    if (p->VideoEncoderConfiguration == nullptr)
        return "none";
    const onvif_VideoEncoderConfiguration& e = p->VideoEncoderConfiguration->VideoEncoderConfiguration;
    // The encoding text in the record goes first, and the enum's name stands in when that text is
    // empty. A line looks like "H264 1920x1080".
    const char* name = e.EncodingText[0] != '\0' ? e.EncodingText : onvif_VideoEncodingToString(e.Encoding);
    char text[160];
    snprintf(text, sizeof(text), "%s %dx%d", name, e.Resolution.Width, e.Resolution.Height);
    return text;
}

std::string media2_encoder(const onvif_MediaProfile& p)
{
    // In this profile type the encoder is held by value and a flag tells whether it is there; the
    // Media profile above uses a null pointer for that.
    if (!p.Configurations.VideoEncoderFlag)
        return "none";
    const onvif_VideoEncoder2Configuration& e = p.Configurations.VideoEncoder;
    char text[160];
    snprintf(text, sizeof(text), "%s %dx%d", e.Encoding, e.Resolution.Width, e.Resolution.Height);
    return text;
}

// Takes plain values so that Media and Media2 profiles, which are different types, print in the
// same form. The indented lines belong to the profile line before them.
void print_profile(FILE* out, const char* name, const char* token, const std::string& encoder, const char* uri)
{
    fprintf(out, "profile: %s\n  name: %s\n  encoder: %s\n  stream: %s\n", token, name, encoder.c_str(),
        uri[0] != '\0' ? uri : "none");
}

void print_imaging(FILE* out, const onvif_VideoSource& s)
{
    const onvif_ImagingSettings& i = s.Imaging;
    fprintf(out, "imaging: %s", s.token);
    // The flag tells a reported 0 from a setting the camera did not report, so a contrast of 0 is
    // still printed.
    struct {
        const char* name;
        bool present;
        float value;
    } rows[] = {
        {"brightness", i.BrightnessFlag != 0, i.Brightness},
        {"contrast", i.ContrastFlag != 0, i.Contrast},
        {"saturation", i.ColorSaturationFlag != 0, i.ColorSaturation},
        {"sharpness", i.SharpnessFlag != 0, i.Sharpness},
    };
    bool any = false;
    for (const auto& r : rows) {
        if (r.present) {
            // %g drops needless zeros: 50.0 prints as 50 and 0.5 as 0.5.
            fprintf(out, " %s=%g", r.name, double(r.value));
            any = true;
        }
    }
    // Closes the line begun above: "imaging: src brightness=50" when something was reported,
    // "imaging: src none" otherwise.
    fprintf(out, "%s\n", any ? "" : " none");
}

} // namespace

void print_device_read(FILE* out, const ONVIF_DEVICE* d, const DeviceReadResult& result)
{
    const onvif_DeviceInformation& info = d->DeviceInformation;
    fprintf(out, "manufacturer: %s\nmodel: %s\nfirmware: %s\nserial: %s\nhardware: %s\n", info.Manufacturer,
        info.Model, info.FirmwareVersion, info.SerialNumber, info.HardwareId);
    fprintf(out, "clock: %s", clock_type(d->timeType));
    // With type 0 the line is just "clock: unknown", without a date. UTC gets a "Z" at the end and
    // local time no suffix, as in "clock: UTC 2024-05-01T10:20:30Z".
    if (d->timeType != 0) {
        const onvif_DateTime& t = d->devTime;
        fprintf(out, " %04d-%02d-%02dT%02d:%02d:%02d%s", t.Date.Year, t.Date.Month, t.Date.Day, t.Time.Hour,
            t.Time.Minute, t.Time.Second, d->timeType == 2 ? "Z" : "");
    }
    fprintf(out, "\n");
    print_services(out, d);

    fprintf(out, "media: %s\n", result.media_used == 2 ? "media2" : "media");
    // Each media service fills a list of its own in the record, so the choice must match the
    // service that was read. Any value but 2, including the initial 0, walks the Media list.
    if (result.media_used == 2) {
        for (const _MediaProfileList* p = d->MediaProfiles; p; p = p->next)
            print_profile(out, p->MediaProfile.Name, p->MediaProfile.token, media2_encoder(p->MediaProfile),
                p->MediaProfile.StreamUri);
    } else {
        for (const ONVIF_PROFILE* p = d->profiles; p; p = p->next)
            print_profile(out, p->Name, p->token, media1_encoder(p), p->StreamUri);
    }

    // "presets" is the largest number the node supports, not how many are stored; the stored ones
    // follow as "ptz preset" lines.
    for (const _PTZNodeList* n = d->PTZNodes; n; n = n->next)
        fprintf(out, "ptz node: %s\n  name: %s\n  presets: %d\n  home: %s\n", n->PTZNode.token, n->PTZNode.Name,
            n->PTZNode.MaximumNumberOfPresets, n->PTZNode.HomeSupported ? "yes" : "no");
    // Presets are grouped by profile, so one that is listed under two profiles gives two lines
    // with different profile tokens.
    for (const PresetsOfProfile& of : result.presets)
        for (const onvif_PTZPreset& p : of.presets)
            fprintf(out, "ptz preset: %s %s %s\n", of.profile_token.c_str(), p.token, p.Name);

    // Without the imaging service there are no imaging lines at all; "none" is kept for a source
    // that reported none of the four settings.
    if (d->Capabilities.Imaging.support)
        for (const _VideoSourceList* s = d->VideoSources; s; s = s->next)
            print_imaging(out, s->VideoSource);

    if (result.snapshot_uri.empty())
        fprintf(out, "snapshot: none\n");
    else
        fprintf(out, "snapshot: %s\n", result.snapshot_uri.c_str());
    // Tested apart from the address, because an address can be known without the image having been
    // downloaded. Just the size is printed, not the data.
    if (!result.snapshot.empty())
        fprintf(out, "  bytes: %zu\n", result.snapshot.size());
    // Output to a file or pipe is normally held in a buffer; flushing hands over the whole report
    // before the caller goes on.
    fflush(out);
}
