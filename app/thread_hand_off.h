// Hand-offs between the UI thread and other threads with an ordering that every
// tool sees. Qt's queued calls and its thread pool order the two sides through
// Qt's own locks, which ThreadSanitizer cannot see; here the side that hands over
// holds one process-wide lock while it makes and posts the call, and the call
// takes that lock before it runs and again before it is freed, run or not (a call
// whose receiver went, or that was still queued at exit, is freed unrun on the
// receiver's thread). The lock is held only for the post itself.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <mutex>
#include <type_traits>
#include <utility>

// Recursive: a call that cannot be posted is freed on the posting side, which
// still holds the lock.
std::recursive_mutex& threadHandOffLock();

// Ends a job on a pool thread: frees what OpenSSL keeps for the thread (the random
// generators a login's nonce made). Qt reports a pool thread finished before the
// thread's own exit has run, and that exit can come after the process's OpenSSL
// clean-up at exit, which would lose the thread's share instead of freeing it.
void endPoolJob();

namespace thread_hand_off_detail {

// A call as it is handed over: the receiving side takes the lock before it runs
// the call and before the call and what it holds are freed.
template <typename Fn>
class HandedCall {
public:
    explicit HandedCall(Fn fn) : fn_(std::move(fn)) {}
    HandedCall(const HandedCall&) = default; // std::function copies what it holds
    HandedCall(HandedCall&&) = default;
    HandedCall& operator=(const HandedCall&) = delete;
    HandedCall& operator=(HandedCall&&) = delete;
    ~HandedCall() { std::lock_guard<std::recursive_mutex> received(threadHandOffLock()); }

    void operator()()
    {
        { std::lock_guard<std::recursive_mutex> received(threadHandOffLock()); }
        fn_();
    }

private:
    Fn fn_;
};

} // namespace thread_hand_off_detail

// Runs fn on context's thread, queued (as QMetaObject::invokeMethod does).
template <typename Fn>
void handOffTo(QObject* context, Fn&& fn)
{
    using Call = thread_hand_off_detail::HandedCall<std::decay_t<Fn>>;
    std::lock_guard<std::recursive_mutex> posting(threadHandOffLock());
    QMetaObject::invokeMethod(context, Call(std::forward<Fn>(fn)), Qt::QueuedConnection);
}

// Runs fn on a thread of the global pool.
template <typename Fn>
void handOffToPool(Fn&& fn)
{
    std::lock_guard<std::recursive_mutex> posting(threadHandOffLock());
    QThreadPool::globalInstance()->start(thread_hand_off_detail::HandedCall([fn = std::forward<Fn>(fn)]() mutable {
        fn();
        endPoolJob();
    }));
}
