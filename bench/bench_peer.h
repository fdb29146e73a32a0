// Shared by the benchmarks that run against the tests' peers (tests/peers): one
// peer process, started with /usr/bin/python3, that prints its port first.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// A peer script run for the benchmark's life; ended when the object goes.
class BenchPeer {
public:
    BenchPeer() = default;
    BenchPeer(const BenchPeer&) = delete;
    BenchPeer& operator=(const BenchPeer&) = delete;
    ~BenchPeer();

    // Starts peersDir/script with args and reads the port it prints; false when
    // it did not start or printed no port within 20 s.
    bool start(const QString& peersDir, const QString& script, const QStringList& args);
    int port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

// POST /sim/control of the camera simulator at port with json; true on "200".
bool benchSimControl(int port, const QByteArray& json);
