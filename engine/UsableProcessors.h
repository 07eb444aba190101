#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace obst {

// The processors this process may use: those its CPU affinity allows, fewer where a cgroup v2
// CPU quota on its group or one above allows less; at least 1.
int UsableProcessors();

// The processors a cgroup v2 cpu.max file's text allows, "QUOTA PERIOD" in microseconds,
// rounded up: "150000 100000" gives 2. Nothing for "max PERIOD", no quota, or text in another
// form.
std::optional<int> ProcessorsOfCpuMax(std::string_view text);

// The processors the cgroup v2 CPU quotas allow a process whose /proc/self/cgroup reads
// membership, the hierarchy mounted at root: the fewest that the cpu.max of its group or of a
// group above allows; nothing where none sets a quota.
std::optional<int> ProcessorsOfCgroupQuota(const std::string& root, std::string_view membership);

} // namespace obst
