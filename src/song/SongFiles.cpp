#include "SongFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "Leftovers.h"

namespace fs = std::filesystem;

namespace {

std::string Quoted(const fs::path& file)
{
    return "\"" + file.string() + "\"";
}

std::string ErrnoText(int error)
{
    return std::generic_category().message(error);
}

// Closes the descriptor when the scope ends, whatever way it ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : mFd(fd) {}
    ~FileDescriptor()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return mFd; }
    // Closes now and reports the error, which for some file systems is the
    // first sign that the data did not reach the disk.
    int Close()
    {
        const int fd = mFd;
        mFd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int mFd;
};

// Why the open file cannot be read as a song file, or nothing when it can: only
// regular files are read, since a FIFO would wait for a writer forever and a
// device such as /dev/zero never ends.
std::optional<std::string> NotARegularFile(const struct stat& info)
{
    if (S_ISREG(info.st_mode))
        return std::nullopt;
    if (S_ISDIR(info.st_mode))
        return ErrnoText(EISDIR);
    if (S_ISFIFO(info.st_mode))
        return "Not a regular file (it is a FIFO)";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return "Not a regular file (it is a device)";
    if (S_ISSOCK(info.st_mode))
        return "Not a regular file (it is a socket)";
    return "Not a regular file";
}

// 0 on success, else the errno of the failing read.
int ReadAll(int fd, off_t size, std::string& out)
{
    out.clear();
    if (size > 0)
        out.reserve(static_cast<size_t>(size) + 1);
    char buffer[65536];
    for (;;) {
        // Read straight into the string's spare room when there is enough of it.
        const size_t room = out.capacity() - out.size();
        if (room >= sizeof buffer) {
            const size_t old = out.size();
            out.resize(out.capacity());
            const ssize_t got = ::read(fd, out.data() + old, room);
            if (got < 0) {
                out.resize(old);
                if (errno == EINTR)
                    continue;
                return errno;
            }
            out.resize(old + static_cast<size_t>(got));
            if (got == 0)
                return 0;
            continue;
        }
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        out.append(buffer, static_cast<size_t>(got));
    }
}

void SkipByteOrderMark(std::string& text)
{
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
}

// Why the text is not UTF-8, or nothing when it may be. Text in UTF-16 or
// UTF-32 would read as junk and the next save would replace the song with it;
// converting it instead would change what the game reads, so it is refused.
std::optional<std::string> NotUtf8(std::string_view text)
{
    const auto startsWith = [text](std::string_view mark) { return text.substr(0, mark.size()) == mark; };
    const char* encoding = nullptr;
    // UTF-32LE's mark begins with UTF-16LE's, so it is looked for first.
    if (startsWith(std::string_view("\xFF\xFE\0\0", 4)))
        encoding = "UTF-32LE";
    else if (startsWith(std::string_view("\0\0\xFE\xFF", 4)))
        encoding = "UTF-32BE";
    else if (startsWith("\xFF\xFE"))
        encoding = "UTF-16LE";
    else if (startsWith("\xFE\xFF"))
        encoding = "UTF-16BE";
    if (encoding)
        return std::string("The text is in ") + encoding + "; please save it as UTF-8";
    if (text.find('\0') != std::string_view::npos)
        return "The text holds NUL bytes, as UTF-16 or UTF-32 text does; please save it as UTF-8";
    return std::nullopt;
}

// 0 on success, else the errno of the failing write.
int WriteAll(int fd, std::string_view content)
{
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, data, left);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += done;
        left -= static_cast<size_t>(done);
    }
    return 0;
}

// Writes through a symbolic link to the file it points at, so that the link
// survives the rename that replaces the file.
fs::path ResolveLinks(const fs::path& file)
{
    fs::path target = file;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec)))
            return target;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec)
            return target;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

fs::path FolderOf(const fs::path& file)
{
    const fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

void SyncFolder(const fs::path& folder)
{
    // Makes the rename itself durable; a folder that cannot be opened this way
    // (some file systems) changes nothing about the written data.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::atomic<unsigned> temporaryCounter{0};

// A save's temporary file is ".korvane-save-<hash>-<pid>-<n>.tmp": short
// whatever the length of the file's own name, and recognisable, with the hash
// of the name of the file it will replace, so that the leftovers of a save
// that was killed midway can be told apart from everything else.
const std::string kTemporaryPrefix = ".korvane-save-";
const std::string kTemporarySuffix = ".tmp";

constexpr uint64_t kFnvStart = 0xcbf29ce484222325ULL;

// FNV-1a, continued over the bytes.
uint64_t Fnv1a(uint64_t hash, std::string_view bytes)
{
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string NameHash(const fs::path& file)
{
    const uint64_t hash = Fnv1a(kFnvStart, file.filename().string());
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

bool AllDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// "<prefix><hash>-<digits>-<digits><suffix>" for this hash, nothing else.
bool IsTemporaryNameFor(const std::string& name, const std::string& hash)
{
    const std::string head = kTemporaryPrefix + hash + "-";
    if (name.size() <= head.size() + kTemporarySuffix.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - kTemporarySuffix.size(), kTemporarySuffix.size(), kTemporarySuffix) != 0)
        return false;
    const std::string_view middle =
        std::string_view(name).substr(head.size(), name.size() - head.size() - kTemporarySuffix.size());
    const size_t dash = middle.find('-');
    return dash != std::string_view::npos && AllDigits(middle.substr(0, dash)) && AllDigits(middle.substr(dash + 1));
}

// Removes the temporary files that earlier saves of the file left behind.
// Every writer holds its temporary file claimed until it is renamed, so one
// that nobody holds belongs to no running save.
void RemoveLeftovers(const fs::path& folder, const fs::path& file)
{
    const std::string hash = NameHash(file);
    RemoveUnclaimedFiles(folder, [&hash](const std::string& name) { return IsTemporaryNameFor(name, hash); });
}

}  // namespace

SongFileError::SongFileError(const std::string& action, const fs::path& file, const std::string& reason)
    : std::runtime_error(action + " " + Quoted(file) + ": " + reason), mFile(file)
{
}

FileFingerprint FingerprintOf(std::string_view content)
{
    return FileFingerprint{true, content.size(), Fnv1a(kFnvStart, content)};
}

bool ChangedOnDisk(const fs::path& file, const FileFingerprint& known)
{
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0)
        return false;  // gone, or not to be read
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || NotARegularFile(info))
        return false;
    if (!known.exists || static_cast<uint64_t>(info.st_size) != known.size)
        return true;
    uint64_t hash = kFnvStart;
    uint64_t size = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        hash = Fnv1a(hash, std::string_view(buffer, static_cast<size_t>(got)));
        size += static_cast<uint64_t>(got);
    }
    return FileFingerprint{true, size, hash} != known;
}

std::optional<std::string> ReadTextFileIfExists(const fs::path& file, FileFingerprint* seen)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer; what was opened
    // is checked on the descriptor itself, so nothing can swap it in between.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        const int error = errno;
        if (error == ENOENT)
            return std::nullopt;
        throw SongFileError("Cannot read", file, ErrnoText(error));
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        throw SongFileError("Cannot read", file, ErrnoText(errno));
    if (const std::optional<std::string> reason = NotARegularFile(info))
        throw SongFileError("Cannot read", file, *reason);
    std::string text;
    if (const int error = ReadAll(fd.Get(), info.st_size, text))
        throw SongFileError("Cannot read", file, ErrnoText(error));
    if (const std::optional<std::string> reason = NotUtf8(text))
        throw SongFileError("Cannot read", file, *reason);
    if (seen)
        *seen = FingerprintOf(text);
    SkipByteOrderMark(text);
    return text;
}

std::string ReadTextFile(const fs::path& file)
{
    std::optional<std::string> text = ReadTextFileIfExists(file);
    if (!text)
        throw SongFileError("Cannot read", file, ErrnoText(ENOENT));
    return std::move(*text);
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    ForEachLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

size_t CountLines(std::string_view text)
{
    if (text.empty())
        return 0;
    // Lines are counted by their endings; CR alone ends a line only where no LF follows.
    size_t endings = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    const char* const end = text.data() + text.size();
    for (const char* cr = text.data(); (cr = static_cast<const char*>(std::memchr(cr, '\r', end - cr))); ++cr)
        if (cr + 1 == end || cr[1] != '\n')
            ++endings;
    const char last = text.back();
    return endings + (last == '\n' || last == '\r' ? 0 : 1);
}

AtomicFileWriter::AtomicFileWriter(const fs::path& file) : mFile(file), mTarget(ResolveLinks(file))
{
    struct stat old {};
    const bool hadOld = ::stat(mTarget.c_str(), &old) == 0;
    if (hadOld && S_ISDIR(old.st_mode))
        throw SongFileError("Cannot write", mFile, ErrnoText(EISDIR));
    // The rename would replace a file that its owner made read-only; writing
    // in place would be refused, and so is this.
    if (hadOld && ::access(mTarget.c_str(), W_OK) != 0)
        throw SongFileError("Cannot write", mFile, ErrnoText(errno));

    // Leftovers of killed saves may be what fills the disk: they go before
    // this save needs room, not only once it has succeeded.
    RemoveLeftovers(FolderOf(mTarget), mTarget);

    // A hidden name in the same folder, so that the rename stays on one file system.
    const std::string hash = NameHash(mTarget);
    for (int attempt = 0; attempt < 100 && mFd < 0; ++attempt) {
        mTemporary = FolderOf(mTarget) / (kTemporaryPrefix + hash + "-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(temporaryCounter.fetch_add(1)) + kTemporarySuffix);
        mFd = ::open(mTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (mFd < 0 && errno != EEXIST)
            throw SongFileError("Cannot write", mFile, ErrnoText(errno));
        if (mFd < 0)
            continue;
        // Marks the file as in use until the rename; the lock lives as long as
        // either descriptor, so closing mFd before the rename keeps it.
        mLockFd = ::dup(mFd);
        // Another save may have taken the new file for a leftover between its
        // creation and the lock, and be removing it: then take a new name.
        if (!ClaimNewFile(mLockFd >= 0 ? mLockFd : mFd, mTemporary)) {
            ReleaseLock();
            ::close(mFd);
            mFd = -1;
        }
    }
    if (mFd < 0)
        throw SongFileError("Cannot write", mFile, ErrnoText(EEXIST));

    if (hadOld) {
        if (::fchmod(mFd, old.st_mode & 07777) != 0)
            Fail(errno);
        // Keeping the owner only works with the right to do so; without it the
        // file simply belongs to whoever saved it, as with any new file.
        if (::fchown(mFd, old.st_uid, old.st_gid) != 0) {
        }
    }
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (mFd >= 0) {
        ::close(mFd);
        ::unlink(mTemporary.c_str());
    }
    ReleaseLock();
}

void AtomicFileWriter::ReleaseLock()
{
    if (mLockFd >= 0) {
        ::close(mLockFd);
        mLockFd = -1;
    }
}

void AtomicFileWriter::Fail(int error)
{
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
    ::unlink(mTemporary.c_str());
    ReleaseLock();
    throw SongFileError("Cannot write", mFile, ErrnoText(error));
}

void AtomicFileWriter::Write(std::string_view piece)
{
    if (mFd < 0)
        throw SongFileError("Cannot write", mFile, "The file is already complete");
    if (const int error = WriteAll(mFd, piece))
        Fail(error);
}

void AtomicFileWriter::Commit()
{
    if (mFd < 0)
        throw SongFileError("Cannot write", mFile, "The file is already complete");
    if (::fsync(mFd) != 0)
        Fail(errno);
    const int fd = mFd;
    mFd = -1;
    if (::close(fd) != 0)
        Fail(errno);
    if (::rename(mTemporary.c_str(), mTarget.c_str()) != 0)
        Fail(errno);
    ReleaseLock();
    SyncFolder(FolderOf(mTarget));
    RemoveLeftovers(FolderOf(mTarget), mTarget);
}

void WriteFileAtomically(const fs::path& file, const std::string& content)
{
    AtomicFileWriter writer(file);
    writer.Write(content);
    writer.Commit();
}

void WriteNewFile(const fs::path& file, const std::string& content)
{
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.Get() < 0)
        throw SongFileError("Cannot create", file, ErrnoText(errno));
    int error = WriteAll(fd.Get(), content);
    if (error == 0 && ::fsync(fd.Get()) != 0)
        error = errno;
    if (error == 0)
        error = fd.Close();
    else
        fd.Close();
    if (error != 0) {
        ::unlink(file.c_str());
        throw SongFileError("Cannot write", file, ErrnoText(error));
    }
    SyncFolder(FolderOf(file));
}
