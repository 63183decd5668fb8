/*
 * Mixes mono clips into interleaved 16-bit frames. Each voice holds one clip, a play head and an
 * ascending list of frames at which to restart it. Mix walks the frames it renders, moving the
 * head to 0 at each due start, and then sums, scales and clips the voices. StreamClock smooths the
 * offset between reported heard frames and clock seconds, and StartFrame uses that offset to place
 * a cue at a frame.
 */
#include "CueMixer.h"

#include <algorithm>
#include <cmath>

CueMixer::CueMixer(int voiceCount, int channels)
    : mVoices(static_cast<size_t>(std::max(voiceCount, 0))), mChannels(std::max(channels, 1))
{
}

void CueMixer::SetClip(int voice, std::vector<float> samples)
{
    if (voice < 0 || voice >= static_cast<int>(mVoices.size()))
        return;
    Voice& v = mVoices[voice];
    v.clip = std::move(samples);
    v.pos = -1;
    v.starts.clear();
}

void CueMixer::Start(int voice, int64_t frame)
{
    if (voice < 0 || voice >= static_cast<int>(mVoices.size()) || mVoices[voice].clip.empty())
        return;
    std::vector<int64_t>& starts = mVoices[voice].starts;
    // A frame before mRendered becomes the next frame Mix renders: with Rendered 1000, Start(v,
    // 900) queues 1000. upper_bound keeps the list ascending and puts an equal frame after those
    // already queued.
    frame = std::max(frame, mRendered);
    starts.insert(std::upper_bound(starts.begin(), starts.end(), frame), frame);
    // Only one start is added per call, so one erase keeps the list at kMaxPending or fewer.
    if (starts.size() > kMaxPending)
        starts.erase(starts.begin());
}

void CueMixer::Mix(int16_t* out, int frames)
{
    if (frames <= 0)
        return;
    mSum.assign(static_cast<size_t>(frames), 0.0f);
    const int64_t first = mRendered;
    const int64_t end = first + frames;
    for (Voice& v : mVoices) {
        const int64_t clipSize = static_cast<int64_t>(v.clip.size());
        size_t k = 0;
        int64_t f = first;
        // Each pass plays from the head up to the next due start or the block's end, then restarts
        // the head at that start. For example, in a block of frames 0..255, with a 50-sample clip
        // at pos 30 and a start at 100, frames 0..19 take samples 30..49, the head goes idle, and
        // frames 100..149 play the clip from 0.
        while (f < end) {
            const bool startDue = k < v.starts.size() && v.starts[k] < end;
            const int64_t next = startDue ? std::max(v.starts[k], f) : end;
            if (v.pos >= 0) {
                const int64_t n = std::min(next - f, clipSize - v.pos);
                float* sum = mSum.data() + (f - first);
                const float* clip = v.clip.data() + v.pos;
                for (int64_t i = 0; i < n; ++i)
                    sum[i] += clip[i];
                v.pos += n;
                if (v.pos >= clipSize)
                    v.pos = -1;
            }
            f = next;
            if (startDue) {
                v.pos = 0;
                ++k;
            }
        }
        // Drops only the starts reached in this block; later ones wait for the next Mix.
        v.starts.erase(v.starts.begin(), v.starts.begin() + static_cast<std::ptrdiff_t>(k));
    }
    for (int i = 0; i < frames; ++i) {
        const float s = std::clamp(mSum[i] * mGain * 32767.0f, -32767.0f, 32767.0f);
        const int16_t sample = static_cast<int16_t>(std::lrint(s));
        for (int c = 0; c < mChannels; ++c)
            out[i * mChannels + c] = sample;
    }
    mRendered = end;
}

void CueMixer::CancelPending()
{
    for (Voice& v : mVoices)
        v.starts.clear();
}

bool CueMixer::Busy() const
{
    return std::any_of(mVoices.begin(), mVoices.end(), [](const Voice& v) { return v.pos >= 0 || !v.starts.empty(); });
}

void CueMixer::Reset()
{
    for (Voice& v : mVoices) {
        v.pos = -1;
        v.starts.clear();
    }
    mRendered = 0;
}

void StreamClock::Observe(double seconds, double heardFrame)
{
    const double offset = heardFrame - seconds * mRate;
    // At 44100 frames a second the resync bound is 2205 frames: a bigger jump replaces the offset,
    // and a smaller difference moves it a sixteenth of the way.
    if (!mKnown || std::abs(offset - mOffset) > kResyncSeconds * mRate) {
        mOffset = offset;
        mKnown = true;
        return;
    }
    mOffset += (offset - mOffset) / 16;
}

int64_t StreamClock::FrameAt(double seconds) const
{
    return static_cast<int64_t>(std::llround(mOffset + seconds * mRate));
}

int64_t StreamClock::StartFrame(double hearAt, int64_t nextFrame) const
{
    if (hearAt <= 0 || !mKnown)
        return nextFrame;
    return std::max(nextFrame, FrameAt(hearAt));
}
