#pragma once
// The BPM Estimator's tempo estimate and tap log lines, without widgets.
// The window, on every key tap with the key's text k:
//
//     const double t = player position in seconds;
//     if (outStream) outStream << TapLog::Line(t, k) << Text::EndOfLine;
//     estimator.Tap(t);
//     BPMText->setText(QString::fromStdString(estimator.Text()));
//
// and, when a new tap log is started, writes TapLog::kHeader as its first line.
#include <cstddef>
#include <string>
#include <vector>

class TapEstimator {
public:
    // The most tap times kept, hence at most kMaxTaps - 1 intervals.
    static constexpr std::size_t kMaxTaps = 11;
    // An interval longer than this (seconds) starts a new tap run, and so does
    // one of 0 or less (the player paused, stopped or moved back).
    static constexpr double kRunGap = 2.0;

    // Keeps the tap time (dropping the oldest beyond kMaxTaps) and recomputes
    // the estimate from the latest tap run.
    void Tap(double playerPositionSeconds);
    // "-" before the first estimate, else 60 / mean interval of the latest run
    // with two decimals ("120.00"), always a positive tempo that was tapped.
    // When the latest run has no interval yet, the previous text stays.
    const std::string& Text() const { return mText; }
    // The kept tap times, oldest first.
    const std::vector<double>& SampleTimes() const { return mSampleTimes; }

private:
    void Recalculate();

    std::vector<double> mSampleTimes;
    std::string mText = "-";
};

namespace TapLog {

inline const std::string kHeader = "Time,KeyPress";
inline const std::string kDefaultFileName = "Samples.csv";

// One tap log line without its line ending: the position with three decimals,
// a comma, the key text as typed, unquoted ("12.346,a", "12.346,,").
std::string Line(double positionSeconds, const std::string& keyText);

}  // namespace TapLog
