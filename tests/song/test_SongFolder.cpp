/*
 * Tests the song-folder rules: which names count as audio files, how CheckSongFolder reports the
 * first problem it finds, how LocateSongFiles picks song files in any letter case, and how
 * PrepareSongFolder moves an audio file into a "<base>.song" folder and writes whichever of the
 * metafile and beat file is missing. Each fixture test builds a tree under dir with Make,
 * snapshots it with Tree, and compares the snapshot after the call. Most failure cases require the
 * tree to be unchanged: an audio file with no base name, an item in the way, a missing audio file,
 * and a file size limit. After a failure caused by the size limit, a second set-up must go
 * through.
 */
#include "SongFolder.h"

#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "TempFolder.h"

#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <unistd.h>

#include "BeatFile.h"
#include "SongFiles.h"

namespace fs = std::filesystem;

namespace {

// Expected content of a freshly written beat file: the header and one newline, with no beat rows.
const std::string HeaderOnly = std::string(BeatFileHeader) + "\n";

// Adds helpers that build a tree under the fixture's dir and read it back in the same notation.
class SongFolderTest : public TempFolderTest {
protected:
    // Creates the files (a name ending in "/" is a folder) under dir.
    void Make(const std::vector<std::string>& items)
    {
        for (const std::string& item : items) {
            // A trailing "/" marks a folder, so every item must be non-empty for back() to be
            // valid.
            if (item.back() == '/') {
                fs::create_directories(dir / item);
            } else {
                // Parent folders come first so that a nested item such as "a.song/S.mp3" needs
                // only one entry; folders that already exist are left as they are.
                fs::create_directories((dir / item).parent_path());
                // The text "content of <item>" lets later checks tell which file ended up where;
                // the temporary stream closes at the end of the statement, so the file is complete
                // before the next step.
                std::ofstream(dir / item) << "content of " << item;
            }
        }
    }
    // Every file and folder under dir, relative, sorted.
    std::vector<std::string> Tree()
    {
        std::vector<std::string> items;
        // The iterator does not descend into linked folders, but is_directory follows links, so a
        // linked folder such as "music/z.song" is listed with "/" and without its contents.
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            items.push_back(entry.path().lexically_relative(dir).string() + (entry.is_directory() ? "/" : ""));
        // Iteration order is unspecified, so the list is sorted to make snapshots comparable.
        std::sort(items.begin(), items.end());
        return items;
    }
};

}  // namespace

TEST(SongFolderNames, AudioFilesAndBaseNames)
{
    // Matching ignores letter case and only the last extension counts: "a.mp3.wav" keeps "a.mp3"
    // as its base, while ".ogg" or a trailing blank gives a name that is not audio and is returned
    // unchanged; ".mp3" alone is audio with an empty base.
    const struct { const char* name; bool audio; const char* base; } cases[] = {
        {"Song.mp3", true, "Song"},       {"Song.WAV", true, "Song"},     {"song.Mp3", true, "song"},
        {"a.wav.mp3", true, "a"},         {"a.mp3.wav", true, "a.mp3"},   {"Song.ogg", false, "Song.ogg"},
        {"mp3", false, "mp3"},            {".mp3", true, ""},             {"Song.mp3 ", false, "Song.mp3 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAudioFileName(c.name), c.audio) << c.name;
        EXPECT_EQ(BaseName(c.name), c.base) << c.name;
    }
}

TEST_F(SongFolderTest, CheckNamesTheFirstProblemOnly)
{
    // All cases share one dir, so each case uses its own folder. Only the first problem is
    // reported, for example "plain/S.mp3" names only the folder suffix. A ".meta" file or folder
    // beside the song's folder, in any letter case, stands in for the ".song" suffix; one inside
    // the folder does not.
    const struct { const char* name; std::vector<std::string> items; const char* audio; const char* reason; } cases[] = {
        {"complete .song folder", {"a.song/S.mp3", "a.song/S-beatdata.csv", "a.song/S-meta.txt"}, "a.song/S.mp3", ""},
        {"folder suffix in any case", {"b.SONG/S.wav", "b.SONG/S-beatdata.csv", "b.SONG/S-meta.txt"}, "b.SONG/S.wav", ""},
        {"everything missing", {"plain/S.mp3"}, "plain/S.mp3", "folder doesn't end in \".song\""},
        {"\".meta\" file beside the folder", {"c/S.mp3", "c.meta", "c/S-beatdata.csv", "c/S-meta.txt"}, "c/S.mp3", ""},
        {"\".meta\" folder beside the folder", {"d/S.mp3", "d.meta/", "d/S-beatdata.csv", "d/S-meta.txt"}, "d/S.mp3", ""},
        {"\".meta\" beside the folder in other letter case", {"Foo/S.mp3", "foo.META", "Foo/S-beatdata.csv", "Foo/S-meta.txt"},
         "Foo/S.mp3", ""},
        {"\".meta\" inside the folder does not count", {"e/S.mp3", "e/e.meta", "e/S-beatdata.csv", "e/S-meta.txt"},
         "e/S.mp3", "folder doesn't end in \".song\""},
        {"no beat file", {"f.song/S.mp3", "f.song/S-meta.txt"}, "f.song/S.mp3", "missing beatdata CSV file"},
        {"neither song file", {"g.song/S.mp3"}, "g.song/S.mp3", "missing beatdata CSV file"},
        {"no metafile", {"h.song/S.mp3", "h.song/S-beatdata.csv"}, "h.song/S.mp3", "missing metadata file"},
        {"song files in other letter case", {"i.song/My Song.mp3", "i.song/my song-BEATDATA.csv", "i.song/MY SONG-meta.TXT"},
         "i.song/My Song.mp3", ""},
        {"files of the .wav base name", {"j.song/S.wav.mp3", "j.song/S-beatdata.csv", "j.song/S-meta.txt"},
         "j.song/S.wav.mp3", ""},
        {"a folder in the beat file's place still exists", {"k.song/S.mp3", "k.song/S-beatdata.csv/", "k.song/S-meta.txt"},
         "k.song/S.mp3", ""},
    };
    for (const auto& c : cases) {
        Make(c.items);
        const SongFolderCheck check = CheckSongFolder(dir / c.audio);
        EXPECT_EQ(check.reason, c.reason) << c.name;
        // passed must be true exactly when the reason is empty.
        EXPECT_EQ(check.passed, std::string(c.reason).empty()) << c.name;
    }
}

// A name that is the extension alone would give a hidden ".song" folder holding
// "-meta.txt" and "-beatdata.csv": no set-up can make a song of it, even
// where the song files already lie.
TEST_F(SongFolderTest, AnAudioFileWithoutANameIsRefused)
{
    // The refusal holds in a plain folder and also in a ".song" folder where "-meta.txt" and
    // "-beatdata.csv" already exist.
    for (const char* audio : {"plain/.mp3", "s.song/.WAV"}) {
        Make({audio, "s.song/-meta.txt", "s.song/-beatdata.csv"});
        // Gives ".mp3" or ".WAV", the piece quoted in the reason.
        const std::string name = fs::path(audio).filename().string();
        const SongFolderCheck check = CheckSongFolder(dir / audio);
        EXPECT_FALSE(check.passed) << audio;
        EXPECT_FALSE(check.canSetUp) << audio;
        EXPECT_EQ(check.reason, "the audio file's name has nothing before \"" + name + "\"") << audio;

        // Snapshot taken so that the refused set-up can be shown to create and move nothing.
        const auto before = Tree();
        try {
            PrepareSongFolder(dir / audio);
            ADD_FAILURE() << "set up " << audio;
        } catch (const SongFileError& error) {
            // The error names the audio file itself, not a song file or a folder.
            EXPECT_EQ(error.File(), dir / audio);
        }
        EXPECT_EQ(Tree(), before) << audio;
    }
    // "plain/S.mp3" was never created, yet canSetUp is true, so this outcome follows from the
    // names alone.
    EXPECT_TRUE(CheckSongFolder(dir / "plain/S.mp3").canSetUp);
}

TEST(SongFolderCheckAtRoot, ARootFolderHasNoParentForAMetaItem)
{
    // Nothing is created at the root: the check only looks.
    const SongFolderCheck check = CheckSongFolder("/korvane-no-such-song.mp3");
    // The check runs at the root without throwing and reports the missing suffix.
    EXPECT_FALSE(check.passed);
    EXPECT_EQ(check.reason, "folder doesn't end in \".song\"");
}

TEST_F(SongFolderTest, SongFilesAreFoundInAnyLetterCase)
{
    // The two beat file names differ only in case; both can exist only where the file system tells
    // case apart.
    Make({"x.song/MySong.mp3", "x.song/mysong-meta.txt", "x.song/MYSONG-beatdata.csv", "x.song/MYSONG-BEATDATA.CSV"});
    const SongFiles files = LocateSongFiles(dir / "x.song/MySong.mp3");
    EXPECT_EQ(files.folder, dir / "x.song");
    EXPECT_EQ(files.audioFile, dir / "x.song/MySong.mp3");
    // The metafile is found in lower case even though the audio's base is "MySong".
    EXPECT_EQ(files.metaFile, dir / "x.song/mysong-meta.txt");
    // Of two case variants, the same one every time.
    EXPECT_EQ(files.beatFile, dir / "x.song/MYSONG-BEATDATA.CSV");

    // The exact name wins over a variant.
    Make({"x.song/MySong-meta.txt"});
    // After the exactly named file is added, it is chosen over the lower-case variant found
    // before.
    EXPECT_EQ(LocateSongFiles(dir / "x.song/MySong.mp3").metaFile, dir / "x.song/MySong-meta.txt");

    // Missing files: the names a first save creates, beside the audio file.
    Make({"y.song/Other.wav"});
    // Neither song file exists here, so each path is built from the base "Other" plus "-meta.txt"
    // or "-beatdata.csv".
    const SongFiles fresh = LocateSongFiles(dir / "y.song/Other.wav");
    EXPECT_EQ(fresh.metaFile, dir / "y.song/Other-meta.txt");
    EXPECT_EQ(fresh.beatFile, dir / "y.song/Other-beatdata.csv");

    // A folder that does not exist gives an empty optional, not an exception.
    EXPECT_FALSE(FindSongFile(dir / "no-such-folder", "a.txt").has_value());
}

TEST_F(SongFolderTest, MetafileTemplateLayout)
{
    // Pins the template exactly: 822 characters, 24 newlines, and the final 18 characters
    // "startOnMeasure: 1\n". Any edit to the template must update these numbers.
    EXPECT_EQ(MetafileTemplate.size(), 822u);
    EXPECT_EQ(std::count(MetafileTemplate.begin(), MetafileTemplate.end(), '\n'), 24);
    EXPECT_NE(MetafileTemplate.find("// IMPORTANT!  Please set"), std::string::npos);
    EXPECT_NE(MetafileTemplate.find("the song.  Normally"), std::string::npos);
    EXPECT_EQ(MetafileTemplate.substr(MetafileTemplate.size() - 18), "startOnMeasure: 1\n");
}

TEST_F(SongFolderTest, SetUpMovesTheAudioIntoANewSongFolder)
{
    Make({"music/Tune.wav", "music/Tune-meta.txt", "music/Tune-beatdata.csv"});
    // "music" does not end in ".song", so set-up creates "music/Tune.song", moves Tune.wav into
    // it, and writes both song files from templates.
    const SongFiles files = PrepareSongFolder(dir / "music/Tune.wav");

    EXPECT_EQ(files.folder, dir / "music/Tune.song");
    EXPECT_EQ(files.audioFile, dir / "music/Tune.song/Tune.wav");
    EXPECT_EQ(files.metaFile, dir / "music/Tune.song/Tune-meta.txt");
    EXPECT_EQ(files.beatFile, dir / "music/Tune.song/Tune-beatdata.csv");
    // The "Tune-meta.txt" and "Tune-beatdata.csv" beside the old audio stay in place and are
    // neither moved nor read.
    EXPECT_EQ(Tree(), (std::vector<std::string>{
                          "music/", "music/Tune-beatdata.csv", "music/Tune-meta.txt", "music/Tune.song/",
                          "music/Tune.song/Tune-beatdata.csv", "music/Tune.song/Tune-meta.txt",
                          "music/Tune.song/Tune.wav"}));
    EXPECT_EQ(Get(files.audioFile), "content of music/Tune.wav");
    EXPECT_EQ(Get(files.metaFile), MetafileTemplate);
    EXPECT_EQ(Get(files.beatFile), HeaderOnly);
    EXPECT_EQ(Get(dir / "music/Tune-meta.txt"), "content of music/Tune-meta.txt");
    EXPECT_TRUE(CheckSongFolder(files.audioFile).passed);
}

TEST_F(SongFolderTest, SetUpWritesOnlyTheMissingFiles)
{
    // The "templated" list holds the files set-up must write; every other item must keep the
    // content Make gave it.
    const struct { const char* name; std::vector<std::string> items; std::vector<std::string> templated; } cases[] = {
        {"no beat file", {"a.song/S.mp3", "a.song/S-meta.txt"}, {"a.song/S-beatdata.csv"}},
        {"no metafile", {"b.song/S.mp3", "b.song/S-beatdata.csv"}, {"b.song/S-meta.txt"}},
        {"metafile in other letter case", {"c.song/S.mp3", "c.song/s-META.txt"}, {"c.song/S-beatdata.csv"}},
        {"both present", {"d.song/S.mp3", "d.song/S-meta.txt", "d.song/S-beatdata.csv"}, {}},
        {"existing song folder beside the audio file",
         {"e/S.mp3", "e/S.song/S-meta.txt", "e/S.song/S-beatdata.csv"}, {}},
    };
    for (const auto& c : cases) {
        Make(c.items);
        const std::string audio = c.items[0];
        const SongFiles files = PrepareSongFolder(dir / audio);
        // An empty reason means the folder now passes the check.
        EXPECT_EQ(CheckSongFolder(files.audioFile).reason, "") << c.name;
        for (const std::string& item : c.items) {
            // A moved audio file is gone from its old path, so its content is looked for at
            // files.audioFile. In case "e", the audio moves into the existing "e/S.song" and the
            // song files already there are kept.
            const fs::path now = fs::exists(dir / item) ? dir / item : files.audioFile;
            EXPECT_EQ(Get(now), "content of " + item) << c.name << ": " << item;
        }
        for (const std::string& item : c.templated)
            EXPECT_EQ(Get(dir / item), item.find("-meta") != std::string::npos ? MetafileTemplate : HeaderOnly)
                << c.name << ": " << item;
    }
    // Case "metafile in other letter case": the found file is the one to open.
    EXPECT_EQ(PrepareSongFolder(dir / "c.song/S.mp3").metaFile, dir / "c.song/s-META.txt");
}

// Running set-up on an already complete folder must find everything in place and write nothing.
TEST_F(SongFolderTest, SetUpTwiceChangesNothing)
{
    Make({"plain/S.mp3"});
    const SongFiles first = PrepareSongFolder(dir / "plain/S.mp3");
    // User content is written over both templates so that any rewrite would show.
    std::ofstream(first.metaFile) << "bpm: 99\n";
    std::ofstream(first.beatFile) << HeaderOnly << "1,1,1,Bash,1,0,,\n";
    const auto before = Tree();
    const SongFiles second = PrepareSongFolder(first.audioFile);
    EXPECT_EQ(second.metaFile, first.metaFile);
    EXPECT_EQ(Tree(), before);
    EXPECT_EQ(Get(first.metaFile), "bpm: 99\n");
    EXPECT_EQ(Get(first.beatFile), HeaderOnly + "1,1,1,Bash,1,0,,\n");
}

TEST_F(SongFolderTest, AFolderAcceptedOnlyThroughMetaStillGetsASongFolder)
{
    // "m.meta" lets "m/S.mp3" pass the check, but set-up still creates "m/S.song" and moves the
    // audio into it.
    Make({"m/S.mp3", "m.meta"});
    const SongFiles files = PrepareSongFolder(dir / "m/S.mp3");
    EXPECT_EQ(files.audioFile, dir / "m/S.song/S.mp3");
}

TEST_F(SongFolderTest, SetUpNeverMovesOverAnExistingItem)
{
    // The destination already holds an S.mp3, so the move is refused rather than replacing that
    // file.
    Make({"p/S.mp3", "p/S.song/S.mp3"});
    const auto before = Tree();
    try {
        PrepareSongFolder(dir / "p/S.mp3");
        FAIL() << "moved over an existing audio file";
    } catch (const SongFileError& error) {
        EXPECT_EQ(error.File(), dir / "p/S.song/S.mp3");
        // The message quotes the blocking path.
        EXPECT_NE(std::string(error.what()).find("\"" + (dir / "p/S.song/S.mp3").string() + "\""), std::string::npos);
    }
    // Nothing was moved or written, and both audio files keep their own content.
    EXPECT_EQ(Tree(), before);
    EXPECT_EQ(Get(dir / "p/S.mp3"), "content of p/S.mp3");
    EXPECT_EQ(Get(dir / "p/S.song/S.mp3"), "content of p/S.song/S.mp3");
}

// An audio file that is a link still plays from the song folder: a relative
// link moved one folder down would point at nothing.
TEST_F(SongFolderTest, SetUpKeepsALinkedAudioFileReachable)
{
    // "x" is a relative link, "y" an absolute link, and "z" a relative link whose song folder will
    // itself be a link.
    Make({"lib/x.mp3", "lib/y.mp3", "lib/z.mp3", "elsewhere/", "music/other/"});
    fs::create_symlink("../lib/x.mp3", dir / "music/x.mp3");
    fs::create_symlink(dir / "lib/y.mp3", dir / "music/y.mp3");
    // A song folder that is itself a link to another place.
    fs::create_symlink("../lib/z.mp3", dir / "music/z.mp3");
    // The new link for z lies in the real folder "elsewhere", so it must resolve from there, not
    // from "music/z.song".
    fs::create_directory_symlink(dir / "elsewhere", dir / "music/z.song");

    for (const char* name : {"x", "y", "z"}) {
        const SongFiles files = PrepareSongFolder(dir / "music" / (std::string(name) + ".mp3"));
        EXPECT_EQ(files.audioFile, dir / "music" / (std::string(name) + ".song") / (std::string(name) + ".mp3"));
        // The link is moved as a link; its target is neither copied nor moved.
        EXPECT_TRUE(fs::is_symlink(files.audioFile)) << name;
        EXPECT_EQ(Get(files.audioFile), "content of lib/" + std::string(name) + ".mp3") << name;
        // symlink_status also sees a dangling link, so the old link is shown to be truly gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "music" / (std::string(name) + ".mp3")))) << name;
        EXPECT_TRUE(CheckSongFolder(files.audioFile).passed) << name;
    }
    // Relative stays relative, so that the whole tree can still move.
    EXPECT_EQ(fs::read_symlink(dir / "music/x.song/x.mp3"), fs::path("../../lib/x.mp3"));
    // An absolute target needs no change.
    EXPECT_EQ(fs::read_symlink(dir / "music/y.song/y.mp3"), dir / "lib/y.mp3");
    EXPECT_EQ(Get(dir / "lib/x.mp3"), "content of lib/x.mp3");

    // An item already in the link's place: nothing changes, the old link stays.
    fs::create_symlink("../../lib/x.mp3", dir / "music/other/x.mp3");
    Make({"music/other/x.song/x.mp3"});
    const auto before = Tree();
    EXPECT_THROW(PrepareSongFolder(dir / "music/other/x.mp3"), SongFileError);
    EXPECT_EQ(Tree(), before);
    EXPECT_EQ(Get(dir / "music/other/x.song/x.mp3"), "content of music/other/x.song/x.mp3");
    EXPECT_EQ(fs::read_symlink(dir / "music/other/x.mp3"), fs::path("../../lib/x.mp3"));
}

// A relative link resolves from the folder it really lies in. When the
// song's folder is reached through a linked folder, ".." in the link leads
// elsewhere than ".." in the path the author chose, where a file of the same
// name may lie: the new link leads to the file the old one led to.
TEST_F(SongFolderTest, SetUpKeepsALinkReachableThroughALinkedFolder)
{
    // "via/lib" holds files with the same names as "real/deep/lib" but different content, so a
    // link resolved against the "via" path reads the wrong file.
    Make({"real/deep/lib/x.mp3", "real/deep/lib/z.mp3", "real/deep/music/", "real/elsewhere/", "via/lib/x.mp3",
          "via/lib/z.mp3"});
    // Through this link, ".." from "via/music" means "real/deep" on disk but "via" by the path's
    // own words.
    fs::create_directory_symlink(dir / "real/deep/music", dir / "via/music");
    fs::create_symlink("../lib/x.mp3", dir / "real/deep/music/x.mp3");
    // The song folder itself a link too.
    fs::create_symlink("../lib/z.mp3", dir / "real/deep/music/z.mp3");
    fs::create_directory_symlink(dir / "real/elsewhere", dir / "real/deep/music/z.song");
    // Precondition: the old link resolves through the real folder.
    ASSERT_EQ(Get(dir / "via/music/x.mp3"), "content of real/deep/lib/x.mp3");

    for (const char* name : {"x", "z"}) {
        const SongFiles files = PrepareSongFolder(dir / "via/music" / (std::string(name) + ".mp3"));
        EXPECT_EQ(files.audioFile, dir / "via/music" / (std::string(name) + ".song") / (std::string(name) + ".mp3"));
        EXPECT_TRUE(fs::is_symlink(files.audioFile)) << name;
        EXPECT_EQ(Get(files.audioFile), "content of real/deep/lib/" + std::string(name) + ".mp3") << name;
        EXPECT_TRUE(CheckSongFolder(files.audioFile).passed) << name;
    }
    // The new link lies in "real/deep/music/x.song", so two levels up reach "real/deep/lib".
    EXPECT_EQ(fs::read_symlink(dir / "real/deep/music/x.song/x.mp3"), fs::path("../../lib/x.mp3"));
    // z's new link was written into "real/elsewhere", reached through the linked "z.song".
    EXPECT_EQ(Get(dir / "real/elsewhere/z.mp3"), "content of real/deep/lib/z.mp3");
    // The same-named file under "via/lib" is left untouched.
    EXPECT_EQ(Get(dir / "via/lib/x.mp3"), "content of via/lib/x.mp3");
}

TEST_F(SongFolderTest, SetUpReportsAFileInTheSongFoldersPlace)
{
    // A file named "S.song" takes the folder's place, so set-up cannot create the folder and
    // reports that file.
    Make({"q/S.mp3", "q/S.song"});
    try {
        PrepareSongFolder(dir / "q/S.mp3");
        FAIL() << "set up without a folder";
    } catch (const SongFileError& error) {
        EXPECT_EQ(error.File(), dir / "q/S.song");
    }
    EXPECT_EQ(Get(dir / "q/S.song"), "content of q/S.song");
    // The audio file has not been moved.
    EXPECT_TRUE(fs::exists(dir / "q/S.mp3"));
}

TEST_F(SongFolderTest, SetUpReportsAnAudioFileThatCannotBeMoved)
{
    // "gone/S.mp3" does not exist; the error carries the system's text for a missing file.
    Make({"gone/"});
    try {
        PrepareSongFolder(dir / "gone/S.mp3");
        FAIL() << "set up without the audio file";
    } catch (const SongFileError& error) {
        EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos) << error.what();
    }
    // No song files, and no new folder, without the audio.
    EXPECT_EQ(Tree(), std::vector<std::string>{"gone/"});
}

TEST_F(SongFolderTest, SetUpOnAFullDiskLeavesTheFolderAsItWasAndCanBeRetried)
{
    // "failing" is the path the error must name: the metafile when both song files are missing,
    // otherwise the beat file. Case "a" would also need a new folder and a move, yet the tree must
    // still come out unchanged.
    const struct { const char* name; std::vector<std::string> items; const char* audio; const char* failing; } cases[] = {
        {"no metafile fits, audio beside", {"a/S.mp3"}, "a/S.mp3", "a/S.song/S-meta.txt"},
        {"no beat file fits, existing song folder beside", {"b/S.mp3", "b/S.song/S-meta.txt"}, "b/S.mp3",
         "b/S.song/S-beatdata.csv"},
        {"no beat file fits in a song folder", {"c.song/S.mp3", "c.song/S-meta.txt"}, "c.song/S.mp3",
         "c.song/S-beatdata.csv"},
    };
    for (const auto& c : cases) {
        Make(c.items);
        const auto before = Tree();
        std::string message = "(no error)";
        {
            // The limit lasts only for this block, so the retry below runs without it. Active is
            // asserted so that the case cannot pass when no limit could be set.
            const FileSizeLimit full(16);
            ASSERT_TRUE(full.Active());
            try {
                PrepareSongFolder(dir / c.audio);
            } catch (const SongFileError& error) {
                message = error.what();
            }
        }
        // The message format is "Cannot write \"<path>\": " followed by the system's error text.
        EXPECT_EQ(message, "Cannot write \"" + (dir / c.failing).string() + "\": File too large") << c.name;
        EXPECT_EQ(Tree(), before) << c.name;
        EXPECT_EQ(Get(dir / c.audio), "content of " + std::string(c.audio)) << c.name;

        // With room on the disk, the same set-up goes through.
        const SongFiles files = PrepareSongFolder(dir / c.audio);
        // The retry on the same tree must produce a complete folder with the original audio
        // content.
        EXPECT_TRUE(CheckSongFolder(files.audioFile).passed) << c.name;
        EXPECT_EQ(Get(files.audioFile), "content of " + std::string(c.audio)) << c.name;
    }
}
