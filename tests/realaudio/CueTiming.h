#pragma once
// The judge of a recording of the timing song played with the metronome and
// the target sounds on: which cues were heard, on which rows, and how far
// each lay from the song's own click of its beat as heard in the same
// recording. The wall clock plays no part: the song may start late or stutter
// at first, and only what was heard together counts.
//
// The recording is stereo at TimingSong::kRate. The song's clicks are in its
// left channel only and the cues are mono, so the right channel holds the
// cues alone and left minus right the song alone.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TimingSong.h"

namespace CueTiming {

using TimingSong::Cue;

// How far the median of the offsets (heard cue minus heard song click) may
// lie from 0, and how far, at the 95th percentile, single offsets may lie from
// that median. On the machines the tests run on (PulseAudio and PipeWire null
// sinks) the medians come out within a few ms of 0: -5 to +1 ms on
// PulseAudio, +2 to +4 ms on PipeWire in the takes whose null sink kept
// time. The 95th percentiles come out under 10 ms on a quiet machine: those
// machines stall a thread for 20 to 60 ms every few seconds, and now and then
// for longer than the cue output's buffer, which then runs dry, and the cues
// around it come late or early until its clock has caught up.
constexpr double kMedianBoundMs = 10.0;
constexpr double kSpreadBoundMs = 25.0;
// How long after Play the song's first click may be heard. On PulseAudio it
// came 97 to 142 ms after Play: the pipeline's latency (the song sink's
// buffer) and a few ms of the server's. On PipeWire, through its PulseAudio
// service, 126 to 205 ms: the pipeline's latency there is 74 ms, and the
// server takes 60 ms more to start a new stream and hands the recorder its
// sound in larger pieces, so the moment of Play reads early; the takes there
// are held to kStartBoundOnPipeWireMs. Before Play started a new stream, a
// song open for 10 s was heard 11.7 s after Play on either server.
constexpr double kStartBoundMs = 150.0;
constexpr double kStartBoundOnPipeWireMs = 250.0;

struct Recording {
    std::vector<float> left, right;
};
// Raw interleaved 32-bit float stereo (as `parec --format=float32le
// --channels=2 --raw` records it); nothing when the file cannot be read.
std::optional<Recording> ReadRawStereo(const std::filesystem::path& file);

// The four cue sounds, mono at TimingSong::kRate.
struct Sounds {
    std::vector<float> tick, tock, bash, slash;
    const std::vector<float>& Of(Cue cue) const;
};
// The sounds from "<folder>/Tick.wav" and the others; nothing when one is
// missing or not at TimingSong::kRate.
std::optional<Sounds> ReadSounds(const std::filesystem::path& folder);

// A song click found in the recording: which beat its pitch says, the frame
// at which it starts, and how well the song's own click fits there (1 fits
// exactly; less when part of it was lost).
struct HeardClick {
    int beat = 0;
    int64_t frame = 0;
    double fit = 0;
};
std::vector<HeardClick> FindSongClicks(const std::vector<float>& song, const TimingSong::Layout& layout);

// A cue found in the recording: which sound fits best, where it starts.
struct HeardCue {
    Cue cue = Cue::None;
    int64_t frame = 0;
    double fit = 0;
};
std::vector<HeardCue> FindCues(const std::vector<float>& cues, const Sounds& sounds);

struct Verdict {
    bool passed = false;
    std::vector<std::string> failures;  // one line each
    int measured = 0;                   // offsets that count
    double medianMs = 0;
    double spreadMs = 0;                // p95 of |offset - median|
    double startMs = 0;                 // Play to the song's first click, when Play's frame is known
    bool startedAtOnce = false;         // that first click heard, within kStartBoundMs when Play's frame is known
    bool heardToEnd = false;            // the song's last click heard
    int misses = 0, doubles = 0, wrong = 0, extras = 0;
    // Failed, but only on timing or missing sounds: what a stalled machine
    // can do to a good program, worth a second take.
    bool timingOrMissesOnly = false;
    std::string report;                 // the table and the summary
};

// playFrame: the recording's frame at which Play was pressed, when known;
// the song's first click must then be heard within startBoundMs of it.
Verdict Judge(const Recording& recording, const Sounds& sounds, const TimingSong::Layout& layout,
              std::optional<int64_t> playFrame = std::nullopt, double startBoundMs = kStartBoundMs);

}  // namespace CueTiming
