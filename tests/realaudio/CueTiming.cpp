#include "CueTiming.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <sstream>

#include "WaveDecode.h"

namespace CueTiming {

namespace {

using TimingSong::kFramesPerBeat;
using TimingSong::kRate;
using TimingSong::Layout;
using TimingSong::Row;

constexpr int Frames(double ms)
{
    return static_cast<int>(ms * kRate / 1000);
}

double Ms(double frames)
{
    return frames * 1000.0 / kRate;
}

// --- song clicks

// A sample at least this loud after a quiet stretch starts a click; the
// clicks start at 0.5 and stay above this for their first 16 ms.
constexpr float kClickLevel = 0.1f;
constexpr int kQuietBeforeClick = Frames(100);
// The part of a click whose pitch tells its beat.
constexpr int kPitchWindow = Frames(40);
// A click whose start was lost is found where the rest of it fits, this far
// before the first loud sample at most.
constexpr int kLostHead = Frames(45);
// Below this a click counts as damaged (part of it was not heard).
constexpr double kIntactFit = 0.98;

double GoertzelPower(const float* x, int n, double frequency)
{
    const double coeff = 2 * std::cos(2 * std::numbers::pi * frequency / kRate);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        const double s = x[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

// Normalised correlation of the template with x from frame `at` on (0 where
// x is silent there); the template may run past x's end.
double FitAt(const std::vector<float>& x, int64_t at, const std::vector<float>& t)
{
    double dot = 0, xx = 0, tt = 0;
    for (size_t k = 0; k < t.size(); ++k) {
        const int64_t i = at + static_cast<int64_t>(k);
        const double xv = i >= 0 && i < static_cast<int64_t>(x.size()) ? x[static_cast<size_t>(i)] : 0.0;
        dot += xv * t[k];
        xx += xv * xv;
        tt += static_cast<double>(t[k]) * t[k];
    }
    return xx > 1e-12 && tt > 0 ? dot / std::sqrt(xx * tt) : 0.0;
}

// --- cues: normalised cross-correlation through the FFT

using Complex = std::complex<double>;

// Radix-2 transforms of one size, with the twiddle factors of every stage
// laid out in order.
class Fft {
public:
    explicit Fft(size_t n) : mN(n)
    {
        for (size_t len = 2; len <= n; len <<= 1)
            for (size_t k = 0; k < len / 2; ++k)
                mForward.push_back(std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(len)));
        for (const Complex& w : mForward)
            mInverse.push_back(std::conj(w));
    }

    // In place; the inverse is not scaled.
    void Transform(std::vector<Complex>& a, bool inverse) const
    {
        for (size_t i = 1, j = 0; i < mN; ++i) {
            size_t bit = mN >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap(a[i], a[j]);
        }
        const Complex* w = inverse ? mInverse.data() : mForward.data();
        for (size_t half = 1; half < mN; w += half, half <<= 1)
            for (size_t i = 0; i < mN; i += 2 * half)
                for (size_t k = 0; k < half; ++k) {
                    // Spelled out: std::complex's product checks for infinities and is slow.
                    const Complex u = a[i + k], x = a[i + k + half];
                    const double re = x.real() * w[k].real() - x.imag() * w[k].imag();
                    const double im = x.real() * w[k].imag() + x.imag() * w[k].real();
                    a[i + k] = {u.real() + re, u.imag() + im};
                    a[i + k + half] = {u.real() - re, u.imag() - im};
                }
    }

private:
    size_t mN;
    std::vector<Complex> mForward, mInverse;
};

// A cue is taken where its sound fits at least this well (1 is an exact
// copy; each sound fits the others below 0.25, even in part) ...
constexpr double kCueFit = 0.45;
// ... and where it holds at least this share of the sound's energy (the
// program plays its sounds at their own level), so that the quiet tail of a
// sound is not taken for a sound of its own.
constexpr double kCueShare = 0.3;
// When the output runs dry for a moment (the machine stalled its feeding
// thread), a sound is heard in two pieces with exact silence between them.
// A run of silence this long within a sound's length marks such a split; a
// sound itself never holds one.
constexpr int kDryRun = Frames(2);
// How long the output may have run dry in the middle of a sound.
constexpr int kLongestDry = Frames(150);
// A sound fits at every period of its tone nearly as well as at its start;
// at its start it fits best, so a find must fit best within this distance.
// Two finds of different sounds closer than this are one cue, of the sound
// that fits better.
constexpr int kSameCue = Frames(25);
constexpr Cue kCues[] = {Cue::Tick, Cue::Tock, Cue::Bash, Cue::Slash};

}  // namespace

const std::vector<float>& Sounds::Of(Cue cue) const
{
    static const std::vector<float> none;
    switch (cue) {
    case Cue::Tick: return tick;
    case Cue::Tock: return tock;
    case Cue::Bash: return bash;
    case Cue::Slash: return slash;
    case Cue::None: break;
    }
    return none;
}

std::optional<Recording> ReadRawStereo(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t frames = bytes.size() / 8;
    Recording r;
    r.left.resize(frames);
    r.right.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        float pair[2];
        std::copy_n(bytes.data() + 8 * i, 8, reinterpret_cast<char*>(pair));
        r.left[i] = std::isfinite(pair[0]) ? pair[0] : 0.0f;
        r.right[i] = std::isfinite(pair[1]) ? pair[1] : 0.0f;
    }
    return r;
}

std::optional<Sounds> ReadSounds(const std::filesystem::path& folder)
{
    Sounds sounds;
    for (auto [name, target] : {std::pair{"Tick.wav", &sounds.tick}, std::pair{"Tock.wav", &sounds.tock},
                                std::pair{"Bash.wav", &sounds.bash}, std::pair{"Slash.wav", &sounds.slash}}) {
        std::ifstream in(folder / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::optional<WaveSamples> wave = DecodeWave(bytes);
        if (!wave || wave->rate != kRate || wave->mono.empty())
            return std::nullopt;
        *target = wave->mono;
    }
    return sounds;
}

std::vector<HeardClick> FindSongClicks(const std::vector<float>& song, const Layout& layout)
{
    std::vector<HeardClick> clicks;
    const int64_t n = static_cast<int64_t>(song.size());
    int64_t lastLoud = -kQuietBeforeClick - 1;
    for (int64_t i = 0; i < n; ++i) {
        if (std::abs(song[static_cast<size_t>(i)]) < kClickLevel)
            continue;
        const bool starts = i - lastLoud > kQuietBeforeClick;
        lastLoud = i;
        if (!starts)
            continue;
        // Which beat: the pitch of what follows.
        const int window = static_cast<int>(std::min<int64_t>(kPitchWindow, n - i));
        int beat = 0;
        double best = -1;
        for (int b = 0; b < layout.beats; ++b) {
            const double p = GoertzelPower(song.data() + i, window, TimingSong::ClickFrequency(b));
            if (p > best) {
                best = p;
                beat = b;
            }
        }
        // Where it starts: where the song's own click fits best. An intact
        // click fits at its first loud sample; a click whose start was lost
        // is placed where the rest of it fits.
        const std::vector<float> click = TimingSong::Click(beat);
        HeardClick heard{beat, i, FitAt(song, i, click)};
        if (heard.fit < kIntactFit)
            for (int64_t at = i - kLostHead; at <= i + 2; ++at) {
                const double fit = FitAt(song, at, click);
                if (fit > heard.fit)
                    heard = {beat, at, fit};
            }
        clicks.push_back(heard);
    }
    return clicks;
}

namespace {

// For each sound h, dot[t] = sum over k of x[t + k] * h[k] for every t at
// which h lies within x; block by block (overlap-save), so that the
// transforms stay small.
std::vector<std::vector<double>> Correlate(const std::vector<float>& x, const std::vector<const std::vector<float>*>& sounds)
{
    constexpr size_t n = 1 << 14;
    const Fft fft(n);
    size_t longest = 0;
    std::vector<std::vector<Complex>> transforms;
    for (const std::vector<float>* h : sounds) {
        longest = std::max(longest, h->size());
        std::vector<Complex> t(n);
        std::copy(h->begin(), h->begin() + static_cast<std::ptrdiff_t>(std::min(h->size(), n)), t.begin());
        fft.Transform(t, false);
        transforms.push_back(std::move(t));
    }
    std::vector<std::vector<double>> dots(sounds.size());
    if (longest == 0 || longest >= n || x.size() < longest)
        return dots;
    for (size_t s = 0; s < sounds.size(); ++s)
        dots[s].resize(x.size() - sounds[s]->size() + 1);
    const size_t hop = n - longest + 1;  // the outputs of a block that do not wrap around for any sound
    std::vector<Complex> block(n), product(n);
    for (size_t start = 0; start < x.size(); start += hop) {
        for (size_t i = 0; i < n; ++i)
            block[i] = start + i < x.size() ? x[start + i] : 0.0f;
        fft.Transform(block, false);
        for (size_t s = 0; s < sounds.size(); ++s) {
            const std::vector<Complex>& h = transforms[s];
            for (size_t k = 0; k < n; ++k)  // times the conjugate of the sound's transform
                product[k] = {block[k].real() * h[k].real() + block[k].imag() * h[k].imag(),
                              block[k].imag() * h[k].real() - block[k].real() * h[k].imag()};
            fft.Transform(product, true);
            for (size_t j = 0; j < hop && start + j < dots[s].size(); ++j)
                dots[s][start + j] = product[j].real() / n;
        }
    }
    return dots;
}

}  // namespace

std::vector<HeardCue> FindCues(const std::vector<float>& cues, const Sounds& sounds)
{
    const size_t length = cues.size();
    std::vector<double> energy(length + 1, 0.0);  // prefix sums of the squares
    for (size_t i = 0; i < length; ++i)
        energy[i + 1] = energy[i] + static_cast<double>(cues[i]) * cues[i];

    std::vector<const std::vector<float>*> all;
    for (Cue cue : kCues)
        all.push_back(&sounds.Of(cue));
    const std::vector<std::vector<double>> dots = Correlate(cues, all);
    std::vector<HeardCue> found;
    for (size_t s = 0; s < std::size(kCues); ++s) {
        const Cue cue = kCues[s];
        const std::vector<float>& sound = sounds.Of(cue);
        const size_t size = sound.size();
        const std::vector<double>& dot = dots[s];
        if (dot.empty() || size == 0)
            continue;
        double soundEnergy = 0;
        for (float v : sound)
            soundEnergy += static_cast<double>(v) * v;
        const size_t last = length - size;
        auto fit = [&](size_t t) {
            const double e = energy[t + size] - energy[t];
            return e > 1e-9 * static_cast<double>(size) ? dot[t] / std::sqrt(e * soundEnergy) : 0.0;
        };
        for (size_t t = 0; t <= last; ++t) {
            if (fit(t) < kCueFit || dot[t] < kCueShare * soundEnergy)
                continue;
            // The largest product within kSameCue either side is where an
            // exact copy starts: shifted, it can only fit less.
            const size_t from = t > static_cast<size_t>(kSameCue) ? t - kSameCue : 0;
            const size_t to = std::min(last, t + kSameCue);
            bool peak = true;
            for (size_t u = from; u <= to && peak; ++u)
                peak = dot[u] < dot[t] || (dot[u] == dot[t] && u >= t);
            if (peak)
                found.push_back({cue, static_cast<int64_t>(t), fit(t)});
        }
    }
    std::sort(found.begin(), found.end(), [](const HeardCue& a, const HeardCue& b) { return a.frame < b.frame; });
    // The second piece of a split sound is the same sound, not a second one.
    auto dryWithin = [&cues, length](int64_t from, int64_t to) {
        int run = 0;
        for (int64_t i = std::max<int64_t>(from, 0); i < std::min<int64_t>(to, static_cast<int64_t>(length)); ++i) {
            run = cues[static_cast<size_t>(i)] == 0.0f ? run + 1 : 0;
            if (run >= kDryRun)
                return true;
        }
        return false;
    };
    std::vector<HeardCue> whole;
    for (const HeardCue& h : found) {
        bool piece = false;
        // Every sound is shorter than 150 ms.
        for (auto it = whole.rbegin(); it != whole.rend() && h.frame - it->frame < Frames(150) + kLongestDry; ++it) {
            const int64_t size = static_cast<int64_t>(sounds.Of(it->cue).size());
            if (it->cue == h.cue && h.frame - it->frame < size + kLongestDry
                && dryWithin(it->frame, std::min(h.frame, it->frame + size - Frames(5)))) {
                piece = true;
                break;
            }
        }
        if (!piece)
            whole.push_back(h);
    }
    std::vector<HeardCue> merged;
    for (const HeardCue& h : whole) {
        if (!merged.empty() && h.frame - merged.back().frame < kSameCue && h.cue != merged.back().cue) {
            if (h.fit > merged.back().fit)
                merged.back() = h;
            continue;
        }
        merged.push_back(h);
    }
    return merged;
}

}  // namespace CueTiming

namespace CueTiming {

namespace {

// Two clicks are on the song's grid when the later one starts one beat after
// the earlier, within this; the song's own audio never varies so much, a
// dropped piece of it moves the rest by 40 ms.
constexpr int kOnGrid = Frames(1);

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::max<size_t>(rank, 1) - 1];
}

std::string Fixed(double value, int decimals = 1)
{
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << value;
    return out.str();
}

std::string Pad(std::string text, size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

}  // namespace

Verdict Judge(const Recording& recording, const Sounds& sounds, const Layout& layout, std::optional<int64_t> playFrame,
              double startBoundMs)
{
    Verdict v;
    std::ostringstream out;
    auto fail = [&v](const std::string& why) { v.failures.push_back(why); };

    std::vector<float> song(recording.left.size());
    for (size_t i = 0; i < song.size(); ++i)
        song[i] = recording.left[i] - recording.right[i];
    const std::vector<HeardClick> clicks = FindSongClicks(song, layout);
    const std::vector<HeardCue> cues = FindCues(recording.right, sounds);

    // Every row is judged from 1-1 on, against its own beat's click heard
    // whole: a hiccup of the song moves the clicks after it, and the rows go
    // with them.
    std::map<int, int64_t> whole;  // beat -> frame of its click heard whole
    for (const HeardClick& c : clicks)
        if (c.fit >= kIntactFit && !whole.count(c.beat))
            whole[c.beat] = c.frame;
    out << "Song clicks heard: " << clicks.size() << " of " << layout.beats << ", " << whole.size() << " whole.\n";
    if (whole.empty()) {
        fail("no click of the song is heard whole");
        v.report = out.str() + "FAIL\n  " + v.failures.back() + "\n";
        return v;
    }
    const auto first = std::find_if(clicks.begin(), clicks.end(), [](const HeardClick& c) { return c.beat == 0; });
    v.startedAtOnce = first != clicks.end();
    if (first == clicks.end()) {
        fail("the song's first click (1-1) is not heard");
    } else if (playFrame) {
        v.startMs = Ms(static_cast<double>(first->frame - *playFrame));
        out << "The song's first click is heard " << Fixed(v.startMs) << " ms after Play (bound "
            << Fixed(startBoundMs) << ").\n";
        v.startedAtOnce = v.startMs <= startBoundMs;
        if (!v.startedAtOnce)
            fail("the song is first heard " + Fixed(v.startMs) + " ms after Play, later than "
                 + Fixed(startBoundMs) + " ms");
    }
    // A click that PipeWire's null sink cut or smeared still tells that the
    // song played to its end; only its offset is then not measured.
    v.heardToEnd = std::any_of(clicks.begin(), clicks.end(),
                               [&](const HeardClick& c) { return c.beat == layout.beats - 1; });
    if (!v.heardToEnd)
        fail("the song's last click (" + TimingSong::RowLabel(2 * (layout.beats - 1)) + ") is not heard");
    for (auto it = std::next(whole.begin()); it != whole.end(); ++it) {
        const auto before = std::prev(it);
        const int64_t jump = it->second - before->second - (it->first - before->first) * int64_t{kFramesPerBeat};
        if (std::abs(jump) > kOnGrid)
            out << "The song moved by " << Fixed(Ms(static_cast<double>(jump))) << " ms before "
                << TimingSong::RowLabel(2 * it->first) << ".\n";
    }

    // Where each row is heard: at its beat's click, half a beat later for a
    // half-beat row; a beat whose click is not heard whole takes its place
    // from the nearest beat before it that is (or after it, before the first),
    // and its rows are not measured.
    const int endRow = 2 * layout.beats;  // one past the last row
    std::vector<int64_t> beatFrame(static_cast<size_t>(layout.beats));
    const auto [firstWhole, firstWholeFrame] = *whole.begin();
    for (int b = 0; b < layout.beats; ++b) {
        const auto c = whole.find(b);
        beatFrame[static_cast<size_t>(b)] = c != whole.end() ? c->second
                                            : b < firstWhole ? firstWholeFrame - int64_t{firstWhole - b} * kFramesPerBeat
                                                             : beatFrame[static_cast<size_t>(b) - 1] + kFramesPerBeat;
    }
    auto rowFrame = [&](int row) {
        return beatFrame[static_cast<size_t>(row / 2)] + (row % 2) * kFramesPerBeat / 2;
    };
    std::map<int, std::vector<HeardCue>> heard;
    std::vector<HeardCue> beforeStart, afterEnd;
    for (const HeardCue& c : cues) {
        if (c.frame < rowFrame(0) - kFramesPerBeat / 4) {
            beforeStart.push_back(c);
            continue;
        }
        if (c.frame > rowFrame(endRow - 1) + kFramesPerBeat / 4) {
            afterEnd.push_back(c);
            continue;
        }
        int row = 0;
        while (row + 1 < endRow && std::abs(rowFrame(row + 1) - c.frame) < std::abs(rowFrame(row) - c.frame))
            ++row;
        heard[row].push_back(c);
    }
    std::map<int, Cue> expected;
    for (const Row& r : TimingSong::ExpectedCues(layout))
        expected[r.halfBeat] = r.cue;
    // A cue heard so early or so late that it lies nearer the row before or
    // after its own still belongs to its own row, when that row wants its
    // kind and has not got it and the row it lies in does not want it: it
    // is a cue out of time (an output that ran dry), which the offsets judge,
    // not a stray sound and a missing one.
    auto wanted = [&](int row) {
        const auto e = expected.find(row);
        return e == expected.end() ? Cue::None : e->second;
    };
    auto holds = [&](int row, Cue cue) {
        const auto h = heard.find(row);
        return h != heard.end()
               && std::any_of(h->second.begin(), h->second.end(), [cue](const HeardCue& c) { return c.cue == cue; });
    };
    for (int row = 0; row < endRow; ++row) {
        std::vector<HeardCue>& got = heard[row];
        for (auto it = got.begin(); it != got.end();) {
            int home = -1;
            if (it->cue != wanted(row))
                for (int next : {row - 1, row + 1})
                    if (next >= 0 && next < endRow && wanted(next) == it->cue && !holds(next, it->cue)) {
                        home = next;
                        break;
                    }
            if (home < 0) {
                ++it;
                continue;
            }
            heard[home].push_back(*it);
            it = got.erase(it);
        }
    }

    out << "\nrow     expected  heard (offset ms from the song's click)\n";
    std::vector<double> offsets;
    for (int row = 0; row < endRow; ++row) {
        const auto e = expected.find(row);
        const Cue want = e == expected.end() ? Cue::None : e->second;
        std::vector<HeardCue> got = heard[row];
        if (want == Cue::None && got.empty())
            continue;
        std::string line = Pad(TimingSong::RowLabel(row), 8) + Pad(TimingSong::CueName(want), 10);
        std::vector<std::string> notes;
        bool first = true;
        int matches = 0;
        for (const HeardCue& c : got) {
            const double offset = Ms(static_cast<double>(c.frame - rowFrame(row)));
            line += std::string(first ? "" : ", ") + TimingSong::CueName(c.cue) + " " + (offset >= 0 ? "+" : "")
                    + Fixed(offset);
            first = false;
            if (c.cue == want) {
                if (++matches == 1 && whole.count(row / 2))
                    offsets.push_back(offset);
            } else if ((want == Cue::Tick && c.cue == Cue::Tock) || (want == Cue::Tock && c.cue == Cue::Tick)) {
                ++v.wrong;
                notes.push_back("WRONG: " + std::string(TimingSong::CueName(c.cue)) + " for " + TimingSong::CueName(want));
            } else {
                ++v.extras;
                notes.push_back("EXTRA: " + std::string(TimingSong::CueName(c.cue)));
            }
        }
        const bool wrongInstead = !notes.empty() && notes.front().starts_with("WRONG");
        if (want != Cue::None && matches == 0 && !wrongInstead) {
            ++v.misses;
            notes.push_back("MISSING");
        }
        if (matches > 1) {
            v.doubles += matches - 1;
            notes.push_back("DOUBLE");
        }
        if (got.empty())
            line += "-";
        if (!whole.count(row / 2))
            notes.push_back("(no whole song click on this beat: not measured)");
        for (const std::string& n : notes)
            line += "   " + n;
        out << line << "\n";
    }
    for (const HeardCue& c : afterEnd) {
        ++v.extras;
        out << "after the song's last row: " << TimingSong::CueName(c.cue) << " at "
            << Fixed(Ms(static_cast<double>(c.frame)) / 1000, 3) << " s   EXTRA\n";
    }
    // Before the song starts the window may sound the row it opens on (the
    // first row is selected, and a move while stopped is sounded at once):
    // that is no cue of the playing song, and is only shown.
    out << "\nBefore the song, not judged:";
    for (const HeardCue& c : beforeStart)
        out << " " << TimingSong::CueName(c.cue) << " at " << Fixed(Ms(static_cast<double>(c.frame)) / 1000, 3) << " s;";
    out << (beforeStart.empty() ? " nothing heard.\n" : "\n");

    v.measured = static_cast<int>(offsets.size());
    if (!offsets.empty()) {
        v.medianMs = Percentile(offsets, 0.5);
        std::vector<double> spread;
        for (double o : offsets)
            spread.push_back(std::abs(o - v.medianMs));
        v.spreadMs = Percentile(spread, 0.95);
    }
    out << "\nOffsets (heard cue minus heard song click): " << v.measured << " measured, median "
        << Fixed(v.medianMs) << " ms (bound +-" << Fixed(kMedianBoundMs) << "), p95 of |offset - median| "
        << Fixed(v.spreadMs) << " ms (bound " << Fixed(kSpreadBoundMs) << ")";
    if (!offsets.empty())
        out << ", earliest " << Fixed(*std::min_element(offsets.begin(), offsets.end())) << ", latest "
            << Fixed(*std::max_element(offsets.begin(), offsets.end()));
    out << ".\nMisses " << v.misses << ", doubles " << v.doubles << ", wrong Tick/Tock " << v.wrong << ", extra sounds "
        << v.extras << ".\n";

    // A late start is a matter of timing, which a stalled machine can spoil.
    const size_t lateStart = playFrame && !v.startedAtOnce && first != clicks.end() ? 1 : 0;
    const bool structural = v.failures.size() > lateStart || v.doubles || v.wrong || v.extras || v.measured == 0;
    if (v.misses)
        fail(std::to_string(v.misses) + " row(s) without their sound");
    if (v.doubles)
        fail(std::to_string(v.doubles) + " sound(s) heard twice");
    if (v.wrong)
        fail(std::to_string(v.wrong) + " metronome click(s) of the wrong kind");
    if (v.extras)
        fail(std::to_string(v.extras) + " sound(s) where none belongs");
    if (v.measured == 0)
        fail("no cue to measure");
    else if (std::abs(v.medianMs) > kMedianBoundMs)
        fail("median offset " + Fixed(v.medianMs) + " ms lies beyond +-" + Fixed(kMedianBoundMs) + " ms");
    if (v.measured && v.spreadMs > kSpreadBoundMs)
        fail("p95 of |offset - median| is " + Fixed(v.spreadMs) + " ms, above " + Fixed(kSpreadBoundMs) + " ms");

    v.passed = v.failures.empty();
    v.timingOrMissesOnly = !v.passed && !structural;
    out << (v.passed ? "PASS" : "FAIL");
    for (const std::string& f : v.failures)
        out << "\n  " << f;
    out << "\n";
    v.report = out.str();
    return v;
}

}  // namespace CueTiming
