#pragma once

#include <algorithm>

namespace obst {

// Whether spreading a size over threads pays at the moment. A size's threads wait for each other
// once a diagonal of blocks, so a core that another process takes from one of them stalls them
// all: with a busy loop on the other of two cores, sizes of 400 - 950 took 1.5 - 3.2 times as
// long on two threads as on one, and 0.6 - 0.85 times on the idle machine. So each shared size is
// compared, per candidate and by the clock, with the last size that ran on one thread: two shared
// sizes in a row slower than Margin times that send the next sizes to one thread, 32 at first and
// twice as many after each try that fails again, up to 128. Sizes are slower per candidate the
// smaller they are, so after SizesBetweenProbes shared sizes the next runs on one thread to keep
// the comparison near. Used only when the settings leave the threads to the engine.
class SharingGuard {
public:
    static constexpr int FewestSizesBetweenTries = 32;
    static constexpr int MostSizesBetweenTries = 128;
    static constexpr int SizesBetweenProbes = 64;
    // A shared size slower per candidate than this many times one thread's is slow.
    static constexpr double Margin = 1.25;

    // Whether the next size may spread over threads.
    bool Allows() const { return oneThreadSizesLeft_ == 0 && sizesSinceOneThread_ < SizesBetweenProbes; }

    // The time a size took by the clock, per candidate evaluated, on that many threads.
    void Record(int participants, double secondsPerCandidate)
    {
        if (participants == 1) {
            oneThreadSecondsPerCandidate_ = secondsPerCandidate;
            sizesSinceOneThread_ = 0;
            oneThreadSizesLeft_ = std::max(oneThreadSizesLeft_ - 1, 0);
            return;
        }
        ++sizesSinceOneThread_;
        // On the idle machine the first shared sizes, 400 - 500 keys, take up to 1.15 times one
        // thread's time: the comparison's sizes are apart, and each time is one sample. A lone
        // slow size (the threads' start, a moment's interruption) does not count.
        if (secondsPerCandidate <= Margin * oneThreadSecondsPerCandidate_) {
            slowInARow_ = 0;
            sizesBetweenTries_ = FewestSizesBetweenTries;
        } else if (++slowInARow_ == 2) {
            slowInARow_ = 0;
            oneThreadSizesLeft_ = sizesBetweenTries_;
            sizesBetweenTries_ = std::min(2 * sizesBetweenTries_, MostSizesBetweenTries);
        }
    }

private:
    int oneThreadSizesLeft_ = 0;
    int sizesBetweenTries_ = FewestSizesBetweenTries;
    // No size has run on one thread yet: the first one the guard is asked for will.
    int sizesSinceOneThread_ = SizesBetweenProbes;
    double oneThreadSecondsPerCandidate_ = 0;
    int slowInARow_ = 0;
};

} // namespace obst
