#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace obst {

// Spins, then sleeps, until value differs from old.
void WaitWhileEqual(const std::atomic<std::uint32_t>& value, std::uint32_t old);

// Waits until all participants of a job have arrived, then lets them all go on. Waits are short
// inside a job, so a participant spins for a while before it sleeps.
class SpinBarrier {
public:
    explicit SpinBarrier(int participants = 1) : participants_(participants) {}

    void Reset(int participants);

    // The last to arrive runs completion before it lets the others go on.
    template <class Completion>
    void ArriveAndWait(Completion completion)
    {
        const std::uint32_t generation = generation_.load(std::memory_order_acquire);
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == participants_) {
            completion();
            arrived_.store(0, std::memory_order_relaxed);
            generation_.fetch_add(1, std::memory_order_release);
            generation_.notify_all();
        } else {
            WaitWhileEqual(generation_, generation);
        }
    }

private:
    int participants_;
    std::atomic<int> arrived_{0};
    std::atomic<std::uint32_t> generation_{0};
};

// Threads that run one job at a time together with the caller, for the cost pass of a size.
// They are started by the first job that needs them and sleep between jobs, after spinning for
// a moment in case the next size follows at once.
class WorkerPool {
public:
    WorkerPool() = default;
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Starts the threads participants will need, unless they run already; the first job that
    // needs them does otherwise.
    void Start(int participants);

    // Runs job(participant, participants) for participant 0 ... participants - 1: the caller is
    // participant 0, pool threads the others. Returns when every participant has finished.
    // The job must not throw.
    template <class Job>
    void Run(int participants, Job& job)
    {
        RunErased(participants, &job,
                  [](void* context, int participant, int count) { (*static_cast<Job*>(context))(participant, count); });
    }

private:
    using Invoke = void (*)(void* context, int participant, int participants);

    void RunErased(int participants, void* context, Invoke invoke);
    void Serve(int participant, std::uint32_t seen);

    std::vector<std::thread> threads_;
    // Bumped to start a job; the threads wait on it.
    std::atomic<std::uint32_t> jobSerial_{0};
    std::atomic<int> unfinished_{0};
    std::atomic<std::uint32_t> finishedSerial_{0};
    bool stopping_ = false;
    int participants_ = 1;
    void* context_ = nullptr;
    Invoke invoke_ = nullptr;
};

} // namespace obst
