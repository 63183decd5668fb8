#include "TapEstimate.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

// A number with a fixed count of decimals and "." as the decimal mark whatever
// the locale: the "0.00" and "0.000" patterns of the estimator.
std::string FixedDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    // Wide enough for any finite double in fixed notation with a few decimals.
    char buffer[400];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return {};
    return std::string(buffer, r.ptr);
}

}  // namespace

void TapEstimator::Tap(double playerPositionSeconds)
{
    mSampleTimes.push_back(playerPositionSeconds);
    if (mSampleTimes.size() > kMaxTaps)
        mSampleTimes.erase(mSampleTimes.begin());
    Recalculate();
}

void TapEstimator::Recalculate()
{
    int count = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < mSampleTimes.size(); ++i) {
        const double d = mSampleTimes[i + 1] - mSampleTimes[i];
        // A tap at or before the previous one means the player was paused,
        // stopped or moved back in between: the taps on either side belong to
        // different runs, just as across a long pause. Written so that a
        // position that is not a number starts a run too.
        if (!(d > 0.0) || d > kRunGap) {
            count = 0;
            sum = 0.0;
        } else {
            ++count;
            sum += d;
        }
    }
    if (count == 0)
        return;
    const double bpm = 60.0 / (sum / count);
    // Intervals too small for a double's quotient have no tempo either.
    if (!std::isfinite(bpm))
        return;
    mText = FixedDecimals(bpm, 2);
}

namespace TapLog {

std::string Line(double positionSeconds, const std::string& keyText)
{
    return FixedDecimals(positionSeconds, 3) + "," + keyText;
}

}  // namespace TapLog
