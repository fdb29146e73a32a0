// Hand-offs between the UI thread and other threads with an ordering that every
// tool sees. Qt's queued calls and its thread pool order the two sides through
// Qt's own locks, which ThreadSanitizer cannot see; here the side that hands over
// holds one process-wide lock while it makes and posts the call, and the call
// takes that lock before it runs. The lock is held only for the post itself.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <mutex>
#include <utility>

std::mutex& threadHandOffLock();

// Ends a job on a pool thread: frees what OpenSSL keeps for the thread (the random
// generators a login's nonce made). Qt reports a pool thread finished before the
// thread's own exit has run, and that exit can come after the process's OpenSSL
// clean-up at exit, which would lose the thread's share instead of freeing it.
void endPoolJob();

// Runs fn on context's thread, queued (as QMetaObject::invokeMethod does).
template <typename Fn>
void handOffTo(QObject* context, Fn&& fn)
{
    std::lock_guard<std::mutex> posting(threadHandOffLock());
    QMetaObject::invokeMethod(
        context,
        [fn = std::forward<Fn>(fn)]() mutable {
            { std::lock_guard<std::mutex> received(threadHandOffLock()); }
            fn();
        },
        Qt::QueuedConnection);
}

// Runs fn on a thread of the global pool.
template <typename Fn>
void handOffToPool(Fn&& fn)
{
    std::lock_guard<std::mutex> posting(threadHandOffLock());
    QThreadPool::globalInstance()->start([fn = std::forward<Fn>(fn)]() mutable {
        { std::lock_guard<std::mutex> received(threadHandOffLock()); }
        fn();
        endPoolJob();
    });
}
