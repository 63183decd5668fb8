#pragma once
// What the next save would not keep of a beat file as it was read, and the
// lines it keeps as they read but that a hand-made file probably did not mean
// so: how many lines, the first of them, and why. The reader fills it in; the
// window tells the author once, when the song opens, so that they can still
// close it without saving and mend the file by hand.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class BeatFileReport {
public:
    // Each line counts once, under the first reason that applies.
    enum Reason {
        NotABeatLine,   // a note, a "//" line, a first field that is no number
        NoLevels,       // dropped
        ExtraFields,    // the text after the eighth field is dropped
        UnreadNumber,   // 0x3, nan, 1e400, or a fraction in a whole-number field
        SecondComment,  // a beat keeps only its first comment
        // From here on, a save keeps the line as it reads:
        StrayQuote,     // a double quote that joins fields or changes a field's text
        BlanksAround,   // " Bash" is not the word Bash, nor " 1234" the levels 1234
        NoRow,          // a beat such as 1.667 that no row of the timeline shows
        ReasonCount
    };
    static constexpr Reason FirstKeptReason = StrayQuote;
    // The line numbers kept for each reason, for the message.
    static constexpr size_t ShownLines = 5;

    // lineNumber counts from 1 and grows from call to call.
    void Add(Reason reason, int64_t lineNumber);
    bool Empty() const { return Count() == 0; }
    int64_t Count() const;
    int64_t Count(Reason reason) const { return mReasons[reason].count; }
    // The first ShownLines line numbers of the reason, ascending.
    const std::vector<int64_t>& FirstLines(Reason reason) const { return mReasons[reason].first; }

    // What the author reads, naming the file; empty when there is nothing to tell.
    std::string Message(const std::string& beatFile) const;

private:
    struct Lines {
        int64_t count = 0;
        std::vector<int64_t> first;
    };
    std::array<Lines, ReasonCount> mReasons;
};
