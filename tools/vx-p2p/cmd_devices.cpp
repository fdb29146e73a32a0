// vx-p2p devices: the merged device list the application's store copies, as the
// agent advertised it.
#include "tools/vx-p2p/cmd_devices.h"

#include "app/p2p_registry_hook.h"
#include "tools/vx-p2p/remote_session.h"

#include <cstring>
#include <ostream>

namespace {

// Connects to one agent and prints its cameras with their advertised profiles. The session has to
// be open before the device registry is read, and it stays in scope until the last row is out. The
// registry gives the devices, and each device's uuid then leads to the peer link that knows its
// profiles.
void usage(std::ostream& err)
{
    err << "usage: vx-p2p devices " << kRemoteUsage << "\n";
}

// Reads at most N characters, so an array filled to the end without a terminator is still read
// within its bounds.
template <size_t N>
std::string field(const char (&text)[N])
{
    return std::string(text, strnlen(text, N));
}

} // namespace

int p2pDevicesCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
{
    RemoteOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const int taken = takeRemoteOption(args, i, &options, err);
        // Zero means the option is not known, which is reported here; negative and zero results
        // both end with the usage text.
        if (taken == 0)
            err << "vx-p2p: unknown option " << args[i] << "\n";
        if (taken <= 0) {
            usage(err);
            return 2;
        }
    }
    const std::string missing = checkRemoteOptions(options);
    if (!missing.empty()) {
        err << "vx-p2p: " << missing << "\n";
        usage(err);
        return 2;
    }
    RemoteSession session;
    std::string error;
    if (!session.open(options, in, &error)) {
        out << "error: " << error << "\n";
        return 1;
    }
    // The first call passes no buffer and asks for the size alone; the second fills the buffer,
    // and its result sets the final length.
    const int total = p2p_list_devices(nullptr, 0);
    std::vector<p2p_device_info> devices(static_cast<size_t>(total > 0 ? total : 0));
    const int count = devices.empty() ? 0 : p2p_list_devices(devices.data(), total);
    devices.resize(static_cast<size_t>(count));
    for (const p2p_device_info& d : devices) {
        const std::string uuid = field(d.uuid);
        const std::shared_ptr<P2PPeerLink> owner = p2p_get_peer_for_uuid(uuid);
        // A device without an owning link is still listed, with 0 profiles.
        const std::vector<P2PPeerLink::AdvertisedProfile> profiles =
            owner ? owner->advertisedProfiles(uuid) : std::vector<P2PPeerLink::AdvertisedProfile>();
        out << "device\t" << uuid << "\t" << field(d.name) << "\t" << field(d.manufacturer) << "\t" << field(d.model)
            << "\t" << field(d.xaddr) << "\t" << d.online << "\t" << profiles.size() << "\n";
        for (const auto& p : profiles)
            out << "profile\t" << uuid << "\t" << p.name << "\t" << p.token << "\t" << p.uri << "\n";
    }
    out << "devices: " << devices.size() << "\n";
    out.flush();
    return 0;
}
