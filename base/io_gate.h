// Cancellable I/O gate: runs one blocking network step at a time on a detached
// worker, and can shut down the thread's current connection so that whatever is
// blocked on it returns at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace MacOnvifIo {

// A duplicate of a socket descriptor; closing the record closes the duplicate.
struct Socket {
    explicit Socket(int descriptor) : fd(descriptor) {}
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd;
};

// One gate per owner (the main window's reachability thread, one discovery run).
// A stopped gate stays stopped. Workers hold shares of the state, so the gate may
// be destroyed while they still run.
class Gate {
public:
    struct State {
        std::mutex mutex;
        std::condition_variable cond;
        bool stopped = false;
        bool busy = false;
        std::shared_ptr<Socket> connected;
    };

    Gate();
    ~Gate();
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    // Runs work() on a detached thread and waits at most timeout_ms for its result.
    // Empty when the gate is stopped or busy, the thread cannot start, or time runs
    // out; a worker that outlives its caller keeps the gate busy until it ends.
    template <typename Work, typename Result = std::invoke_result_t<Work&>>
    std::optional<Result> run(int timeout_ms, Work work);

    // Registers a duplicate of fd as the thread's connection, replacing (and
    // closing) an earlier one. False when stopped or the duplicate fails.
    bool watchConnectedSocket(int fd);
    void clearConnectedSocket();

    // Stops the gate for good and shuts the registered connection down.
    void stop();
    bool isStopped() const;

private:
    std::shared_ptr<State> state_;
};

// The gate the calling thread's blocking steps consult; null when none.
extern thread_local Gate* statusGate;

// Installs a gate on the calling thread for its lifetime and restores the
// previous one afterwards.
class GateScope {
public:
    explicit GateScope(Gate* gate) : previous_(statusGate) { statusGate = gate; }
    ~GateScope() { statusGate = previous_; }
    GateScope(const GateScope&) = delete;
    GateScope& operator=(const GateScope&) = delete;

private:
    Gate* previous_;
};

template <typename Work, typename Result>
std::optional<Result> Gate::run(int timeout_ms, Work work)
{
    struct Slot {
        std::optional<Result> result;
        bool finished = false;
    };
    std::shared_ptr<State> state = state_;
    auto slot = std::make_shared<Slot>();

    std::unique_lock<std::mutex> lock(state->mutex);
    if (state->stopped || state->busy)
        return std::nullopt;
    state->busy = true;
    try {
        std::thread([state, slot, work = std::move(work)]() mutable {
            std::optional<Result> value;
            try {
                value.emplace(work());
            } catch (...) {
                // A failed work item leaves the result empty.
            }
            std::lock_guard<std::mutex> guard(state->mutex);
            slot->result = std::move(value);
            slot->finished = true;
            state->busy = false;
            state->cond.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        state->busy = false;
        return std::nullopt;
    }

    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 0);
    state->cond.wait_until(lock, deadline, [&] { return state->stopped || slot->finished; });
    if (state->stopped && !slot->finished)
        return std::nullopt;
    if (slot->finished)
        return std::move(slot->result);
    return std::nullopt;
}

} // namespace MacOnvifIo
