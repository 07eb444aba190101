#include "WorkerPool.h"

#include <chrono>

namespace obst {

namespace {

// Waits inside a job are mostly short: a waiting thread first spins, about 10 microseconds. A
// longer wait yields the core at every turn, in case more threads than cores share the machine,
// for up to 2 ms: long enough to cover the gap between two sizes of a Run, as a thread that
// sleeps may take milliseconds to wake on a virtual machine, and short enough that an idle pool
// soon sleeps.
constexpr int SpinsBeforeYield = 1 << 10;
constexpr auto YieldsBeforeSleep = std::chrono::milliseconds(2);

void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

void WaitWhileEqual(const std::atomic<std::uint32_t>& value, std::uint32_t old)
{
    for (int spin = 0; spin < SpinsBeforeYield; ++spin) {
        if (value.load(std::memory_order_acquire) != old) {
            return;
        }
        Pause();
    }
    const auto yieldEnd = std::chrono::steady_clock::now() + YieldsBeforeSleep;
    while (std::chrono::steady_clock::now() < yieldEnd) {
        if (value.load(std::memory_order_acquire) != old) {
            return;
        }
        std::this_thread::yield();
    }
    while (value.load(std::memory_order_acquire) == old) {
        value.wait(old, std::memory_order_acquire);
    }
}

void SpinBarrier::Reset(int participants)
{
    participants_ = participants;
    arrived_.store(0, std::memory_order_relaxed);
}

WorkerPool::~WorkerPool()
{
    stopping_ = true;
    jobSerial_.fetch_add(1, std::memory_order_release);
    jobSerial_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void WorkerPool::Start(int participants)
{
    const std::uint32_t serial = jobSerial_.load(std::memory_order_relaxed);
    while (static_cast<int>(threads_.size()) + 1 < participants) {
        const int participant = static_cast<int>(threads_.size()) + 1;
        threads_.emplace_back([this, participant, serial] { Serve(participant, serial); });
    }
}

void WorkerPool::RunErased(int participants, void* context, Invoke invoke)
{
    if (participants <= 1) {
        invoke(context, 0, 1);
        return;
    }
    Start(participants);
    participants_ = participants;
    context_ = context;
    invoke_ = invoke;
    // Every thread reports back, those the job leaves out too, so that none still reads this
    // job's settings when the next one writes them.
    unfinished_.store(static_cast<int>(threads_.size()), std::memory_order_relaxed);
    const std::uint32_t finished = finishedSerial_.load(std::memory_order_relaxed);
    jobSerial_.fetch_add(1, std::memory_order_release);
    jobSerial_.notify_all();

    invoke(context, 0, participants);
    WaitWhileEqual(finishedSerial_, finished);
}

void WorkerPool::Serve(int participant, std::uint32_t seen)
{
    for (;;) {
        WaitWhileEqual(jobSerial_, seen);
        seen = jobSerial_.load(std::memory_order_acquire);
        if (stopping_) {
            return;
        }
        if (participant < participants_) {
            invoke_(context_, participant, participants_);
        }
        if (unfinished_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            finishedSerial_.fetch_add(1, std::memory_order_release);
            finishedSerial_.notify_all();
        }
    }
}

} // namespace obst
