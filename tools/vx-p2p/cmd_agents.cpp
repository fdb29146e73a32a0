// vx-p2p agents: the configured agents' sessions, as a table of text.
// The session's header first: Qt's headers define away a member it names.
#include "p2p/session/p2p_ice_config.h"
#include "p2p/session/p2p_rtc_peer.h"

#include "tools/vx-p2p/cmd_agents.h"

#include "p2p/config/p2p_manager.h"
#include "p2p/signal/ws_client.h"
#include "tools/vx-p2p/option_args.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <thread>

namespace {

// Starts a session for the configured agents, waits for them to settle and prints one
// tab-separated row per entry. Options override parts of a shared session configuration, from
// which the manager's factory builds its peers. The entries map ties the steps together: reconcile
// works on it, the polling loop and the rows read it through P2PManager::view, and stopAll ends
// what it holds. Rows are therefore printed before the sessions are stopped.
constexpr int kDefaultSeconds = 10;
constexpr int kMaxSeconds = 600;

struct Options {
    std::string config;
    std::string signal;
    bool loopback = false;
    int seconds = kDefaultSeconds;
};

void usage(std::ostream& err)
{
    err << "usage: vx-p2p agents [--config FILE] [--signal URL] [--loopback] [--seconds N]\n";
}

bool parseOptions(const std::vector<std::string>& args, Options* o, std::ostream& err)
{
    // The value helpers must move i past the value they take, because this loop does not skip it
    // and would otherwise report it as an unknown option.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--config") {
            if (!takeOptionValue(args, i, &o->config, err))
                return false;
        } else if (a == "--signal") {
            if (!takeOptionValue(args, i, &o->signal, err))
                return false;
            // Checked while parsing, so a malformed address ends with status 2 before any session
            // exists.
            if (!vxp2p::parseWsUrl(o->signal)) {
                err << "vx-p2p: --signal wants a ws:// or wss:// URL\n";
                return false;
            }
        } else if (a == "--loopback") {
            o->loopback = true;
        } else if (a == "--seconds") {
            if (!takeBoundedInt(args, i, 1, kMaxSeconds, &o->seconds, err))
                return false;
        } else {
            err << "vx-p2p: unknown option " << a << "\n";
            return false;
        }
    }
    return true;
}

// A session has settled when it is connected or its code was refused.
bool settled(const P2PSessionView& v)
{
    // An entry that is not running counts as settled too, so a disabled agent does not hold the
    // wait until the deadline.
    return !v.running || v.state == P2PSessionConnected || v.state == P2PSessionVerifyCodeError;
}

std::string figure(double value, double least, const char* unit)
{
    // Written as a negated comparison so that NaN also gives "---". With least 0.05, 12.34 prints
    // as "12.3 ms" while 0.04 gives "---" instead of a meaningless "0.0 ms".
    if (!(value >= least))
        return "---";
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %s", value, unit);
    return text;
}

} // namespace

int p2pAgentsCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
{
    (void)in;
    Options o;
    if (!parseOptions(args, &o, err)) {
        usage(err);
        return 2;
    }
    // The settings and the data folder are the application's.
    std::unique_ptr<QCoreApplication> app;
    if (QCoreApplication::instance() == nullptr) {
        // QCoreApplication keeps references to argc and argv, so they are static and outlive it.
        // The app pointer is declared before the configuration and the manager, and so is
        // destroyed after them.
        static int argc = 1;
        static char name[] = "vx-p2p";
        static char* argv[] = {name, nullptr};
        QCoreApplication::setOrganizationName(QStringLiteral("Vextora"));
        QCoreApplication::setApplicationName(QStringLiteral("VMS"));
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    P2PConfig config(QString::fromStdString(o.config));
    const P2PConfigLoad loaded = config.load();
    // A damaged list stops the command before the manager exists; the message says where the
    // unreadable file was kept, if it could be moved.
    if (loaded.damaged) {
        err << "error: " << config.path().toStdString() << " could not be read; kept as "
            << (loaded.keptCopy.isEmpty() ? std::string("nothing (it could not be moved)") : loaded.keptCopy.toStdString())
            << "\n";
        return 1;
    }
    P2PPeerMap entries = loaded.entries;

    P2PSessionConfig base = p2pSessionConfigFromApp();
    if (!o.signal.empty())
        base.signalServer = o.signal;
    if (o.loopback)
        base.ice.loopback_only = true;
    // The factory holds base by reference. The overrides above have to be made before reconcile,
    // and base has to outlive the manager, which its earlier declaration ensures.
    P2PManager manager([&base](const P2PPeerEntry& e) {
        return std::make_shared<P2PRtcPeer>(e.id.toStdString(), e.verify.toStdString(), base);
    });
    manager.reconcile(entries);

    // Up to the connecting time; sooner when every session has settled.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.seconds);
    for (;;) {
        // With no entries this stays true and the loop ends on its first pass, without sleeping.
        bool all = true;
        for (const auto& [id, e] : entries) {
            (void)id;
            all = all && settled(P2PManager::view(e));
        }
        if (all || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    for (const auto& [id, e] : entries) {
        (void)id;
        const P2PSessionView v = P2PManager::view(e);
        // The session's own state is shown while it runs; otherwise the enabled flag tells "Not
        // started" from "Disabled".
        const std::string state = v.running ? p2pSessionStateToText(v.state) : e.enabled ? "Not started" : "Disabled";
        out << "agent\t" << e.id.toStdString() << '\t' << (e.enabled ? "enabled" : "disabled") << '\t' << state << '\t'
            << (v.running ? figure(v.rttMs, 0.05, "ms") : "---") << '\t'
            << (v.running ? figure(v.rxKbps, 0.1, "kbps") : "---") << '\n';
    }
    // Flushed first, so the table is visible while the sessions are still being stopped.
    out.flush();
    manager.stopAll(entries);
    manager.waitForStopped();
    return 0;
}
