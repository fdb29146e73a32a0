// Widget tests: ends what closed players left behind, their background closes on the
// global pool, the deferred deletes and the events they posted, before the next step.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QThreadPool>

namespace vxtest {

inline void drainPlayers()
{
    for (int i = 0; i < 3; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

} // namespace vxtest
