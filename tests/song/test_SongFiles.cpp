#include "SongFiles.h"

#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "TempFolder.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <poll.h>
#include <sched.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SongFilesTest : public TempFolderTest {
protected:
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A save of the file killed midway, after `bytes` bytes, in a process of
    // its own; returns the name of the temporary file it left.
    std::string KilledSave(const fs::path& file, size_t bytes = 10)
    {
        const auto before = Names();
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                AtomicFileWriter writer(file);
                writer.Write(std::string(bytes, 'x'));
                ::raise(SIGKILL);
            } catch (...) {
            }
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        std::vector<std::string> left;
        for (const std::string& name : Names())
            if (std::find(before.begin(), before.end(), name) == before.end())
                left.push_back(name);
        return left.size() == 1 ? left[0] : std::string("(no single leftover)");
    }
};

std::string MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const SongFileError& error) {
        return error.what();
    }
    return "(no error)";
}

// Runs the action as if the disk filled up after `bytes` bytes of any file.
std::string MessageWithFileSizeLimit(rlim_t bytes, const std::function<void()>& action)
{
    const FileSizeLimit limit(bytes);
    if (!limit.Active())
        return "(setrlimit failed)";
    return MessageOf(action);
}

// What inChild returns, computed in a child process that is killed when it
// has not finished within the time given, so that a read that blocks cannot
// hang the tests, and so that what the child changes about itself (its user,
// say) ends with it.
std::string FromChildWithin(int seconds, const std::function<std::string()>& inChild)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "(pipe failed)";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string message;
        try {
            message = inChild();
        } catch (const std::exception& error) {
            message = std::string("(other error) ") + error.what();
        }
        const ssize_t written = ::write(channel[1], message.data(), message.size());
        ::_exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string message;
    bool finished = false;
    for (;;) {
        pollfd wait{channel[0], POLLIN, 0};
        if (::poll(&wait, 1, seconds * 1000) <= 0)
            break;
        char buffer[512];
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got <= 0) {
            finished = true;
            break;
        }
        message.append(buffer, static_cast<size_t>(got));
    }
    ::close(channel[0]);
    if (!finished)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return finished ? message : "(timed out)";
}

// The message of the action run without special rights: as root, where file
// permissions stop nothing, in a child process that became user "nobody".
std::string MessageAsUnprivilegedUser(const std::function<void()>& action)
{
    if (::geteuid() != 0)
        return MessageOf(action);
    return FromChildWithin(60, [&] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return std::string("(could not drop rights)");
        return MessageOf(action);
    });
}

// What inChild returns, run in a child process that sees a file system of
// `size` (such as "64k") of its own on the folder, so that a disk can really
// fill up; "(no file system of its own)" when the child may not mount one.
std::string OnSmallFileSystem(const fs::path& folder, const char* size, const std::function<std::string()>& inChild)
{
    return FromChildWithin(60, [&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0)
            return std::string("(no file system of its own)");
        return inChild();
    });
}

// The message of the action, or "(timed out)" when it takes longer than that.
std::string MessageWithin(int seconds, const std::function<void()>& action)
{
    return FromChildWithin(seconds, [&] { return MessageOf(action); });
}

}  // namespace

TEST(SplitLines, EveryLineEndingEndsALineAndCountingAgrees)
{
    const struct { std::string text; std::vector<std::string> lines; } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\r", {"a"}},
        {"a\n\r\n", {"a", ""}},
        {"a\r\rb", {"a", "", "b"}},
        {"\r\r\n\n\r", {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitLines(c.text), c.lines) << testing::PrintToString(c.text);
        EXPECT_EQ(CountLines(c.text), c.lines.size()) << testing::PrintToString(c.text);
    }
}

TEST_F(SongFilesTest, ReadingSkipsTheByteOrderMarkOnly)
{
    Put(dir / "a.txt", "\xEF\xBB\xBF" "bpm: 1\n\xEF\xBB\xBF");
    EXPECT_EQ(ReadTextFile(dir / "a.txt"), "bpm: 1\n\xEF\xBB\xBF");
    Put(dir / "b.txt", "");
    EXPECT_EQ(ReadTextFile(dir / "b.txt"), "");
}

TEST_F(SongFilesTest, TextThatIsNotUtf8IsRefusedNotRead)
{
    using namespace std::string_literals;
    const std::string utf16le = "\xFF\xFE" "1\0,\0" "1\0"s;
    const struct { const char* name; std::string bytes; std::string reason; } cases[] = {
        {"UTF-16LE", utf16le, "The text is in UTF-16LE; please save it as UTF-8"},
        {"UTF-16BE", "\xFE\xFF\0" "1\0,"s, "The text is in UTF-16BE; please save it as UTF-8"},
        {"UTF-32LE", "\xFF\xFE\0\0" "1\0\0\0"s, "The text is in UTF-32LE; please save it as UTF-8"},
        {"UTF-32BE", "\0\0\xFE\xFF\0\0\0" "1"s, "The text is in UTF-32BE; please save it as UTF-8"},
        {"mark alone", "\xFF\xFE", "The text is in UTF-16LE; please save it as UTF-8"},
        {"UTF-16 without a mark", "1\0,\0" "1\0"s,
         "The text holds NUL bytes, as UTF-16 or UTF-32 text does; please save it as UTF-8"},
        {"one NUL after a UTF-8 mark", "\xEF\xBB\xBF" "bpm: 1\n\0"s,
         "The text holds NUL bytes, as UTF-16 or UTF-32 text does; please save it as UTF-8"},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / "song-beatdata.csv";
        Put(file, c.bytes);
        EXPECT_EQ(MessageOf([&] { ReadTextFileIfExists(file); }), "Cannot read \"" + file.string() + "\": " + c.reason)
            << c.name;
        EXPECT_EQ(Get(file), c.bytes) << c.name;
    }
    // Bytes that only look like a mark further on are ordinary text.
    Put(dir / "a.txt", "bpm: 1 \xFF\xFE");
    EXPECT_EQ(ReadTextFile(dir / "a.txt"), "bpm: 1 \xFF\xFE");
}

TEST_F(SongFilesTest, OnlyRegularFilesAreReadAndNothingBlocks)
{
    const fs::path fifo = dir / "fifo-beatdata.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(MessageWithin(10, [&] { ReadTextFileIfExists(fifo); }),
              "Cannot read \"" + fifo.string() + "\": Not a regular file (it is a FIFO)");

    const fs::path zero = dir / "zero-meta.txt";
    fs::create_symlink("/dev/zero", zero);
    EXPECT_EQ(MessageWithin(10, [&] { ReadTextFileIfExists(zero); }),
              "Cannot read \"" + zero.string() + "\": Not a regular file (it is a device)");

    // A link to a regular file is read as that file.
    Put(dir / "real.txt", "bpm: 1\n");
    fs::create_symlink("real.txt", dir / "link.txt");
    EXPECT_EQ(ReadTextFile(dir / "link.txt"), "bpm: 1\n");
}

TEST_F(SongFilesTest, AFileThatCannotBeReadNamesTheFileAndTheReason)
{
    const fs::path missing = dir / "missing.csv";
    EXPECT_EQ(MessageOf([&] { ReadTextFile(missing); }),
              "Cannot read \"" + missing.string() + "\": No such file or directory");
    EXPECT_FALSE(ReadTextFileIfExists(missing).has_value());

    // A folder where the file should be exists but cannot be read as text.
    const fs::path folder = dir / "song-beatdata.csv";
    fs::create_directory(folder);
    EXPECT_EQ(MessageOf([&] { ReadTextFileIfExists(folder); }),
              "Cannot read \"" + folder.string() + "\": Is a directory");

    try {
        ReadTextFile(folder);
        FAIL();
    } catch (const SongFileError& error) {
        EXPECT_EQ(error.File(), folder);
    }
}

TEST_F(SongFilesTest, AFileWithoutReadPermissionIsAnError)
{
    const fs::path file = dir / "locked.txt";
    Put(file, "bpm: 1\n");
    fs::permissions(file, fs::perms::none);
    EXPECT_EQ(MessageAsUnprivilegedUser([&] { ReadTextFileIfExists(file); }),
              "Cannot read \"" + file.string() + "\": Permission denied");
}

TEST_F(SongFilesTest, AtomicWriteCreatesAndReplacesWithoutLeftovers)
{
    const fs::path file = dir / "song-beatdata.csv";
    WriteFileAtomically(file, "first\n");
    EXPECT_EQ(Get(file), "first\n");
    WriteFileAtomically(file, "second, longer\n");
    EXPECT_EQ(Get(file), "second, longer\n");
    WriteFileAtomically(file, "");
    EXPECT_EQ(Get(file), "");
    EXPECT_EQ(Names(), std::vector<std::string>{"song-beatdata.csv"});
}

TEST_F(SongFilesTest, AtomicWriteKeepsPermissionsAndSymbolicLinks)
{
    const fs::path file = dir / "song-beatdata.csv";
    Put(file, "old\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteFileAtomically(file, "new\n");
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const fs::path link = dir / "link.csv";
    fs::create_symlink(file.filename(), link);
    WriteFileAtomically(link, "through the link\n");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Get(file), "through the link\n");
}

TEST_F(SongFilesTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    const fs::path file = dir / "song-beatdata.csv";
    Put(file, "the author's beats\n");

    const std::string message =
        MessageWithFileSizeLimit(8, [&] { WriteFileAtomically(file, std::string(100, 'x')); });
    EXPECT_EQ(message, "Cannot write \"" + file.string() + "\": File too large");
    EXPECT_EQ(Get(file), "the author's beats\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"song-beatdata.csv"});
}

TEST_F(SongFilesTest, WritesThatCannotStartNameTheFile)
{
    // A folder in the file's place, a missing folder.
    const fs::path folder = dir / "taken.csv";
    fs::create_directories(folder / "inside");
    EXPECT_EQ(MessageOf([&] { WriteFileAtomically(folder, "x"); }),
              "Cannot write \"" + folder.string() + "\": Is a directory");
    EXPECT_TRUE(fs::is_directory(folder / "inside"));

    const fs::path nowhere = dir / "no-such-folder" / "a.csv";
    EXPECT_EQ(MessageOf([&] { WriteFileAtomically(nowhere, "x"); }),
              "Cannot write \"" + nowhere.string() + "\": No such file or directory");
    EXPECT_EQ(Names(), std::vector<std::string>{"taken.csv"});
}

TEST_F(SongFilesTest, AtomicWriteIntoAReadOnlyFolderFailsCleanly)
{
    const fs::path file = dir / "song-beatdata.csv";
    Put(file, "old\n");
    // The file may be written by anyone; its folder may not.
    fs::permissions(file, fs::perms::all);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    EXPECT_EQ(MessageAsUnprivilegedUser([&] { WriteFileAtomically(file, "new\n"); }),
              "Cannot write \"" + file.string() + "\": Permission denied");
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(Get(file), "old\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"song-beatdata.csv"});
}

TEST_F(SongFilesTest, WriteNewFileNeverReplacesAnything)
{
    const fs::path file = dir / "song-meta.txt";
    WriteNewFile(file, "bpm: 140\n");
    EXPECT_EQ(Get(file), "bpm: 140\n");
    EXPECT_EQ(MessageOf([&] { WriteNewFile(file, "other"); }),
              "Cannot create \"" + file.string() + "\": File exists");
    EXPECT_EQ(Get(file), "bpm: 140\n");
}

TEST_F(SongFilesTest, AHalfWrittenNewFileIsRemoved)
{
    const fs::path file = dir / "song-meta.txt";
    EXPECT_EQ(MessageWithFileSizeLimit(8, [&] { WriteNewFile(file, std::string(100, 'x')); }),
              "Cannot write \"" + file.string() + "\": File too large");
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(SongFilesTest, AtomicWriteLeavesAReadOnlyFileAlone)
{
    const fs::path file = dir / "song-beatdata.csv";
    Put(file, "protected\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir, fs::perms::all);  // the folder itself would allow the rename
    EXPECT_EQ(MessageAsUnprivilegedUser([&] { WriteFileAtomically(file, "new\n"); }),
              "Cannot write \"" + file.string() + "\": Permission denied");
    EXPECT_EQ(Get(file), "protected\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"song-beatdata.csv"});
}

TEST_F(SongFilesTest, AWriterGivenUpOnLeavesTheOldFile)
{
    const fs::path file = dir / "song-beatdata.csv";
    Put(file, "old\n");
    {
        AtomicFileWriter writer(file);
        writer.Write("half of the new ");
    }  // an error on the way: no Commit
    EXPECT_EQ(Get(file), "old\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"song-beatdata.csv"});

    AtomicFileWriter writer(file);
    writer.Write("new ");
    writer.Write("text\n");
    EXPECT_EQ(Get(file), "old\n");
    writer.Commit();
    EXPECT_EQ(Get(file), "new text\n");
    EXPECT_THROW(writer.Write("more"), SongFileError);
    EXPECT_EQ(Names(), std::vector<std::string>{"song-beatdata.csv"});
}

TEST_F(SongFilesTest, FilesWithNamesUpToTheLongestAllowedCanBeSaved)
{
    for (const size_t length : {100u, 240u, 244u, 250u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".csv";
        const fs::path file = dir / name;
        WriteFileAtomically(file, "first\n");
        WriteFileAtomically(file, "second\n");
        EXPECT_EQ(Get(file), "second\n") << length;
        EXPECT_EQ(Names(), std::vector<std::string>{name}) << length;
        fs::remove(file);
    }
}

TEST_F(SongFilesTest, ASaveRemovesOnlyTheLeftoversOfKilledSavesOfTheSameFile)
{
    const fs::path file = dir / "song-beatdata.csv";
    const fs::path other = dir / "other-beatdata.csv";
    Put(file, "old\n");
    Put(other, "other\n");
    const std::string leftover1 = KilledSave(file);
    const std::string leftover2 = KilledSave(file);
    const std::string otherLeftover = KilledSave(other);
    ASSERT_NE(leftover1, "(no single leftover)");
    ASSERT_NE(leftover2, "(no single leftover)");
    ASSERT_NE(otherLeftover, "(no single leftover)");
    EXPECT_EQ(Get(file), "old\n");

    // The author's own files that merely look alike stay, and so does the
    // temporary file of a save still under way.
    const std::vector<std::string> lookAlikes = {leftover1 + ".bak", "copy of " + leftover1, leftover1 + "~",
                                                 ".song-beatdata.csv.123-0.tmp"};
    for (const std::string& name : lookAlikes)
        Put(dir / name, "the author's\n");
    AtomicFileWriter running(file);
    running.Write("a save under way\n");
    const auto withRunning = Names();

    WriteFileAtomically(file, "new\n");
    std::vector<std::string> expected;
    for (const std::string& name : withRunning)
        if (name != leftover1 && name != leftover2)
            expected.push_back(name);
    EXPECT_EQ(Names(), expected);
    for (const std::string& name : lookAlikes)
        EXPECT_EQ(Get(dir / name), "the author's\n") << name;
    EXPECT_EQ(Get(file), "new\n");

    running.Commit();
    EXPECT_EQ(Get(file), "a save under way\n");
    EXPECT_EQ(Get(other), "other\n");

    // A folder under a leftover's name is not a leftover.
    fs::create_directory(dir / leftover1);
    WriteFileAtomically(file, "again\n");
    EXPECT_TRUE(fs::is_directory(dir / leftover1));
    EXPECT_TRUE(fs::exists(dir / otherLeftover));
}

// On a disk filled by the leftovers of killed saves, every save would fail if
// they went only after a save that succeeded.
TEST_F(SongFilesTest, LeftoversGoBeforeASaveWritesSoThatAFullDiskRecovers)
{
    const fs::path file = dir / "song-beatdata.csv";
    const fs::path other = dir / "other-beatdata.csv";
    Put(file, "old\n");
    const std::string leftover = KilledSave(file);
    const std::string otherLeftover = KilledSave(other);
    AtomicFileWriter running(file);
    running.Write("a save under way\n");
    // A save that fails (here for a file size limit) has still cleared the
    // leftovers that no save holds, and only those.
    const auto withRunning = Names();
    EXPECT_EQ(MessageWithFileSizeLimit(4, [&] { WriteFileAtomically(file, "new song\n"); }),
              "Cannot write \"" + file.string() + "\": File too large");
    std::vector<std::string> expected;
    for (const std::string& name : withRunning)
        if (name != leftover)
            expected.push_back(name);
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(Get(file), "old\n");
    running.Commit();
    EXPECT_EQ(Get(dir / otherLeftover), "xxxxxxxxxx");

    // A disk that is really full, all of it held by a killed save.
    const std::string result = OnSmallFileSystem(dir, "64k", [&] {
        Put(file, "old\n");
        struct statvfs disk {};
        if (::statvfs(dir.c_str(), &disk) != 0)
            return std::string("(statvfs failed)");
        const std::string full = KilledSave(file, disk.f_bavail * disk.f_frsize);
        if (full == "(no single leftover)" || ::statvfs(dir.c_str(), &disk) != 0 || disk.f_bavail != 0)
            return std::string("(the disk did not fill up)");
        const std::string message = MessageOf([&] { WriteFileAtomically(file, "new song\n"); });
        return message + "; " + Get(file) + "; " + std::to_string(Names().size()) + " files";
    });
    if (result == "(no file system of its own)")
        GTEST_SKIP() << "cannot mount a small file system here";
    EXPECT_EQ(result, "(no error); new song\n; 1 files");
}

// Another window or program may write the file between this program's read
// or write and its next save; its fingerprint tells.
TEST_F(SongFilesTest, AChangeOnDiskIsToldFromWhatWasReadOrWritten)
{
    const fs::path file = dir / "song-beatdata.csv";
    FileFingerprint seen;
    EXPECT_FALSE(ReadTextFileIfExists(file, &seen).has_value());
    EXPECT_FALSE(seen.exists);
    EXPECT_FALSE(ChangedOnDisk(file, seen));  // still none
    Put(file, "made by another\n");
    EXPECT_TRUE(ChangedOnDisk(file, seen));

    // Read with a byte-order mark: the bytes on disk are what counts.
    Put(file, "\xEF\xBB\xBFold,1\n");
    ASSERT_EQ(ReadTextFileIfExists(file, &seen), "old,1\n");
    EXPECT_EQ(seen, FingerprintOf("\xEF\xBB\xBFold,1\n"));
    const struct { const char* content; bool changed; } cases[] = {
        {"\xEF\xBB\xBFold,1\n", false},  // written again as it was
        {"\xEF\xBB\xBFold,2\n", true},   // same size, other bytes
        {"old,1\n", true},
        {"", true},
    };
    for (const auto& c : cases) {
        Put(file, c.content);
        EXPECT_EQ(ChangedOnDisk(file, seen), c.changed) << c.content;
    }
    // Gone: a save overwrites nothing. A folder in its place cannot be told
    // apart; the save itself then fails and says why.
    fs::remove(file);
    EXPECT_FALSE(ChangedOnDisk(file, seen));
    fs::create_directory(file);
    EXPECT_FALSE(ChangedOnDisk(file, seen));
    fs::remove(file);

    // What a save wrote is what the next save compares with.
    WriteFileAtomically(file, "saved\n");
    EXPECT_FALSE(ChangedOnDisk(file, FingerprintOf("saved\n")));
    // A file larger than one piece of the comparison's reads.
    const std::string big(200000, 'x');
    Put(file, big);
    EXPECT_FALSE(ChangedOnDisk(file, FingerprintOf(big)));
    EXPECT_TRUE(ChangedOnDisk(file, FingerprintOf(big.substr(1) + "y")));
}
