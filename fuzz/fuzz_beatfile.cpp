// Beat-file text as it comes from disk: reading must refuse what is not
// UTF-8 and read everything else, and a read song must survive a save and a
// reload unchanged, every line under the key it had.
#include <cstdint>
#include <string>
#include <vector>

#include "BeatFile.h"
#include "FuzzChecks.h"
#include "GeneralBeatLine.h"
#include "SongFiles.h"
#include "Text.h"

namespace {

// The beat file read by the general rules: split into lines at every line
// ending, the first line dropped, each other line trimmed and, unless empty,
// read by the general line rules and filed under its key.
SongLines GeneralRead(const std::string& text)
{
    SongLines song;
    const std::vector<std::string> lines = SplitLines(text);
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string line = Text::Trim(lines[i]);
        if (line.empty())
            continue;
        const BeatLine beatLine = GeneralBeatLine::Load(line);
        const int64_t key = beatLine.BeatHundredth();
        song.try_emplace(key, key).first->second.Append(beatLine);
    }
    return song;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzChecks::MemoryFile file;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool refuse = FuzzChecks::RefusedEncoding(text);

    SongLines song;
    try {
        song = ReadBeatFile(file.Hold(data, size));
    } catch (const SongFileError& error) {
        FuzzChecks::Check(refuse, "a UTF-8 beat file is read", error.what());
        return 0;
    }
    FuzzChecks::Check(!refuse, "a beat file that is not UTF-8 is refused", FuzzChecks::Shown(text));

    FuzzChecks::CheckSameModel(GeneralRead(FuzzChecks::AsRead(text)), song, "the beat-file reader agrees with the general rules", true);
    FuzzChecks::CheckKeysFollowBeats(song);
    FuzzChecks::CheckSaveAndReload(song);
    return 0;
}
