// A test peer process for the benchmarks.
#include "bench/bench_peer.h"

#include <QTcpSocket>

bool BenchPeer::start(const QString& peersDir, const QString& script, const QStringList& args)
{
    process_.start(QStringLiteral("/usr/bin/python3"), QStringList {peersDir + QLatin1Char('/') + script} + args);
    if (!process_.waitForStarted(10000))
        return false;
    // Waits for a whole line, so a port arriving in two pieces is not cut short. The 60 s apply to
    // each wait for new output, not to the loop as a whole.
    while (!process_.canReadLine()) {
        // A peer starting GStreamer on a crowded machine can take most of a minute.
        if (!process_.waitForReadyRead(60000))
            return false;
    }
    // Text that is not a number becomes 0, which counts as a failed start.
    port_ = process_.readLine().trimmed().toInt();
    return port_ > 0;
}

BenchPeer::~BenchPeer()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // The peer gets 5 s to end by itself before it is killed.
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool benchSimControl(int port, const QByteArray& json)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(5000))
        return false;
    socket.write("POST /sim/control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                 "Connection: close\r\nContent-Length: " +
        QByteArray::number(json.size()) + "\r\n\r\n" + json);
    QByteArray reply;
    // The request asks for "Connection: close", so the loop normally ends when the simulator
    // closes the connection; otherwise it ends after 5 s without data.
    while (socket.waitForReadyRead(5000))
        reply += socket.readAll();
    return reply.startsWith("HTTP/1.1 200") || reply.startsWith("HTTP/1.0 200");
}
