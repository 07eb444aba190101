/*
 * Takes the number of processors the affinity mask allows and lowers it to the tightest cgroup v2
 * quota. The membership text gives the group's path, and cpu.max is read there and in each group
 * above, up to the root. A file that cannot be opened or parsed yields an empty optional and so
 * sets no limit.
 */
#include "UsableProcessors.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>

namespace obst {

namespace {

// The whole text must be one number above 0: from_chars stops at the first character that does not
// fit, so "100x" is refused, as is "max".
std::optional<std::int64_t> PositiveNumber(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> FileText(const std::string& path)
{
    std::ifstream file(path);
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

std::optional<int> ProcessorsOfCpuMax(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> quota = PositiveNumber(text.substr(0, space));
    const std::optional<std::int64_t> period = PositiveNumber(text.substr(space + 1));
    if (!quota || !period) {
        return std::nullopt;
    }
    // A quota of 50000 in a period of 100000 gives 0 + 1 = 1. Adding period - 1 before dividing
    // could overflow.
    const std::int64_t processors = *quota / *period + (*quota % *period != 0 ? 1 : 0);
    return static_cast<int>(std::min<std::int64_t>(processors, std::numeric_limits<int>::max()));
}

std::optional<int> ProcessorsOfCgroupQuota(const std::string& root, std::string_view membership)
{
    // The unified hierarchy's line: "0::/PATH".
    std::string group;
    const std::size_t line = membership.starts_with("0::") ? 0 : membership.find("\n0::");
    if (line != std::string_view::npos) {
        const std::size_t start = membership.find("::", line) + 2;
        // Without a closing newline the length is still past the end, and substr takes the rest.
        group = membership.substr(start, membership.find('\n', start) - start);
    }
    // The root group "/" becomes empty, which is what ends the loop below.
    while (group.ends_with('/')) {
        group.pop_back();
    }
    std::optional<int> fewest;
    // "/a/b" is tried as "/a/b", "/a" and then "", the root itself.
    for (;;) {
        if (const std::optional<std::string> text = FileText(root + group + "/cpu.max")) {
            if (const std::optional<int> processors = ProcessorsOfCpuMax(*text)) {
                fewest = std::min(fewest.value_or(*processors), *processors);
            }
        }
        if (group.empty()) {
            return fewest;
        }
        const std::size_t parent = group.rfind('/');
        group.erase(parent == std::string::npos ? 0 : parent);
    }
}

int UsableProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // The call fails if the kernel's mask is larger than cpu_set_t; hardware_concurrency may then
    // return 0, hence the minimum of 1 below.
    int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                         ? CPU_COUNT(&allowed)
                         : static_cast<int>(std::thread::hardware_concurrency());
    // A container sees its own group as the root.
    const std::optional<std::string> membership = FileText("/proc/self/cgroup");
    if (const std::optional<int> quota = ProcessorsOfCgroupQuota("/sys/fs/cgroup", membership.value_or(""))) {
        processors = std::min(processors, *quota);
    }
    return std::max(processors, 1);
}

} // namespace obst
