#include "MetaFile.h"

#include <gtest/gtest.h>

#include "TempFolder.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <unistd.h>

#include "PeakHeap.h"
#include "SongFiles.h"
#include "SongFolder.h"
#include "TestLocale.h"
#include "Text.h"

namespace fs = std::filesystem;

namespace {

struct Expected {
    bool beatTimes;              // a TempoBeatTimes, else a TempoBPM
    double bpm;                  // TempoBPM only
    double offset;               // TempoBPM only (checked when bpm is not 0)
    std::vector<double> times;   // TempoBeatTimes only
    const char* label;           // nullptr: no bpm line
};

void Check(const std::string& text, const Expected& e)
{
    SCOPED_TRACE(testing::PrintToString(text));
    const MetaInfo info = ParseMetaText(text);
    ASSERT_NE(info.tempo, nullptr);
    EXPECT_EQ(info.hasBpmText, e.label != nullptr);
    EXPECT_EQ(info.bpmText, e.label ? e.label : "");
    if (e.beatTimes) {
        const auto* tempo = dynamic_cast<const TempoBeatTimes*>(info.tempo.get());
        ASSERT_NE(tempo, nullptr) << "expected a beat-time table";
        for (size_t k = 0; k < e.times.size(); ++k)
            EXPECT_EQ(tempo->TimeForBeat(static_cast<double>(k)), e.times[k]) << "beat " << k;
        // Exactly that many entries.
        EXPECT_THROW(tempo->TimeForBeat(static_cast<double>(e.times.size())), std::out_of_range);
    } else {
        const auto* tempo = dynamic_cast<const TempoBPM*>(info.tempo.get());
        ASSERT_NE(tempo, nullptr) << "expected a constant tempo";
        EXPECT_EQ(tempo->BeatPerSec, e.bpm / 60.0);
        if (e.bpm != 0.0) {
            EXPECT_DOUBLE_EQ(tempo->TimeForBeat(0.0), e.offset);
        }
    }
}

}  // namespace

TEST(MetaFile, EntriesGiveTheTempoMapAndTheBpmLabel)
{
    const struct { std::string text; Expected expected; } cases[] = {
        // A table wins over bpm; the label still shows the bpm text.
        {"bpm: 120\nbeatTimes: {0.5; 1.0; 1.5}\n", {true, 0, 0, {0.5, 1.0, 1.5}, "120"}},
        {"bpm: 128 // fast\n", {false, 128, 0, {}, "128"}},
        {"bpm:140:5\n", {false, 140, 0, {}, "140"}},
        {"   \tbpm: 90  \nbeatOffset: 0.15 // measured\n", {false, 90, 0.15, {}, "90"}},
        {"bpm : 100\nbeatOffset : 2\n", {false, 0, 0, {}, nullptr}},  // blank before the colon: no entry
        {"BPM: 150\nBEATOFFSET: -0.25\n", {false, 150, -0.25, {}, "150"}},
        {"bpm: 100\nbpm: 120\n", {false, 120, 0, {}, "120"}},
        {"bpm: fast\n", {false, 0, 0, {}, "fast"}},
        {"bpm:\n", {false, 0, 0, {}, ""}},
        {"// bpm: 100\ntitle: x\nstartOnMeasure: 3\n", {false, 0, 0, {}, nullptr}},
        {"bpm: 100\r\nbeatOffset: 1\rtitle: a", {false, 100, 1, {}, "100"}},
        // The table keeps "//" and colons; each piece's number is read from its start.
        {"beatTimes: 0.5;1;1.5 // note\n", {true, 0, 0, {0.5, 1, 1.5}, nullptr}},
        {"beatTimes:   1;  2;   3:00\n", {true, 0, 0, {1, 2, 3}, nullptr}},
        {"beatTimes: {0.5; 1.0; 1.5}\nbeatTimes: 2;3\n", {true, 0, 0, {2, 3}, nullptr}},
        // Nothing after the colon: no table, so the constant tempo.
        {"bpm: 60\nbeatTimes:   \n", {false, 60, 0, {}, "60"}},
        // Only braces: a table, but an empty one.
        {"beatTimes: {}\n", {true, 0, 0, {}, nullptr}},
        {"", {false, 0, 0, {}, nullptr}},
        {MetafileTemplate, {false, 140, 0.15, {}, "140"}},
        {"bpm: 128.5\nbeatOffset: +1.5e-1\n", {false, 128.5, 0.15, {}, "128.5"}},
    };
    for (const auto& c : cases)
        Check(c.text, c.expected);

    // The same where the locale's decimal point is another (and two bytes long).
    const MultiBytePointLocale locale;
    ASSERT_TRUE(locale.Active()) << MultiBytePointLocale::Missing();
    for (const auto& c : cases)
        Check(c.text, c.expected);
}

TEST(MetaFile, ASongWithoutAPositiveTempoIsToldWhatTheFileHolds)
{
    const struct { const char* text; const char* reason; } cases[] = {
        {"", "it has no \"bpm:\" line"},
        {"title: x\nbeatOffset: 0.15\n", "it has no \"bpm:\" line"},
        {"bpm:\n", "its \"bpm:\" line gives no value"},
        {"bpm: 0\n", "its \"bpm:\" line reads \"0\", and the tempo must be a number above 0"},
        {"bpm: fast\n", "its \"bpm:\" line reads \"fast\", and the tempo must be a number above 0"},
        {"bpm: -120 // slow\n", "its \"bpm:\" line reads \"-120\", and the tempo must be a number above 0"},
        {"bpm: 120\nbpm: 0\n", "its \"bpm:\" line reads \"0\", and the tempo must be a number above 0"},
        {"bpm: 120\n", ""},
        {"bpm: 0.5\n", ""},
        // A table is the tempo, whatever bpm says.
        {"beatTimes: 0.5;1\n", ""},
        {"bpm: 0\nbeatTimes: {0.5; 1.0}\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoTempoReason(ParseMetaText(c.text)), c.reason) << c.text;
    EXPECT_EQ(NoTempoReason(MetaInfo{}), "");
}

// "line entry "written" used", each note in order; with times for beatTimes.
std::string Notes(const MetaInfo& info)
{
    std::string out;
    for (const MetaValueNote& note : info.notes) {
        out += (out.empty() ? "" : "; ") + std::to_string(note.line) + " " + note.entry + " \"" + note.written +
               "\" " + Text::FromDouble(note.used);
        if (note.entry == "beatTimes")
            out += " (" + std::to_string(note.times) + " from " + std::to_string(note.firstTime) + ")";
    }
    return out;
}

TEST(MetaFile, ValuesThatHoldMoreThanTheirNumberAreNoted)
{
    const struct { const char* text; const char* notes; } cases[] = {
        // A decimal comma, and other text after the number.
        {"title: x\nbpm: 63,9\nbeatOffset: 0,25\n", "2 bpm \"63,9\" 63; 3 beatOffset \"0,25\" 0"},
        {"beatOffset: 0:01.5 // m:s\nbpm: 120 bpm\n", "1 beatOffset \"0:01.5\" 0; 2 bpm \"120 bpm\" 120"},
        {"bpm: 1:30\n", "1 bpm \"1:30\" 1"},
        {"bpm: 140\nbeatOffset: soon\n", "2 beatOffset \"soon\" 0"},
        {"bpm: 140\nbeatOffset: 1e400\n", "2 beatOffset \"1e400\" 0"},
        // A number alone, blanks and a comment aside; an empty value is 0 as
        // a missing one is.
        {"bpm:  128.5 \t// fast\nbeatOffset: -1.5e-1\n", ""},
        {"bpm: 120\nbeatOffset:\n", ""},
        {"bpm: 120 // at 1:30, faster\n", ""},
        // Only the line that counts: the last of its entry.
        {"bpm: 63,9\nbpm: 64\n", ""},
        {"bpm: 64\r\nbpm: 63,9\r\n", "2 bpm \"63,9\" 63"},
        // The table's entries: a decimal comma, text, an empty entry (a ";" too many).
        {"beatTimes: 0,5; 1,0; 1,5\n", "1 beatTimes \"0,5\" 0 (3 from 1)"},
        {"beatTimes:   1;  2;   3:00\n", "1 beatTimes \"3:00\" 3 (1 from 3)"},
        {"beatTimes: {0.5; 1.0; 1.5;}\n", "1 beatTimes \"\" 0 (1 from 4)"},
        {"beatTimes: [0.5, 1]\n", "1 beatTimes \"[0.5, 1]\" 0 (1 from 1)"},
        {"beatTimes: {0.5; 1.0; 1.5} // measured\nbpm: 63,9\nbeatOffset: x\n", ""},  // bpm is only a label then
        {"beatTimes: 0.5;1 // a;1.5 // b\n", ""},
        // Long values are cut for the message.
        {"bpm: 120 and then a long story about how the tempo was measured\n",
         "1 bpm \"120 and then a long story about how the...\" 120"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Notes(ParseMetaText(c.text)), c.notes) << c.text;
}

TEST(MetaFile, TheMessageNamesTheFileEachLineAndTheNumberUsed)
{
    EXPECT_EQ(MetaFileMessage(ParseMetaText("bpm: 140\n"), "/s/Song-meta.txt"), "");
    EXPECT_EQ(MetaFileMessage(ParseMetaText("bpm: 63,9\n"), "/s/Song-meta.txt"),
              "The metafile \"/s/Song-meta.txt\" has a value that the song does not read as written:\n\n"
              "Line 1: bpm: \"63,9\" is read as 63.\n\n"
              "The song's rows follow this number. To use another, write the value as a number alone, with a point "
              "for decimals (such as \"bpm: 63.9\"), and open the song again.");
    EXPECT_EQ(MetaFileMessage(ParseMetaText("bpm: 63,9\nbeatOffset: 0,25\n"), "/s/Song-meta.txt"),
              "The metafile \"/s/Song-meta.txt\" has 2 values that the song does not read as written:\n\n"
              "Line 1: bpm: \"63,9\" is read as 63.\n"
              "Line 2: beatOffset: \"0,25\" is read as 0.\n\n"
              "The song's rows follow these numbers. To use another, write the value as a number alone, with a point "
              "for decimals (such as \"bpm: 63.9\"), and open the song again.");
    EXPECT_EQ(MetaFileMessage(ParseMetaText("\nbeatTimes: 0.5; 1,0; 1,5;\n"), "/s/Song-meta.txt"),
              "The metafile \"/s/Song-meta.txt\" has a value that the song does not read as written:\n\n"
              "Line 2: beatTimes: 3 entries are not a number alone; the first, entry 2, \"1,0\", is read as 1.\n\n"
              "The song's rows follow these numbers. To use another, write the value as a number alone, with a point "
              "for decimals (such as \"bpm: 63.9\"), and open the song again.");
    EXPECT_NE(MetaFileMessage(ParseMetaText("beatTimes: 0.5;;1\n"), "m").find("Line 1: beatTimes: entry 2, empty, "
                                                                            "is read as 0.\n"),
              std::string::npos);
}

TEST(MetaFile, ABeatTimeTableLongerThanAnyTimelineIsRefusedUnread)
{
    // One beat more than a timeline shows: read. Further: refused with the
    // timeline's own message, before the table takes memory.
    std::string table = "beatTimes: 0";
    for (int64_t beat = 1; beat <= MaxTimelineBeats; ++beat)
        table += ";" + std::to_string(beat);
    const MetaInfo longest = ParseMetaText(table + "\n");
    EXPECT_EQ(longest.tempo->BeatForTime(1e9), static_cast<double>(MaxTimelineBeats));
    try {
        ParseMetaText(table + ";1\n");
        ADD_FAILURE() << "read a table longer than a timeline";
    } catch (const std::length_error& error) {
        EXPECT_EQ(std::string(error.what()), "The song is too long for the timeline: 100001 beats.");
    }

    const std::string semicolons = "beatTimes: 1" + std::string(8 << 20, ';') + "\n";
    EXPECT_LT(PeakHeap::During([&] { EXPECT_THROW(ParseMetaText(semicolons), std::length_error); }),
              semicolons.size() / 4);
}

TEST(MetaFile, ReadingTakesMemoryInProportionToTheText)
{
    // Lines are looked at where they stand; only values are copied.
    const std::string text = "// " + std::string(4 << 20, 'c') + "\nbpm: 1" + std::string(4 << 20, '0') +
                             "\nbeatTimes: 0.5; 1; 1.5\n";
    MetaInfo info;
    EXPECT_LT(PeakHeap::During([&] { info = ParseMetaText(text); }), text.size() * 3 / 2);
    EXPECT_EQ(info.bpmText.size(), (4u << 20) + 1);
    EXPECT_EQ(info.tempo->TimeForBeat(2.0), 1.5);
}

TEST(MetaFile, AnEmptyTableMapsEveryTimeToBeforeTheSong)
{
    const MetaInfo info = ParseMetaText("beatTimes: {}\n");
    EXPECT_EQ(info.tempo->BeatForTime(12.0), -1.0);
}

class MetaFileTest : public TempFolderTest {};

TEST_F(MetaFileTest, ReadingFromDisk)
{
    // No file: no tempo map, and no error.
    EXPECT_EQ(ReadMetaFile(dir / "none-meta.txt").tempo, nullptr);

    // A byte-order mark does not hide the first entry.
    {
        std::ofstream out(dir / "song-meta.txt", std::ios::binary);
        out << "\xEF\xBB\xBF" "bpm: 96\r\n";
    }
    const MetaInfo info = ReadMetaFile(dir / "song-meta.txt");
    ASSERT_NE(info.tempo, nullptr);
    EXPECT_EQ(info.bpmText, "96");

    // UTF-16 text would read as no entries at all: refused, naming the file.
    {
        std::ofstream out(dir / "wide-meta.txt", std::ios::binary);
        out.write("\xFF\xFE" "b\0p\0m\0:\0 \0" "9\0" "6\0", 16);
    }
    try {
        ReadMetaFile(dir / "wide-meta.txt");
        ADD_FAILURE() << "read a UTF-16 metafile";
    } catch (const SongFileError& error) {
        EXPECT_EQ(error.File(), dir / "wide-meta.txt");
    }

    // A table too long for any timeline: refused, naming the file.
    {
        std::ofstream out(dir / "long-meta.txt", std::ios::binary);
        out << "beatTimes: 0" << std::string(MaxTimelineBeats + 1, ';') << "\n";
    }
    try {
        ReadMetaFile(dir / "long-meta.txt");
        ADD_FAILURE() << "read a table longer than a timeline";
    } catch (const SongFileError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot read \"" + (dir / "long-meta.txt").string() +
                                                 "\": The song is too long for the timeline: 100001 beats.");
    }

    // Exists but cannot be read: an error naming the file.
    const fs::path folder = dir / "other-meta.txt";
    fs::create_directory(folder);
    try {
        ReadMetaFile(folder);
        ADD_FAILURE() << "read a folder as a metafile";
    } catch (const SongFileError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot read \"" + folder.string() + "\": Is a directory");
    }
}
