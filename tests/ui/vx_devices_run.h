// Runs the vx-devices tool to its end, as its tests do: no display handed on (the
// tool goes offscreen itself), exit status, output and errors kept; and the login
// options that point it at a camera simulator.
#pragma once

#include "tests/onvif/camera_sim_fixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vxtest {

struct VxDevicesRun {
    int status = -1; // exit status; -1 when it did not end normally within two minutes
    QString out;
    QString err;
    // The output's lines, empty ones kept (they separate the blocks some options print).
    QStringList lines() const { return out.split(QLatin1Char('\n')); }
};

// args follow the program's name; extra (may be empty) is added to the environment.
inline VxDevicesRun runVxDevices(const QStringList& args, const QProcessEnvironment& extra = QProcessEnvironment())
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(extra);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VX_DEVICES_TOOL), args);
    VxDevicesRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// --host, --port, --user and --password of the simulator (its login, admin/admin
// unless given).
inline QStringList vxDevicesLogin(const CameraSim& sim, const QString& password = QStringLiteral("admin"))
{
    return {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
        QString::number(sim.port()), QStringLiteral("--user"), QStringLiteral("admin"), QStringLiteral("--password"),
        password};
}

} // namespace vxtest
