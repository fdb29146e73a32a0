// Starts the ONVIF camera simulator (tests/peers/camera_sim.py) on a free
// loopback port, switches its modes and reads its request log.
#pragma once

#include "base/net_conn.h"
#include "onvif/model/onvif_device.h"
#include "onvif/core/onvif_transport.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace vxtest {

// One request as the simulator logged it.
struct SimRequest {
    std::string method, path, action, op, body, authorization;
    bool wellformed = false;
};

// The string value of "name" in one JSON line of the simulator's log ("" when absent).
inline std::string json_string_field(const std::string& line, const std::string& name)
{
    std::string key = "\"" + name + "\": \"";
    size_t at = line.find(key);
    if (at == std::string::npos)
        return "";
    std::string out;
    for (size_t i = at + key.size(); i < line.size(); i++) {
        char c = line[i];
        if (c == '"')
            break;
        if (c != '\\' || i + 1 >= line.size()) {
            out += c;
            continue;
        }
        char e = line[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
            if (i + 4 < line.size()) {
                out += char(std::stoi(line.substr(i + 1, 4), nullptr, 16) & 0x7f);
                i += 4;
            }
            break;
        default: out += e; break;
        }
    }
    return out;
}

class CameraSim {
public:
    // Starts the simulator with the given authentication mode and account; extra
    // holds further options ("--without", "media2,ptz", "--clock-offset", "3600" ...).
    bool start(const std::string& auth = "none", const std::string& user = "admin",
        const std::string& password = "admin", const std::vector<std::string>& extra = {})
    {
        log_ = dir_.file("sim.jsonl");
        std::vector<std::string> args = {"--auth", auth, "--user", user, "--password", password, "--log", log_};
        args.insert(args.end(), extra.begin(), extra.end());
        return peer_.start("camera_sim.py", args);
    }
    int port() const { return peer_.port(); }
    void stop() { peer_.stop(); }
    // SIGSTOP / SIGCONT freeze and thaw the camera; false when it does not run.
    bool signal(int sig) { return peer_.signal(sig); }

    // Posts a JSON object to the control endpoint; true on "ok".
    bool control(const std::string& json)
    {
        int fd = tcp_connect("127.0.0.1", port(), 3000);
        if (fd <= 0)
            return false;
        std::ostringstream req;
        req << "POST /sim/control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            << "Content-Length: " << json.size() << "\r\nConnection: close\r\n\r\n" << json;
        std::string text = req.str();
        bool sent = send(fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
        std::string reply;
        char buf[512];
        ssize_t n;
        while (sent && (n = recv(fd, buf, sizeof(buf), 0)) > 0)
            reply.append(buf, size_t(n));
        close(fd);
        return reply.find("\"ok\":true") != std::string::npos;
    }

    // One raw HTTP request; the reply's status and body (status 0 when none came).
    std::pair<int, std::string> raw(const std::string& head_and_body) const
    {
        int fd = tcp_connect("127.0.0.1", port(), 3000);
        if (fd <= 0)
            return {0, ""};
        std::string in;
        if (send(fd, head_and_body.data(), head_and_body.size(), MSG_NOSIGNAL) == ssize_t(head_and_body.size())) {
            char buf[4096];
            ssize_t n;
            while ((n = recv(fd, buf, sizeof(buf), 0)) > 0)
                in.append(buf, size_t(n));
        }
        close(fd);
        size_t sp = in.find(' ');
        size_t blank = in.find("\r\n\r\n");
        if (sp == std::string::npos || blank == std::string::npos)
            return {0, ""};
        return {atoi(in.c_str() + sp + 1), in.substr(blank + 4)};
    }

    // The body of GET /sim/state: the camera's state as the service modules report it.
    std::string state() const
    {
        auto [status, body] = raw("GET /sim/state HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        return status == 200 ? body : std::string();
    }

    // One SOAP request without security header: op is the whole body element,
    // written with prefix bound to ns.
    std::pair<int, std::string> soap(const std::string& path, const std::string& ns, const std::string& prefix,
        const std::string& name, const std::string& op) const
    {
        std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/"
                           "05/soap-envelope\" xmlns:tt=\"http://www.onvif.org/ver10/schema\" xmlns:" + prefix +
                           "=\"" + ns + "\"><s:Body>" + op + "</s:Body></s:Envelope>";
        return raw("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/soap+xml; "
                   "charset=utf-8; action=\"" + ns + "/" + name + "\"\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }

    // Requests logged so far, in order.
    std::vector<SimRequest> requests() const
    {
        std::vector<SimRequest> out;
        std::istringstream in(read_file(log_));
        std::string line;
        while (std::getline(in, line)) {
            SimRequest r;
            r.method = json_string_field(line, "method");
            r.path = json_string_field(line, "path");
            r.action = json_string_field(line, "action");
            r.op = json_string_field(line, "op");
            r.body = json_string_field(line, "body");
            r.authorization = json_string_field(line, "Authorization");
            r.wellformed = line.find("\"wellformed\": true") != std::string::npos;
            out.push_back(r);
        }
        return out;
    }
    // The body of the last logged request for op ("" when none came).
    std::string last_body(const std::string& op) const
    {
        std::string body;
        for (const SimRequest& r : requests())
            if (r.op == op)
                body = r.body;
        return body;
    }
    void clear_log() { truncate(log_.c_str(), 0); }
    const std::string& log_path() const { return log_; }

    // A device record pointing at the simulator.
    void init_device(ONVIF_DEVICE* device, const char* user = "admin", const char* password = "admin",
        int ws_security = 0) const
    {
        memset(device, 0, sizeof(*device));
        onvif_initDevice(device, "127.0.0.1", port(), 0);
        onvif_SetAuthInfo(device, user, password);
        onvif_SetAuthMethod(device, ws_security);
        onvif_SetReqTimeout(device, 5000);
    }

private:
    TempDir dir_;
    std::string log_;
    PeerProcess peer_;
};

} // namespace vxtest
