#pragma once
// The song that the real-audio test plays, and what the editor must sound for
// it. Its clicks are in the left channel only, while the editor's cues are
// mono, so in a recording of both the right channel holds the cues alone and
// left minus right the song alone. Each beat's click has a pitch of its own,
// so a click heard in the recording tells which beat it is even when the
// song's start-up lost the clicks before it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TimingSong {

constexpr int kRate = 44100;
constexpr int kBpm = 120;
constexpr int kFramesPerBeat = kRate * 60 / kBpm;

enum class Cue { None, Tick, Tock, Bash, Slash };
const char* CueName(Cue cue);

// A row of the song that must sound, in half beats from the first beat:
// 0 is 1-1, 1 is 1-1+, 2 is 1-2.
struct Row {
    int halfBeat = 0;
    Cue cue = Cue::None;
};

// beats whole beats, each with a click; targets on half-beat rows only, so
// that no target sound overlaps a metronome click.
struct Layout {
    int beats = 0;
    std::vector<Row> targets;  // Bash or Slash, ascending
    double seconds = 0;        // the song's length
};

// About 31 s: 62 beats, targets on 1-1+ and on the half beat after every
// even-numbered beat of a measure, Bash and Slash in turn.
Layout Standard();
// A shorter song of the same kind (for synthetic recordings).
Layout Short(int beats);

// "measure-beat" of a row, with "+" for a half-beat row: 3 -> "1-2+".
std::string RowLabel(int halfBeat);

// The pitch of beat n's click; neighbouring beats are far enough apart that a
// 40 ms click tells them apart.
double ClickFrequency(int beat);
// Beat n's click, mono at kRate: full amplitude at its first frame, so that
// its start is sharp, dying away within 50 ms.
std::vector<float> Click(int beat);

// Every row that must sound, ascending: the metronome on each whole beat
// (Tick on a measure's first beat, Tock on the others) and the targets.
std::vector<Row> ExpectedCues(const Layout& layout);

std::string MetaFileText();
std::string BeatFileText(const Layout& layout);
// Interleaved 16-bit stereo at kRate: the clicks in the left channel, silence in the right.
std::vector<int16_t> SongFrames(const Layout& layout);

// Writes "<folder>/<base>.wav", "<base>-meta.txt" and "<base>-beatdata.csv";
// the folder must exist. Returns the audio file's path, empty on failure.
std::filesystem::path WriteSong(const std::filesystem::path& folder, const std::string& base, const Layout& layout);

}  // namespace TimingSong
