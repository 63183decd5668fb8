#include "BeatFile.h"

#include <gtest/gtest.h>

#include "GeneralBeatLine.h"
#include "TempFolder.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <unistd.h>

#include "PeakHeap.h"
#include "SongFiles.h"
#include "TestLocale.h"
#include "Text.h"

namespace fs = std::filesystem;

namespace {

const std::string Header = std::string(BeatFileHeader) + "\n";

// Each key with the (Position, Levels, Comment) of its lines, for compact expectations.
std::string Describe(const SongLines& lines)
{
    std::string out;
    for (const auto& [key, lineArray] : lines) {
        if (!out.empty())
            out += " ";
        out += std::to_string(key) + ":";
        for (const BeatLine& line : lineArray.Items) {
            // Each line sits under the key of its own measure and beat, and so
            // does its list, by a key computed apart from the reader's.
            const int64_t own = GeneralBeatLine::Key(line.Measure, line.BeatInMeasure);
            EXPECT_EQ(own, key) << line.Save();
            EXPECT_EQ(own, lineArray.BeatHundredth) << line.Save();
            out += " " + std::to_string(line.Position) + "/" + line.Levels + "/" + line.EventType +
                   (line.Comment.empty() ? "" : "/" + line.Comment);
        }
        out += ";";
    }
    return out;
}

class BeatFileTest : public TempFolderTest {};

}  // namespace

TEST(BeatFile, ReadingFilesEachLineUnderItsKeyInFileOrder)
{
    const struct { const char* name; std::string text; std::string expected; } cases[] = {
        {"header only", Header, ""},
        {"empty file", "", ""},
        {"no header: the first line is a beat line and stays",
         "1,1,1234,Bash,1,0,,\n2,1,1234,Bash,2,0,,\n", "0: 1/1234/Bash; 400: 2/1234/Bash;"},
        {"no header, a first line that begins with a number in any form",
         "\"2\",1,1,Bash,1,0,,\n\n-.5,1,2,Bash,2,0,,\n", "-400: 2/2/Bash; 400: 1/1/Bash;"},
        {"empty lines before the header", "\n \r\n\t\n" + Header + "1,1,1,Bash,3,0,,\n", "0: 3/1/Bash;"},
        {"a header again further down, in any case, is no beat line",
         Header + "1,1,1,Bash,3,0,,\n" + Text::Lower(Header) + "  " + Header + "2,1,1,Bash,4,0,,\n",
         "0: 3/1/Bash; 400: 4/1/Bash;"},
        {"a first line that is no number is taken for the header", "// notes\n1,1,1,Bash,3,0,,\n", "0: 3/1/Bash;"},
        {"blank lines, white space, every line ending, no final ending",
         "anything\r\n\r\n   \t\r\n  1,1,12,Bash,3,0,,  \r\t2,1,1,Slice,4,90,,Go \n\n", "0: 3/12/Bash; 400: 4/1/Slice/Go;"},
        {"one key in two places keeps file order",
         Header + "1,1,1,Bash,3,0,,\n2,1,1,Bash,1,0,,\n1,1,2,Slice,5,45,,\n1,1.5,3,Throw,13,0,,\n",
         "0: 3/1/Bash 5/2/Slice; 50: 13/3/Throw; 400: 1/1/Bash;"},
        {"quoted and plain lines mixed within and across keys",
         Header + "1,1,1,Bash,3,0,,\n1,1,\"2\",Slice,5,45,,\n1,1,3,Bash,6,0,,\n\"2\",1,1,Bash,7,0,,\n"
                  "\"2\",1,2,Bash,8,0,,\n2,1,3,Bash,9,0,,\n1,1,\"4\",Bash,10,0,,\n",
         "0: 3/1/Bash 5/2/Slice 6/3/Bash 10/4/Bash; 400: 7/1/Bash 8/2/Bash 9/3/Bash;"},
        {"comment-only line at its own key", Header + "//   Intro  \n1,1,1,Bash,3,0,,\n",
         "-500: 0//<Comment Only>/Intro; 0: 3/1/Bash;"},
        {"subdivision keys", Header + "1,1.33,1,Bash,1,0,,\n1,1.66,1,Bash,2,0,,\n11,1.3299999999999983,1,Bash,3,0,,\n",
         "33: 1/1/Bash; 66: 2/1/Bash; 4033: 3/1/Bash;"},
        {"numbers in every form a beat takes, on plain and quoted lines",
         Header + "2,1.5,1,Bash,1,0,,\"a, b\"\n2,+3.5,1,Bash,2,0,,\n3,2.25e0,1,Bash,3,0,,\n1,.5,1,Bash,4,0,,\n",
         "-50: 4/1/Bash; 450: 1/1/Bash/a, b; 650: 2/1/Bash; 925: 3/1/Bash;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(ParseBeatText(c.text)), c.expected) << c.name;

    // The same where the locale's decimal point is another (and two bytes long).
    const MultiBytePointLocale locale;
    ASSERT_TRUE(locale.Active()) << MultiBytePointLocale::Missing();
    for (const auto& c : cases)
        EXPECT_EQ(Describe(ParseBeatText(c.text)), c.expected) << c.name << " in ps_AF.UTF-8";
}

TEST(BeatFile, AbsurdlyLateOrEarlyBeatsSortAtTheirEnd)
{
    // Keys beyond the 64-bit range take its nearest end: the latest beat is
    // written last and the earliest first, whatever the size of the number.
    SongLines lines = ParseBeatText(Header +
                                    "30000000000000000,1,1,Bash,1,0,,late\n"
                                    "1,1,1,Bash,2,0,,\n"
                                    "-30000000000000000,1,1,Bash,3,0,,early\n"
                                    "20000000000000000,1,1,Bash,4,0,,\n");
    EXPECT_EQ(Describe(lines), "-9223372036854775808: 3/1/Bash/early; 0: 2/1/Bash; "
                               "8000000000000000000: 4/1/Bash; 9223372036854775807: 1/1/Bash/late;");
    EXPECT_EQ(BeatFileText(lines), Header +
                                       "-30000000000000000,1,1,Bash,3,0,,early\n"
                                       "1,1,1,Bash,2,0,,\n"
                                       "20000000000000000,1,1,Bash,4,0,,\n"
                                       "30000000000000000,1,1,Bash,1,0,,late\n");
}

TEST(BeatFile, WritingCleansUpAndKeepsAscendingOrder)
{
    SongLines lines = ParseBeatText(Header +
                                    "2,1,12,Bash,1,0,,\n"
                                    "// Chorus\n"
                                    "1,1,1,Slice,5,90,,\n"
                                    "1,1,,Bash,6,0,,gone\n"  // no levels: dropped, its comment kept
                                    "1,2,,Bash,7,0,,\n"      // the only line at its key
                                    "2,1,3,Throw,13,0,\"a, b\",\n");
    const std::string expected = Header +
                                 "1,1,1,Slice,5,90,,gone\n"
                                 "2,1,12,Bash,1,0,,\n"
                                 "2,1,3,Throw,13,0,\"a, b\",\n";
    EXPECT_EQ(BeatFileText(lines), expected);
    // Emptied keys stay in the model; a second save writes the same text.
    EXPECT_EQ(Describe(lines), "-500:; 0: 5/1/Slice/gone; 100:; 400: 1/12/Bash 13/3/Throw;");
    EXPECT_EQ(BeatFileText(lines), expected);

    SongLines empty;
    EXPECT_EQ(BeatFileText(empty), Header);
}

TEST_F(BeatFileTest, SavedFileReadsBackToTheSameSong)
{
    const fs::path file = dir / "song-beatdata.csv";
    SongLines lines = ParseBeatText(Header +
                                    "1,1.25,1234,Slice,5,315,\"x,y\",\"say \"\"hi\"\", then go\"\n"
                                    "3,4.75,24,Bash,12,0,,\n");
    WriteBeatFile(file, lines);
    const std::string written = Get(file);
    EXPECT_EQ(written.substr(0, Header.size()), Header);

    SongLines reread = ReadBeatFile(file);
    EXPECT_EQ(Describe(reread), "25: 5/1234/Slice/say \"hi\", then go; 1175: 12/24/Bash;");
    EXPECT_EQ(reread.at(25).Items[0].Details, "x,y");
    EXPECT_EQ(BeatFileText(reread), written);
}

TEST(BeatFile, AFileTheEditorWroteSavesUnchangedInEveryLocale)
{
    // A quoted field sends its line through the general number reading, which
    // once took the locale's decimal point and read 1.25 as 1.
    const std::string written = Header +
                                "1,1.25,1234,Slice,5,315,,\"Chorus, then drop\"\n"
                                "2,3.5,12,Bash,6,0,\"x,y\",\n"
                                "3,1.33,1,Bash,7,0,,\n";
    for (const bool inLocale : {false, true}) {
        std::optional<MultiBytePointLocale> locale;
        if (inLocale) {
            locale.emplace();
            ASSERT_TRUE(locale->Active()) << MultiBytePointLocale::Missing();
        }
        SongLines lines = ParseBeatText(written);
        EXPECT_EQ(BeatFileText(lines), written) << (inLocale ? "in ps_AF.UTF-8" : "in the C locale");
    }
}

TEST(BeatFile, FreeTextComesBackFromASaveWithoutNewLinesOrLostBlanks)
{
    // Pasted text can carry a CR into a field, and an author can type blanks
    // at the ends of a comment; a save must neither split the line nor let
    // the reader's trimming take the blanks.
    SongLines lines = ParseBeatText(Header + "1,1,1,Bash,3,0,,\n");
    BeatLine pasted;
    pasted.SetBeatHundredth(0);
    pasted.Levels = "12\r2";
    pasted.EventType = "Slice";
    pasted.Position = 4;
    pasted.Details = "a\r\nb";
    lines.at(0).Items.push_back(pasted);
    BeatLine spaced;
    spaced.SetBeatHundredth(100);
    spaced.Levels = "1";
    spaced.EventType = "Bash";
    spaced.Details = "\td";
    spaced.Comment = " c ";
    lines.try_emplace(100, 100).first->second.Items.push_back(spaced);

    const std::string text = BeatFileText(lines);
    SongLines reread = ParseBeatText(text);
    EXPECT_EQ(Describe(reread), "0: 3/1/Bash 4/12 2/Slice; 100: 0/1/Bash/ c ;");
    EXPECT_EQ(reread.at(0).Items[1].Details, "a b");
    EXPECT_EQ(reread.at(100).Items[0].Details, "\td");
    EXPECT_EQ(BeatFileText(reread), text);
}

TEST_F(BeatFileTest, ANulByteInAFieldIsSavedAsABlankSoThatTheFileOpensAgain)
{
    // Pasted text can carry a NUL byte into a field, and the readers refuse a
    // file that holds one: written as it is, the song could not be opened again.
    const fs::path file = dir / "song-beatdata.csv";
    SongLines lines = ParseBeatText(Header + "1,1,1,Bash,3,0,,\n");
    lines.at(0).Items[0].Details = std::string("a\0b", 3);
    lines.at(0).Items[0].Comment = std::string("c\0", 2);
    WriteBeatFile(file, lines);

    SongLines reread = ReadBeatFile(file);
    ASSERT_EQ(Describe(reread), "0: 3/1/Bash/c ;");
    EXPECT_EQ(reread.at(0).Items[0].Details, "a b");
}

TEST(BeatFile, AHugeLineTakesMemoryInProportionToItsText)
{
    // A line keeps eight fields; the fields after them must not all be made
    // first (millions of empty texts for a line of commas).
    const size_t size = 8 << 20;
    const std::string commas = Header + "x" + std::string(size, ',') + "\n";
    SongLines lines;
    EXPECT_LT(PeakHeap::During([&] { lines = ParseBeatText(commas); }), size / 4);
    EXPECT_EQ(Describe(lines), "-500: 0//;");

    // One huge quoted field is held about once, not copied over and over.
    const std::string quoted = Header + "1,1,\"" + std::string(size, 'a') + "\",Bash,1,0,,\n";
    EXPECT_LT(PeakHeap::During([&] { lines = ParseBeatText(quoted); }), size * 3 / 2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.at(0).Items[0].Levels.size(), size);
}

TEST(BeatFile, ReadingAllocatesInProportionToTheSongWhateverTheOrderOfItsLines)
{
    // Growing a key's lines by each run that comes back to it, one step at a
    // time, copies them over and over: work that grows with the square of the
    // lines. Reading may allocate a few times what the song keeps, no more.
    auto line = [](int measure) { return std::to_string(measure) + ",1,1,Bash,1,0,,\n"; };
    const int count = 2000;
    const struct { const char* name; int (*measure)(int); } orders[] = {
        {"two lines a key, in order", [](int n) { return n / 2 + 1; }},
        {"two keys in turn", [](int n) { return n % 2 + 1; }},
        {"ten keys in turn", [](int n) { return n % 10 + 1; }},
        {"runs of three coming back", [](int n) { return (n / 3) % 4 + 1; }},
    };
    for (const auto& order : orders) {
        std::string text = Header;
        for (int n = 0; n < count; ++n)
            text += line(order.measure(n));
        SongLines lines;
        const PeakHeap::Use use = PeakHeap::Measure([&] { lines = ParseBeatText(text); });
        size_t read = 0;
        for (const auto& entry : lines)
            read += entry.second.Items.size();
        EXPECT_EQ(read, static_cast<size_t>(count)) << order.name;
        EXPECT_LT(use.allocated, 3 * static_cast<size_t>(use.held)) << order.name;
    }
}

TEST_F(BeatFileTest, ALongSongIsWrittenWhole)
{
    // Far more text than the first guess of its size.
    std::string text = Header;
    for (int beat = 0; beat < 20000; ++beat)
        text += std::to_string(beat / 4 + 1) + "," + std::to_string(beat % 4 + 1) + ",1234,Slice,5,90,,Part " +
                std::to_string(beat) + std::string(100, '.') + "\n";
    SongLines lines = ParseBeatText(text);
    const fs::path file = dir / "song-beatdata.csv";
    // The fingerprints of what was written and of what is read back are the file's own.
    EXPECT_EQ(WriteBeatFile(file, lines), FingerprintOf(text));
    EXPECT_EQ(Get(file), text);
    FileFingerprint seen;
    ReadBeatFile(file, nullptr, &seen);
    EXPECT_EQ(seen, FingerprintOf(text));
    ReadBeatFile(dir / "none-beatdata.csv", nullptr, &seen);
    EXPECT_FALSE(seen.exists);
}

TEST_F(BeatFileTest, MissingFileIsAnEmptySongButAnUnreadableOneIsAnError)
{
    EXPECT_TRUE(ReadBeatFile(dir / "none-beatdata.csv").empty());

    const fs::path folder = dir / "song-beatdata.csv";
    fs::create_directory(folder);
    try {
        ReadBeatFile(folder);
        FAIL() << "read a folder as a beat file";
    } catch (const SongFileError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot read \"" + folder.string() + "\": Is a directory");
    }
}

TEST_F(BeatFileTest, AFileOfMoreLinesThanASongCanHoldIsRefusedBeforeItIsRead)
{
    // The header and the most lines a song holds read; one line more is
    // refused, whatever the lines hold, before they take memory.
    const fs::path file = dir / "song-beatdata.csv";
    std::string text = Header;
    for (size_t n = 0; n < MaxSongLines; ++n)
        text += "1,1,1,Bash,1,0,,\n";
    Put(file, text);
    SongLines lines = ReadBeatFile(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.at(0).Items.size(), MaxSongLines);
    lines.clear();

    const std::string refusal =
        "Cannot read \"" + file.string() + "\": It holds 200,001 lines, more than the 200,000 that a song can hold";
    auto refusalOf = [&] {
        try {
            ReadBeatFile(file);
        } catch (const SongFileError& error) {
            return std::string(error.what());
        }
        return std::string("read");
    };
    const struct { const char* name; std::string extra; } cases[] = {
        {"a beat line", "1,1,1,Bash,1,0,,"},
        {"a blank line", "\r\n"},
        {"a word", "x"},
    };
    for (const auto& c : cases) {
        Put(file, text + c.extra);
        std::string message;
        const size_t peak = PeakHeap::During([&] { message = refusalOf(); });
        EXPECT_EQ(message, refusal) << c.name;
        EXPECT_LT(peak, 2 * text.size()) << c.name;
    }

    // Without the header the count of the file's lines fits, but the song
    // would hold one line more than a save, writing the header, could open again.
    Put(file, "1,1,1,Bash,1,0,,\n" + text.substr(Header.size()));
    EXPECT_EQ(refusalOf(), refusal);
}

TEST_F(BeatFileTest, AFailedSaveNamesTheFile)
{
    // How the old file survives a failed write is covered with the writer
    // itself; here the beat file only has to pass the failure on.
    const fs::path file = dir / "song-beatdata.csv";
    fs::create_directories(file / "keep");
    SongLines lines = ParseBeatText(Header + "1,1,1,Bash,1,0,,\n");
    try {
        WriteBeatFile(file, lines);
        FAIL() << "saved over a folder";
    } catch (const SongFileError& error) {
        EXPECT_EQ(error.File(), file);
    }
    EXPECT_TRUE(fs::is_directory(file / "keep"));
    EXPECT_EQ(Describe(lines), "0: 1/1/Bash;");
}
