/*
 * Implements the lock-based claim and clean-up of temporary files. The creating process locks its
 * new file through flock and then confirms, by device and inode, that the name still leads to it.
 * The clean-up opens each candidate, takes the same non-blocking exclusive lock, and unlinks only
 * when the lock is got and the name still leads to the opened file. MatchesNameTemplate gives the
 * name test for files made from an XXXXXX template.
 */
#include "Leftovers.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// True when the name still leads to the open file.
bool NameIsFile(const fs::path& name, int fd)
{
    // lstat compares a symbolic link at the name as the link itself, so a link to the open file
    // does not count as its name.
    struct stat byName {}, byFd {};
    return ::lstat(name.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 && byName.st_dev == byFd.st_dev &&
           byName.st_ino == byFd.st_ino;
}

bool IsLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool ClaimNewFile(int fd, const fs::path& name)
{
    // Only a lock held elsewhere refuses the claim; any other failure, such as a file system
    // without locks, falls through to the name check.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return false;
    return NameIsFile(name, fd);
}

size_t RemoveUnclaimedFiles(const fs::path& folder, const std::function<bool(const std::string& name)>& isLeftover,
                            size_t maxEntries)
{
    size_t removed = 0;
    size_t read = 0;
    std::error_code ec;
    // Skipped entries count toward maxEntries too, and an error while reading the folder ends the
    // loop without one.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end && read < maxEntries; it.increment(ec), ++read) {
        const fs::path& path = it->path();
        if (!isLeftover(path.filename().string()))
            continue;
        // O_NOFOLLOW makes a symbolic link fail to open, so it is skipped, and O_NONBLOCK keeps a
        // FIFO from blocking the open.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        // Locked here, the file belongs to no running process; the name is
        // checked once more, so that only the file that was locked goes.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            NameIsFile(path, fd) && ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

bool MatchesNameTemplate(std::string_view name, std::string_view nameTemplate)
{
    const size_t last = nameTemplate.rfind("XXXXXX");
    // Equal sizes also make the name's run exactly as long as the template's.
    if (last == std::string_view::npos || name.size() != nameTemplate.size())
        return false;
    // rfind gives the run's last six X; stepping back takes in any X before them, so "aXXXXXXXb"
    // yields the run from 1 to 8.
    size_t runStart = last;
    while (runStart > 0 && nameTemplate[runStart - 1] == 'X')
        --runStart;
    const size_t runEnd = last + 6;
    if (name.substr(0, runStart) != nameTemplate.substr(0, runStart) ||
        name.substr(runEnd) != nameTemplate.substr(runEnd))
        return false;
    for (size_t i = runStart; i < runEnd; ++i)
        if (!IsLetterOrDigit(name[i]))
            return false;
    return true;
}
