#pragma once
// Reading the cue sounds: a RIFF/WAVE file of integer PCM (8, 16, 24 or 32
// bits) or 32-bit float samples, any number of channels, turned into one
// channel of float samples in [-1, 1] at the rate the output asks for.
#include <optional>
#include <string_view>
#include <vector>

struct WaveSamples {
    int rate = 0;               // frames a second, as the file says
    std::vector<float> mono;    // the channels averaged
};

// Nothing when the bytes are not such a file: a compressed format, a missing
// or misplaced fmt chunk, a chunk that runs past the end, no whole frame of data.
// A data chunk longer than the file gives the frames that are there.
std::optional<WaveSamples> DecodeWave(std::string_view bytes);

// Linear interpolation from one rate to another; the length scales with the
// rate so that the sound lasts as long as before.
std::vector<float> Resample(const std::vector<float>& samples, int fromRate, int toRate);
