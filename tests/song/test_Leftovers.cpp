#include "Leftovers.h"

#include <gtest/gtest.h>

#include "TempFolder.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const CopyTemplate = "korvane-XXXXXX.mp3";

bool IsCopy(const std::string& name)
{
    return MatchesNameTemplate(name, CopyTemplate);
}

// Another process that opens the file and claims it, as a running editor
// holds its copy, until it is killed.
class Holder {
public:
    explicit Holder(const fs::path& file)
    {
        int channel[2];
        if (::pipe(channel) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(channel[0]);
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            const char answer = fd >= 0 && ClaimNewFile(fd, file) ? '1' : '0';
            if (::write(channel[1], &answer, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(channel[1]);
        char answer = '0';
        claimed = pid > 0 && ::read(channel[0], &answer, 1) == 1 && answer == '1';
        ::close(channel[0]);
    }
    ~Holder() { Kill(); }
    // Ends the process the way a crash does: nothing of its own runs.
    void Kill()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }
    bool claimed = false;

private:
    pid_t pid = -1;
};

class LeftoversTest : public TempFolderTest {
protected:
    std::vector<std::string> Names(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

TEST(NameTemplate, OnlyTheNamesATemplateMakes)
{
    for (const char* name : {"korvane-Abcdef.mp3", "korvane-q1W2e3.mp3", "korvane-ZZZZZZ.mp3", "korvane-XXXXXX.mp3"})
        EXPECT_TRUE(IsCopy(name)) << name;
    for (const char* name : {"korvane-Abcdef.mp3.part", "korvane-Abcde.mp3", "korvane-Abcdefg.mp3",
                             "Korvane-Abcdef.mp3", "korvane-Abc-ef.mp3", "korvane-Abc.ef.mp3", "korvane-Abcdef.MP3",
                             "xkorvane-Abcdef.mp3", "korvane-Abcdef.wav", ".korvane-Abcdef.mp3", "korvane-Ab/def.mp3",
                             "korvane-Ab def.mp3", "", "korvane-.mp3"})
        EXPECT_FALSE(IsCopy(name)) << name;
    // The run of X nearest the end is the one replaced, however long.
    EXPECT_TRUE(MatchesNameTemplate("XXXXXX-abcdefgh.tmp", "XXXXXX-XXXXXXXX.tmp"));
    EXPECT_FALSE(MatchesNameTemplate("abcdef-abcdefgh.tmp", "XXXXXX-XXXXXXXX.tmp"));
    EXPECT_FALSE(MatchesNameTemplate("name.tmp", "name.tmp"));
}

// Only the copies that no running process holds go: not one that another
// process plays, not one that this process holds (another window), and
// nothing whose name is merely like a copy's.
TEST_F(LeftoversTest, OnlyCopiesThatNoProcessHoldsAreRemoved)
{
    const std::vector<std::string> stale = {"korvane-Abcdef.mp3", "korvane-q1W2e3.mp3"};
    const std::vector<std::string> lookAlikes = {"korvane-Abcdef.mp3.part", "korvane-Abcde.mp3", "Korvane-Abcdef.mp3",
                                                 "korvane-Abc-ef.mp3", "korvane-Abcdef.MP3", "xkorvane-Abcdef.mp3"};
    for (const std::string& name : stale)
        Put(dir / name, "left by a killed run");
    for (const std::string& name : lookAlikes)
        Put(dir / name, "not ours");
    Put(dir / "korvane-Played.mp3", "another editor plays it");
    Put(dir / "korvane-MyOwn1.mp3", "another window of this run plays it");
    Put(dir / "target.mp3", "the author's");
    fs::create_symlink(dir / "target.mp3", dir / "korvane-Linked.mp3");
    fs::create_directory(dir / "korvane-Folder.mp3");
    fs::create_directory(dir / "sub");
    Put(dir / "sub/korvane-Nested.mp3", "in a folder below");

    Holder otherEditor(dir / "korvane-Played.mp3");
    ASSERT_TRUE(otherEditor.claimed);
    const int ownFd = ::open((dir / "korvane-MyOwn1.mp3").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(ClaimNewFile(ownFd, dir / "korvane-MyOwn1.mp3"));

    std::vector<std::string> expected = Names(dir);
    for (const std::string& name : stale)
        expected.erase(std::find(expected.begin(), expected.end(), name));
    EXPECT_EQ(RemoveUnclaimedFiles(dir, IsCopy), stale.size());
    EXPECT_EQ(Names(dir), expected);
    EXPECT_EQ(Get(dir / "korvane-Played.mp3"), "another editor plays it");
    EXPECT_EQ(Get(dir / "target.mp3"), "the author's");
    EXPECT_EQ(Names(dir / "sub"), std::vector<std::string>{"korvane-Nested.mp3"});

    // Once its editor is killed, and once this run lets go, the copy is a leftover.
    otherEditor.Kill();
    EXPECT_EQ(RemoveUnclaimedFiles(dir, IsCopy), 1u);
    EXPECT_FALSE(fs::exists(dir / "korvane-Played.mp3"));
    EXPECT_TRUE(fs::exists(dir / "korvane-MyOwn1.mp3"));
    ::close(ownFd);
    EXPECT_EQ(RemoveUnclaimedFiles(dir, IsCopy), 1u);
    EXPECT_FALSE(fs::exists(dir / "korvane-MyOwn1.mp3"));
    for (const std::string& name : lookAlikes)
        EXPECT_EQ(Get(dir / name), "not ours") << name;
    EXPECT_TRUE(fs::is_symlink(dir / "korvane-Linked.mp3"));
    EXPECT_TRUE(fs::is_directory(dir / "korvane-Folder.mp3"));
}

TEST_F(LeftoversTest, AHugeFolderIsReadOnlyAsFarAsTheBound)
{
    for (int i = 0; i < 40; ++i)
        Put(dir / ("korvane-Stal" + std::string(1, char('A' + i % 26)) + std::string(1, char('a' + i / 26)) + ".mp3"),
            "x");
    ASSERT_EQ(Names(dir).size(), 40u);
    const size_t removed = RemoveUnclaimedFiles(dir, IsCopy, 10);
    EXPECT_EQ(removed, 10u);
    EXPECT_EQ(Names(dir).size(), 30u);
    EXPECT_EQ(RemoveUnclaimedFiles(dir, IsCopy), 30u);
    EXPECT_TRUE(Names(dir).empty());
    // A folder that cannot be read, or is missing, removes nothing.
    EXPECT_EQ(RemoveUnclaimedFiles(dir / "missing", IsCopy), 0u);
}

// A file is claimed only while it is still the one its name leads to and
// nobody else holds it; a claimed file is never taken for a leftover.
TEST_F(LeftoversTest, ClaimingANewFile)
{
    const fs::path file = dir / "korvane-Claim1.mp3";
    Put(file, "new copy");
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(ClaimNewFile(fd, file));
    EXPECT_EQ(RemoveUnclaimedFiles(dir, IsCopy), 0u);
    // A second claim of the same file, even in this process, fails.
    const int again = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE(ClaimNewFile(again, file));
    ::close(again);
    {
        Holder other(file);
        EXPECT_FALSE(other.claimed);
    }
    ::close(fd);

    // Taken for a leftover and removed before the claim: the name leads
    // nowhere, or to a file made since under the same name.
    const int gone = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::unlink(file.c_str()), 0);
    EXPECT_FALSE(ClaimNewFile(gone, file));
    Put(file, "another copy");
    EXPECT_FALSE(ClaimNewFile(gone, file));
    ::close(gone);

    // Held by another process that then dies: free to claim.
    Holder crashed(file);
    ASSERT_TRUE(crashed.claimed);
    crashed.Kill();
    const int later = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_TRUE(ClaimNewFile(later, file));
    ::close(later);
}
