// A test peer process for the benchmarks.
#include "bench/bench_peer.h"

bool BenchPeer::start(const QString& peersDir, const QString& script, const QStringList& args)
{
    process_.start(QStringLiteral("/usr/bin/python3"), QStringList {peersDir + QLatin1Char('/') + script} + args);
    if (!process_.waitForStarted(10000))
        return false;
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(20000))
            return false;
    }
    port_ = process_.readLine().trimmed().toInt();
    return port_ > 0;
}

BenchPeer::~BenchPeer()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}
