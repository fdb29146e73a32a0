// vx-p2p soap: a request through the bridge the ONVIF transport's hook calls.
#include "tools/vx-p2p/cmd_soap.h"

#include "p2p/control/p2p_soap.h"
#include "tools/vx-p2p/remote_session.h"

#include <fstream>
#include <ostream>
#include <sstream>

namespace {

// Sends the contents of a file as one request body to a camera and prints the status and body that
// come back. The options and the body file are dealt with before the session opens, so mistakes
// there end with 2 and no connection. The reply is written into a buffer of this size, and the
// returned length and status together decide between a printed reply and an error.
constexpr int kReplySize = 131072;

void usage(std::ostream& err)
{
    err << "usage: vx-p2p soap " << kRemoteUsage
        << " --device UUID --path P --action URI --body-file F [--timeout MS]\n";
}

} // namespace

int p2pSoapCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
{
    RemoteOptions options;
    std::string device;
    std::string path;
    std::string action;
    std::string bodyFile;
    int timeoutMs = 10000;
    for (size_t i = 0; i < args.size(); ++i) {
        const int taken = takeRemoteOption(args, i, &options, err);
        if (taken < 0) {
            usage(err);
            return 2;
        }
        if (taken > 0)
            continue;
        const std::string& a = args[i];
        // Unknown names are turned away here, which lets the last branch of the chain below take
        // whatever remains as --timeout.
        if (i + 1 >= args.size() || (a != "--device" && a != "--path" && a != "--action" && a != "--body-file"
                                        && a != "--timeout")) {
            err << "vx-p2p: unknown option or missing value: " << a << "\n";
            usage(err);
            return 2;
        }
        const std::string& v = args[++i];
        if (a == "--device")
            device = v;
        else if (a == "--path")
            path = v;
        else if (a == "--action")
            action = v;
        else if (a == "--body-file")
            bodyFile = v;
        else if (!parseBoundedInt(v, 1, 30000, &timeoutMs)) {
            err << "vx-p2p: --timeout wants 1..30000\n";
            usage(err);
            return 2;
        }
    }
    std::string missing = checkRemoteOptions(options);
    // An empty --action is let through; the other three must have a value.
    if (missing.empty() && (device.empty() || path.empty() || bodyFile.empty()))
        missing = "--device, --path and --body-file are needed";
    if (!missing.empty()) {
        err << "vx-p2p: " << missing << "\n";
        usage(err);
        return 2;
    }
    std::ifstream file(bodyFile, std::ios::binary);
    if (!file) {
        err << "vx-p2p: cannot read " << bodyFile << "\n";
        return 2;
    }
    std::ostringstream body;
    // An empty file leaves the body empty, and the request is still sent.
    body << file.rdbuf();

    RemoteSession session;
    std::string error;
    if (!session.open(options, in, &error)) {
        out << "error: " << error << "\n";
        return 1;
    }
    std::string reply(kReplySize, '\0');
    int status = 0;
    // The bridge itself, not the hook: an empty body (0) is told from one that
    // does not fit (kReplySize or more).
    const int n = p2p_soap_http_handler(device.c_str(), path.c_str(), action.c_str(), body.str().c_str(), timeoutMs,
        reply.data(), kReplySize, &status);
    // status was set to 0 before the call, so a 0 here means that no HTTP status came back.
    if (status == 0) {
        out << "error: no reply from " << device << "\n";
        return 1;
    }
    out << "status: " << status << "\n";
    // The longest body printed is 131071 bytes; an n of 131072 ends here, after the status line is
    // already out.
    if (n >= kReplySize || (status != 200 && (status < 400 || status > 599))) {
        out << "error: the reply does not fit " << kReplySize << " bytes\n";
        return 1;
    }
    // Cuts the zero-filled buffer to the n bytes received; n of 0 prints an empty line. A 400 or
    // 500 reply also exits with 0, because a reply came.
    out << reply.substr(0, static_cast<size_t>(n)) << "\n";
    out.flush();
    return 0;
}
