// Beat-file text as it comes from disk: reading must refuse what is not
// UTF-8 and read everything else, and a read song must survive a save and a
// reload unchanged, every line under the key it had.
#include <cstdint>
#include <string>

#include "BeatFile.h"
#include "FuzzChecks.h"
#include "SongFiles.h"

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

    FuzzChecks::CheckKeysFollowBeats(song);
    FuzzChecks::CheckSaveAndReload(song);
    return 0;
}
