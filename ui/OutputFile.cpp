#include "OutputFile.h"

#include "CommandLine.h"
#include "Errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace obst {

namespace {

EError Unwritable(const std::string& path, const std::string& reason)
{
    return EError(path + ": could not be written: " + reason);
}

EError Unwritable(const std::string& path, int error)
{
    return Unwritable(path, std::strerror(error));
}

// The file path names through any symbolic links, the last of which may name a file still to be
// made, as a shell's redirection takes it.
std::string ResolvedPath(const std::string& path)
{
    // As many links as the kernel follows in one path.
    constexpr int MostLinks = 40;
    std::filesystem::path target = path;
    std::error_code error;
    for (int link = 0; std::filesystem::is_symlink(target, error); ++link) {
        if (link == MostLinks) {
            throw Unwritable(path, ELOOP);
        }
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) {
            throw Unwritable(path, error.value());
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target.string();
}

// Writes bytes whole to file, or returns the error that stopped it.
int WriteWhole(int file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A regular file that takes nothing is full.
            return written < 0 ? errno : ENOSPC;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// The file path names through its links, once checked that it could be written: its own folder
// counts, not the link's.
std::string CheckedTarget(const std::string& path)
{
    const std::string target = ResolvedPath(path);
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) {
        throw Unwritable(path, errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        throw Unwritable(path, ENOTDIR);
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        throw Unwritable(path, errno);
    }
    // The new file would take the place of a device or a FIFO, as root even of /dev/null.
    if (stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        throw S_ISDIR(status.st_mode) ? Unwritable(path, EISDIR) : Unwritable(path, "Not a regular file");
    }
    // A file made read-only stays as it is, though the folder would let it be replaced.
    if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0) {
        throw Unwritable(path, errno);
    }
    return target;
}

} // namespace

void CheckOutputFolder(const std::string& path)
{
    CheckedTarget(path);
}

void ReplaceFile(const std::string& path, std::string_view bytes)
{
    // Stopped while it writes, the program would leave the new file beside the target: it ends
    // by the signal once the file has its name or is gone.
    const TStopSignals stopSignals;
    const std::string target = CheckedTarget(path);
    // A name of its own beside the target, created with the permissions the umask leaves.
    std::string temporary;
    int file = -1;
    const std::size_t slash = target.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    for (unsigned attempt = 0; file < 0; ++attempt) {
        const std::string suffix = ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        // The target's name cut where it leaves no room for the suffix within the longest name.
        temporary = target.substr(0, std::min(target.size(), nameStart + NAME_MAX - suffix.size())) + suffix;
        file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file < 0 && errno != EEXIST) {
            throw Unwritable(path, errno);
        }
    }
    struct stat existing {};
    int error = WriteWhole(file, bytes);
    if (error == 0 && stat(target.c_str(), &existing) == 0 && fchmod(file, existing.st_mode & 07777) != 0) {
        error = errno;
    }
    if (error == 0 && fsync(file) != 0) {
        error = errno;
    }
    if (close(file) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        unlink(temporary.c_str());
        throw Unwritable(path, error);
    }
}

} // namespace obst
