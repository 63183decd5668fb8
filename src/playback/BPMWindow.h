#pragma once
// The BPM Estimator: one window shared by every editor window. Every key typed
// in it is a tap at its own player's position; the estimate of the latest tap
// run shows beside "BPM:", and "To CSV..." starts a tap log that records every
// later tap.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "TapEstimate.h"

class AnchoredLayout;
class QFile;
class QKeyEvent;
class QLabel;
class QPushButton;
class PlayerStrip;

class BPMWindow : public QWidget {
    Q_OBJECT
public:
    // The open estimator, or a new one (shown at once) when none is open.
    static BPMWindow* Instance();
    // Makes the estimator's own player open the song of that editor player
    // (each keeps its own position) and brings the estimator to the front.
    // The kept taps, the estimate and an open tap log stay as they are.
    void ShowForSong(const PlayerStrip* songPlayer);

    ~BPMWindow() override;

    // Where "To CSV..." starts the tap log: an empty path means the author
    // cancelled. Defaults to the save-file dialog; tests replace it.
    std::function<QString()> ChooseLogFile;

    // The controls.
    PlayerStrip* MoviePlayer1() const { return mMoviePlayer1; }
    QLabel* Label1() const { return mLabel1; }
    QLabel* Label2() const { return mLabel2; }
    QLabel* BPMText() const { return mBPMText; }
    QPushButton* PushButton1() const { return mPushButton1; }

    // The kept tap times, oldest first (at most TapEstimator::kMaxTaps).
    const std::vector<double>& SampleTimes() const { return mSampleTimes.SampleTimes(); }
    // The path of the open tap log; empty while none has been started.
    QString LogPath() const;

    // The text a key press is logged with: the text it types, or the key's
    // name when it types nothing printable ("Return", "Left", "F5", "Ctrl+A").
    // Empty for presses that are no tap: a modifier alone, an auto-repeat.
    static QString KeyText(const QKeyEvent* event);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BPMWindow();

    void Layout();
    void CreateControls();
    void _CreateControls0();

    bool MoviePlayer1_KeyDown(const QString& key);
    void PushButton1_Action();
    bool Event_KeyDown(const QString& key);

    void Sample(const QString& key);
    void Recalculate();
    // Writes one line to the tap log and pushes it to the file; false (and
    // nothing else done) when the file refused it.
    static bool WriteLogLine(QFile& log, const std::string& line);
    void ReportLogFailure(const QString& path, const QString& reason, bool stopped);
    void FilterKeysOf(QWidget* control);

    QWidget* mClient = nullptr;
    AnchoredLayout* mLayout = nullptr;
    PlayerStrip* mMoviePlayer1 = nullptr;
    QLabel* mLabel1 = nullptr;
    QLabel* mLabel2 = nullptr;
    QLabel* mBPMText = nullptr;
    QPushButton* mPushButton1 = nullptr;

    // The kept tap times and the estimate made from them.
    TapEstimator mSampleTimes;
    // The open tap log, or none while no log has been started.
    std::unique_ptr<QFile> outStream;
};
