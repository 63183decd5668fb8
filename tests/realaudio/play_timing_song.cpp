// Plays the timing song through the real program as an author would: the
// application opens the song in an editor window (its file chooser answered
// with the song), "Play Metronome" and "Play Target Sounds" are checked, Play
// is pressed at the top, the song plays to its end, and the window closes,
// which ends the program. What is heard is recorded and judged outside.
//
// Usage: play_timing_song [--mp3] <work folder> [<wait ms> [<recording>]]
// The song is written into <work folder>/Timing.song/; with --mp3 its audio
// is an MP3 made from it with lame, as most songs' audio is. Play is pressed <wait
// ms> (default 0) after the song has opened, as an author who looks at the
// timeline first would. When the file that records the sound server is named,
// the player says how many frames it held at the moment Play was pressed
// ("Play pressed at recording frame N"), so that the judge can tell how long
// the song took to be heard. Exit status 0 when the song played to its end,
// 1 otherwise (the reason on stderr).
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "App.h"
#include "CueOutput.h"
#include "MainWindow.h"
#include "PlayerStrip.h"
#include "TimingSong.h"

namespace {

// Longer than the song and the slowest start-up seen (under 2 s) together.
constexpr int kPlayTimeoutMs = 45000;
// Opening the song and the cue output takes well under a second.
constexpr int kOpenTimeoutMs = 10000;
// After the song's end, time for the last cue to be heard before the window closes.
constexpr int kTailMs = 500;

class DriverApp : public App {
public:
    DriverApp(int& argc, char** argv, QString song) : App(argc, argv), mSong(std::move(song)) {}

protected:
    // The song the first time, as if picked in the Open dialog; a cancelled
    // dialog after that, so that closing the window ends the program.
    QString ChooseAudioFile() override { return std::exchange(mSong, QString()); }
    bool OpenInDefaultApplication(const QString&) override { return false; }

private:
    QString mSong;
};

MainWindow* EditorWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<MainWindow*>(w))
            return window;
    return nullptr;
}

QToolButton* PlayButton(PlayerStrip* strip)
{
    for (QToolButton* button : strip->findChildren<QToolButton*>())
        if (button->toolTip() == QStringLiteral("Play"))
            return button;
    return nullptr;
}

void Say(const char* format, double value)
{
    std::printf(format, value);
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[])
{
    const bool mp3 = argc > 1 && std::string_view(argv[1]) == "--mp3";
    const int first = mp3 ? 2 : 1;
    if (argc <= first) {
        std::fprintf(stderr, "usage: play_timing_song [--mp3] <work folder> [<wait ms> [<recording>]]\n");
        return 2;
    }
    const int waitMs = argc > first + 1 ? std::atoi(argv[first + 1]) : 0;
    const std::filesystem::path recording
        = argc > first + 2 ? std::filesystem::path(argv[first + 2]) : std::filesystem::path();
    const std::filesystem::path folder = std::filesystem::path(argv[first]) / "Timing.song";
    std::filesystem::create_directories(folder);
    const TimingSong::Layout layout = TimingSong::Standard();
    std::filesystem::path audio = TimingSong::WriteSong(folder, "Timing", layout);
    if (audio.empty()) {
        std::fprintf(stderr, "play_timing_song: cannot write the song into %s\n", folder.c_str());
        return 2;
    }
    if (mp3) {
        // Plain stereo at a high rate, so that the song's clicks stay in the
        // left channel and keep their shape for the judge.
        const std::filesystem::path wav = audio;
        audio.replace_extension(".mp3");
        const std::string command = "lame --quiet -m s -b 320 '" + wav.string() + "' '" + audio.string() + "'";
        std::error_code error;
        if (std::system(command.c_str()) != 0 || !std::filesystem::remove(wav, error)) {
            std::fprintf(stderr, "play_timing_song: cannot make %s with lame\n", audio.c_str());
            return 2;
        }
    }

    DriverApp app(argc, argv, QString::fromStdString(audio.string()));
    QTimer::singleShot(0, &app, &App::Event_NewDocument);

    int status = 1;
    const char* failure = "no editor window came up";
    enum class Stage { Opening, Playing, Ending } stage = Stage::Opening;
    QElapsedTimer sinceStart, sincePlay, sinceOpen;
    sinceStart.start();
    bool moved = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        MainWindow* w = EditorWindow();
        if (!w)
            return;
        PlayerStrip* player = w->MoviePlayer1();
        switch (stage) {
        case Stage::Opening: {
            // The cue output opens in a thread of its own; an author presses
            // Play well after it has.
            if (!w->TimelineBuilt() || !CueOutput::CurrentStatus().open) {
                if (sinceStart.elapsed() > kOpenTimeoutMs) {
                    failure = w->TimelineBuilt() ? "the cue output did not open (is the sound server reachable?)"
                                                 : "the song's timeline was not built";
                    app.quit();
                }
                return;
            }
            for (QCheckBox* box : {w->MetronomeChk(), w->TargetSoundsChk()})
                if (!box->isChecked())
                    box->click();
            if (!sinceOpen.isValid())
                sinceOpen.start();
            if (sinceOpen.elapsed() < waitMs)
                return;
            QToolButton* play = PlayButton(player);
            if (!play || !play->isEnabled() || player->Position() != 0.0) {
                failure = "the player strip offers no Play at the top of the song";
                app.quit();
                return;
            }
            std::error_code error;
            const auto recorded = recording.empty() ? 0 : std::filesystem::file_size(recording, error);
            play->click();
            sincePlay.start();
            if (!recording.empty() && !error)
                Say("Play pressed at recording frame %.0f", static_cast<double>(recorded / 8));
            stage = Stage::Playing;
            failure = "the song did not play to its end in time";
            return;
        }
        case Stage::Playing:
            if (!moved && player->Position() > 0) {
                moved = true;
                Say("play position first moved %.0f ms after Play", static_cast<double>(sincePlay.elapsed()));
            }
            if (moved && !player->IsPlaying() && player->Position() >= layout.seconds - 0.5) {
                Say("song ended %.0f ms after Play", static_cast<double>(sincePlay.elapsed()));
                stage = Stage::Ending;
                status = 0;
                QTimer::singleShot(kTailMs, w, [w] {
                    const CueOutput::Status cues = CueOutput::CurrentStatus();
                    Say("cue output latency: %.1f ms", cues.latencySeconds * 1000);
                    Say("cue output underruns: %.0f", cues.underruns);
                    Say("cue output buffer: %.0f bytes", static_cast<double>(cues.bufferBytes));
                    w->close();
                });
            } else if (sincePlay.elapsed() > kPlayTimeoutMs) {
                app.quit();
            }
            return;
        case Stage::Ending:
            return;
        }
    });
    poll.start(20);
    QTimer::singleShot(kPlayTimeoutMs + 15000 + waitMs, &app, [&app] { app.quit(); });
    app.exec();
    if (status != 0)
        std::fprintf(stderr, "play_timing_song: %s\n", failure);
    return status;
}
