#pragma once
// Reading and writing the song's text files. Every failure is a SongFileError
// whose message names the file and the reason, so that the author knows which
// file to look at; a failed write never damages the file that was there.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class SongFileError : public std::runtime_error {
public:
    // The message reads: <action> "<file>": <reason>, e.g.
    // Cannot read "/x/y-beatdata.csv": Permission denied
    SongFileError(const std::string& action, const std::filesystem::path& file, const std::string& reason);
    const std::filesystem::path& File() const { return mFile; }

private:
    std::filesystem::path mFile;
};

// What a file held when it was read or written, in brief: enough to tell
// later whether another window or program has changed it since.
struct FileFingerprint {
    bool exists = false;
    uint64_t size = 0;
    uint64_t hash = 0;  // of every byte
    bool operator==(const FileFingerprint&) const = default;
};
// The fingerprint of a file holding exactly these bytes.
FileFingerprint FingerprintOf(std::string_view content);
// True when the file on disk now holds something other than what the
// fingerprint describes: a file where there was none, or other bytes. A
// file that is gone is not changed (a save overwrites nothing), and neither
// is one that cannot be read (a save meets the same fault and reports it).
// Reads the file piece by piece, never whole.
bool ChangedOnDisk(const std::filesystem::path& file, const FileFingerprint& known);

// The whole file as UTF-8 text, a leading UTF-8 byte-order mark skipped.
// Throws SongFileError when the file cannot be opened or read, is not a
// regular file (never waiting on a FIFO), or is not UTF-8 text: a UTF-16 or
// UTF-32 byte-order mark or a NUL byte anywhere.
std::string ReadTextFile(const std::filesystem::path& file);
// Like ReadTextFile, but a file that does not exist gives nothing instead of
// an error (a missing song file is a normal state; an unreadable one is not).
// When seen is given, it receives the fingerprint of the bytes read.
std::optional<std::string> ReadTextFileIfExists(const std::filesystem::path& file, FileFingerprint* seen = nullptr);

// LF, CR LF and CR each end a line; a final line ending adds no empty line.
std::vector<std::string> SplitLines(const std::string& text);
// How many lines SplitLines makes of the text, counted without making them.
size_t CountLines(std::string_view text);
// The same lines, each handed to action as a view into the text, without
// copying any of them.
template <class Action>
void ForEachLine(std::string_view text, Action action)
{
    size_t start = 0;
    const size_t n = text.size();
    while (start < n) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = n;
        action(text.substr(start, end - start));
        if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
}

// Replaces the file's content as one step: the text goes to a temporary file
// in the same folder, is flushed to disk and then renamed over the old file,
// which keeps its permissions. On failure the old file is untouched, the
// temporary file is gone and a SongFileError names the file and the reason.
// Every write first removes the temporary files that writes of the same file
// left behind when their process was killed (they may be what fills the
// disk), and a successful one looks again once it is done.
void WriteFileAtomically(const std::filesystem::path& file, const std::string& content);

// The same, for a text made piece by piece: Write sends each piece on to a
// temporary file, Commit flushes it and puts it in the file's place. A writer
// destroyed without Commit (an error on the way) removes the temporary file
// and leaves the old file as it was.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::filesystem::path& file);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(std::string_view piece);
    void Commit();

private:
    [[noreturn]] void Fail(int error);
    void ReleaseLock();

    std::filesystem::path mFile;
    std::filesystem::path mTarget;
    std::filesystem::path mTemporary;
    int mFd = -1;
    int mLockFd = -1;  // holds the temporary file's lock until the rename
};

// Creates a file that must not exist yet and writes the content into it.
// An existing file is never touched (SongFileError "File exists"); when the
// write fails, the half-written new file is removed.
void WriteNewFile(const std::filesystem::path& file, const std::string& content);
