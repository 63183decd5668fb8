#pragma once
// A compact audio player strip: play/pause, step back and forward, a position
// slider and a volume control, over QMediaPlayer + QAudioOutput.
//
// Positions and durations are seconds. Position() asks the media player
// directly, so it is cheap enough to poll every few milliseconds and is never
// older than the last seek. Each strip owns its own QMediaPlayer; two strips
// "share" a movie by opening the same file (ShareMovie), each then keeping its
// own play position.
//
// The strip takes keyboard focus and shows it with a ring. Space then plays
// and pauses; every other key typed while it has the focus goes on to its window.
#include <QString>
#include <QWidget>
#include <string>

class QAudioOutput;
class QTemporaryFile;
class QMediaPlayer;
class QSlider;
class QTimer;
class QToolButton;

class PlayerStrip : public QWidget {
    Q_OBJECT
public:
    // How far one press of a step button moves the position.
    static constexpr double StepSeconds = 1.0;
    // How long an opened file may take to tell its length before it counts
    // as one that cannot be loaded (read by SetMovie; tests shorten it).
    static constexpr int DefaultDurationWaitMs = 10000;
    int DurationWaitMs = DefaultDurationWaitMs;

    explicit PlayerStrip(QWidget* parent = nullptr);
    ~PlayerStrip() override;

    // Opens the audio file, paused at its start. False (and nothing changed,
    // the reason in whyNot) when the file does not exist, cannot be read or is
    // empty; decoding problems found later, and a length still unknown after
    // DurationWaitMs, are reported through loadFailed().
    bool SetMovie(const QString& audioPath, QString* whyNot = nullptr);
    // The opened file's path, empty when none.
    QString Movie() const { return moviePath; }
    // Opens the other strip's file in this strip (each keeps its own position).
    bool ShareMovie(const PlayerStrip* other);

    double Position() const;
    // Moves the play position, playing or paused; clamped to [0, Duration()]
    // (only from below while the duration is still unknown); NaN and
    // infinities are ignored. A time between two milliseconds goes to the later one.
    void SetPosition(double seconds);
    // The length of the opened audio; 0 until known. For an MP3 it is the
    // length its frames add up to, where the back end's differs by more than
    // LengthTolerance.
    double Duration() const;
    static constexpr double LengthTolerance = 0.05;
    bool IsPlaying() const;

    void Play();
    void Pause();

    // The underlying player, for whoever needs more than the above.
    QMediaPlayer* MediaPlayer() const { return player; }

    // Removes, from the temporary folder, the copies of songs (see OpenSource)
    // that no running editor holds: those left by a killed or crashed run.
    // Each strip holds its copy claimed as long as it plays it. Reads a
    // bounded number of the folder's entries, so that a huge temporary folder
    // does not hold up start-up. Returns how many copies were removed.
    static size_t RemoveLeftoverCopies();

signals:
    // The media has been opened and can play.
    void opened();
    void durationKnown(double seconds);
    void loadFailed(const QString& reason);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void PlayPauseClicked();
    void Step(double seconds);
    void UpdateButtons();
    void UpdateRange();
    void UpdateSlider();
    void OpenSource();
    QTemporaryFile* WriteCopy(const std::string& bytes);
    void MediaStatusChanged();
    void Preroll();
    void EndOfMedia();
    // How far a song may have moved and still count as stopped where it began.
    static constexpr qint64 StartSlackMs = 50;
    void EndPreroll();
    bool IsPaused() const;
    void FreshAudioOutput();
    void Failed(const QString& reason);

    QMediaPlayer* player = nullptr;
    QAudioOutput* audioOutput = nullptr;
    QToolButton* playButton = nullptr;
    QToolButton* backButton = nullptr;
    QToolButton* forwardButton = nullptr;
    QSlider* positionSlider = nullptr;
    QToolButton* speakerButton = nullptr;
    QSlider* volumeSlider = nullptr;
    QTimer* durationWait = nullptr;
    // The copy of the file the back end plays, when it is not the file itself.
    QTemporaryFile* playedCopy = nullptr;
    double scannedSeconds = 0;  // an MP3's length from its frames; 0 when none
    QString moviePath;
    bool prerolling = false;
    bool streamEndsAtStart = false;  // prerolled while the length was unknown
    bool playWhenLoaded = false;     // Play came while the audio was still loading
    // Play was asked for at this position (ms) and the song has not been
    // heard moving since; -1 when not.
    qint64 playedFrom = -1;
    bool failureReported = false;
    bool openReported = false;
};
