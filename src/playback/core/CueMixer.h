#pragma once
// The mixing behind the cue output, free of any audio API: a fixed set of
// voices, one per sound, summed into interleaved 16-bit frames of a stream
// that counts its frames from 0. The output calls Mix for every period it
// hands to the device; cues are started at a frame of that stream.
#include <cstddef>
#include <cstdint>
#include <vector>

class CueMixer {
public:
    CueMixer(int voiceCount, int channels);

    // The voice's sound, mono at the stream's rate; an empty one is silent.
    void SetClip(int voice, std::vector<float> samples);
    // Applied to every voice before the sum is clipped to the 16-bit range.
    void SetGain(float gain) { mGain = gain; }

    // Restarts the voice from its first sample at that stream frame: a voice
    // has one play head, so a new start cuts what it was playing. A frame
    // already rendered means the next frame that Mix renders. Starts further
    // ahead wait their turn; the voice plays on until then.
    void Start(int voice, int64_t frame);

    // Drops every start not yet reached: what plays goes on, nothing new
    // begins. For cues handed over ahead of time that must not sound after
    // all (playback paused or moved).
    void CancelPending();

    // Renders the next `frames` frames into out (frames * channels samples).
    void Mix(int16_t* out, int frames);

    // The next frame Mix will render.
    int64_t Rendered() const { return mRendered; }
    int Channels() const { return mChannels; }
    // True while a voice plays or waits to start.
    bool Busy() const;
    // Silence everything and count the stream from frame 0 again.
    void Reset();

    // More pending starts than this on one voice drop the oldest: nothing
    // mixes while no device takes the stream.
    static constexpr size_t kMaxPending = 16;

private:
    struct Voice {
        std::vector<float> clip;
        int64_t pos = -1;              // next sample of clip to play; -1 idle
        std::vector<int64_t> starts;   // ascending
    };
    std::vector<Voice> mVoices;
    std::vector<float> mSum;
    int mChannels;
    float mGain = 1.0f;
    int64_t mRendered = 0;
};

// Which stream frame is heard at a moment of CueClockSeconds(): the output
// reports, now and then, the frame it believes is being heard; single readings
// jitter with the device's period, so they are averaged, and a jump of more
// than kResyncSeconds (an underrun, a restarted stream) starts afresh.
class StreamClock {
public:
    explicit StreamClock(double rate) : mRate(rate) {}

    void Observe(double seconds, double heardFrame);
    bool Known() const { return mKnown; }
    // The frame heard at that moment; a guess only once Known().
    int64_t FrameAt(double seconds) const;
    // Where a cue that must be heard at hearAt starts, the earliest being
    // nextFrame: 0, a time past, or no reading yet all give nextFrame.
    int64_t StartFrame(double hearAt, int64_t nextFrame) const;
    void Reset() { mKnown = false; }

    static constexpr double kResyncSeconds = 0.05;

private:
    double mRate;
    bool mKnown = false;
    double mOffset = 0;  // heard frame minus seconds * rate
};
