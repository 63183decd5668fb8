#include "PlayerStrip.h"

#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMediaPlayer>
#include <QProxyStyle>
#include <QSlider>
#include <QStyle>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "Mp3Frames.h"
#include "SongSinkTuning.h"

#include "FocusRing.h"
#include "Leftovers.h"

namespace {

// The name of a song's copy in the temporary folder.
constexpr const char* kCopyTemplate = "korvane-XXXXXX.mp3";

QToolButton* MakeButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(16, 16));
    return button;
}

// A click on the position bar moves the knob there, as in any media player,
// rather than one page step towards the click.
class ClickToPositionStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

PlayerStrip::PlayerStrip(QWidget* parent) : QWidget(parent)
{
    // The strip as a whole is the focus stop; its parts take no focus, so that
    // no key typed while it has the focus is eaten by a button or slider.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);

    player = new QMediaPlayer(this);
    SongSinkTuning::Install();
    audioOutput = new QAudioOutput(this);
    player->setAudioOutput(audioOutput);

    playButton = MakeButton(this, QStyle::SP_MediaPlay, tr("Play"));
    backButton = MakeButton(this, QStyle::SP_MediaSeekBackward, tr("Step back"));
    forwardButton = MakeButton(this, QStyle::SP_MediaSeekForward, tr("Step forward"));
    backButton->setAutoRepeat(true);
    forwardButton->setAutoRepeat(true);

    positionSlider = new QSlider(Qt::Horizontal, this);
    positionSlider->setFocusPolicy(Qt::NoFocus);
    positionSlider->setRange(0, 0);
    auto* clickStyle = new ClickToPositionStyle();
    clickStyle->setParent(positionSlider);
    positionSlider->setStyle(clickStyle);

    speakerButton = MakeButton(this, QStyle::SP_MediaVolume, tr("Mute"));
    speakerButton->setCheckable(true);
    volumeSlider = new QSlider(Qt::Horizontal, this);
    volumeSlider->setFocusPolicy(Qt::NoFocus);
    volumeSlider->setRange(0, 100);
    volumeSlider->setValue(100);
    volumeSlider->setFixedWidth(60);
    volumeSlider->setToolTip(tr("Volume"));
    audioOutput->setVolume(1.0f);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    layout->addWidget(playButton);
    layout->addWidget(backButton);
    layout->addWidget(forwardButton);
    layout->addWidget(positionSlider, 1);
    layout->addWidget(speakerButton);
    layout->addWidget(volumeSlider);

    connect(playButton, &QToolButton::clicked, this, &PlayerStrip::PlayPauseClicked);
    connect(backButton, &QToolButton::clicked, this, [this] { Step(-StepSeconds); });
    connect(forwardButton, &QToolButton::clicked, this, [this] { Step(StepSeconds); });
    // Every move of the knob by the author (drag or click) reaches the player.
    connect(positionSlider, &QSlider::actionTriggered, this,
            [this](int) { SetPosition(positionSlider->sliderPosition() / 1000.0); });
    connect(volumeSlider, &QSlider::valueChanged, this, [this](int value) { audioOutput->setVolume(value / 100.0f); });
    connect(speakerButton, &QToolButton::toggled, this, [this](bool muted) {
        audioOutput->setMuted(muted || prerolling);
        speakerButton->setIcon(style()->standardIcon(muted ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
    });

    connect(player, &QMediaPlayer::playbackStateChanged, this, &PlayerStrip::UpdateButtons);
    connect(player, &QMediaPlayer::positionChanged, this, &PlayerStrip::UpdateSlider);
    connect(player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        if (playedFrom >= 0 && ms > playedFrom + StartSlackMs)
            playedFrom = -1;
    });
    connect(player, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        UpdateRange();
        if (ms > 0) {
            durationWait->stop();
            EndPreroll();
            emit durationKnown(Duration());
        }
    });
    connect(player, &QMediaPlayer::mediaStatusChanged, this, &PlayerStrip::MediaStatusChanged);
    connect(player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& text) {
        if (error != QMediaPlayer::NoError)
            Failed(text);
    });

    durationWait = new QTimer(this);
    durationWait->setSingleShot(true);
    connect(durationWait, &QTimer::timeout, this, [this] {
        if (player->duration() <= 0)
            Failed(tr("The length of the audio could not be found."));
    });

    UpdateButtons();
    new FocusRing(this);
}

PlayerStrip::~PlayerStrip()
{
    // Stop before the output goes, so the backend does not play into a dead sink.
    player->stop();
}

bool PlayerStrip::SetMovie(const QString& audioPath, QString* whyNot)
{
    const QFileInfo info(audioPath);
    const QString refusal = audioPath.isEmpty()  ? tr("No file was given.")
                            : !info.exists()     ? tr("The file does not exist.")
                            : !info.isFile()     ? tr("It is a folder, not a file.")
                            : !info.isReadable() ? tr("The file cannot be read (permission denied).")
                            : info.size() == 0   ? tr("The file is empty.")
                                                 : QString();
    if (!refusal.isEmpty()) {
        if (whyNot)
            *whyNot = refusal;
        return false;
    }
    moviePath = info.absoluteFilePath();
    failureReported = false;
    openReported = false;
    streamEndsAtStart = false;
    playWhenLoaded = false;
    playedFrom = -1;
    EndPreroll();
    player->stop();
    OpenSource();
    durationWait->start(DurationWaitMs);
    UpdateButtons();
    UpdateSlider();
    return true;
}

bool PlayerStrip::ShareMovie(const PlayerStrip* other)
{
    if (!other || other == this)
        return false;
    if (other->Movie() == moviePath && !moviePath.isEmpty())
        return true;
    return SetMovie(other->Movie());
}

void PlayerStrip::OpenSource()
{
    // An MP3 without a length header is played from a copy with one: the back
    // end would otherwise estimate the length from the first frames, and end
    // every seek's stream at that estimate (or refuse a seek past it).
    scannedSeconds = 0;
    QTemporaryFile* previous = playedCopy;
    playedCopy = nullptr;
    if (QFileInfo(moviePath).suffix().compare(QStringLiteral("mp3"), Qt::CaseInsensitive) == 0) {
        QFile file(moviePath);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
        if (const auto stream = ScanMp3(view)) {
            scannedSeconds = stream->Seconds();
            if (const std::string withHeader = WithSeekHeader(view, *stream); !withHeader.empty())
                playedCopy = WriteCopy(withHeader);
        }
    }
    player->setSource(QUrl::fromLocalFile(playedCopy ? playedCopy->fileName() : moviePath));
    // The back end has let go of the copy it played before (and a file still
    // open would only lose its name).
    delete previous;
    UpdateRange();
}

QTemporaryFile* PlayerStrip::WriteCopy(const std::string& bytes)
{
    const auto size = static_cast<qint64>(bytes.size());
    for (int attempt = 0; attempt < 10; ++attempt) {
        auto* copy = new QTemporaryFile(QDir::tempPath() + QLatin1Char('/') + QLatin1String(kCopyTemplate), this);
        if (!copy->open()) {
            delete copy;
            break;
        }
        // Claimed for as long as the copy is open, so that another run's
        // clean-up leaves it alone; one that took the new file for a leftover
        // before the claim is removing it, and the copy is made anew.
        if (!ClaimNewFile(copy->handle(), QFile::encodeName(copy->fileName()).toStdString())) {
            copy->setAutoRemove(false);
            delete copy;
            continue;
        }
        if (copy->write(bytes.data(), size) == size && copy->flush())
            return copy;
        delete copy;
        break;
    }
    // No room for the copy: the file plays as it is, its length estimated.
    return nullptr;
}

size_t PlayerStrip::RemoveLeftoverCopies()
{
    // Enough for any temporary folder in ordinary use, read in a few tens of
    // milliseconds; copies beyond it wait for a later start.
    constexpr size_t maxEntries = 100000;
    return RemoveUnclaimedFiles(
        QFile::encodeName(QDir::tempPath()).toStdString(),
        [](const std::string& name) { return MatchesNameTemplate(name, kCopyTemplate); }, maxEntries);
}

double PlayerStrip::Position() const
{
    return player->position() / 1000.0;
}

void PlayerStrip::SetPosition(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    const double duration = Duration();
    seconds = std::max(0.0, seconds);
    if (duration > 0)
        seconds = std::min(seconds, duration);
    // The player counts whole milliseconds. Round up, so that a position asked
    // for (a row's time plus 10 ms, after selecting a row) is never lost to
    // rounding: a few tenths of a millisecond before it can still lie in the
    // row before. The nanosecond of slack keeps a time that is already a whole
    // millisecond, give or take the error of the multiplication, where it is.
    player->setPosition(qint64(std::ceil(seconds * 1000.0 - 1e-6)));
    UpdateSlider();
}

double PlayerStrip::Duration() const
{
    const double backEnd = std::max<qint64>(0, player->duration()) / 1000.0;
    // An MP3's frames, counted, give its length exactly; the back end's may
    // be an estimate.
    if (scannedSeconds > 0 && (backEnd <= 0 || std::abs(backEnd - scannedSeconds) > LengthTolerance))
        return scannedSeconds;
    return backEnd;
}

bool PlayerStrip::IsPlaying() const
{
    return player->playbackState() == QMediaPlayer::PlayingState;
}

void PlayerStrip::Play()
{
    if (moviePath.isEmpty())
        return;
    // A Play before the back end has finished loading can end at once where
    // it starts (a busy machine may tell the length before that): it waits.
    if (player->mediaStatus() == QMediaPlayer::LoadingMedia) {
        playWhenLoaded = true;
        return;
    }
    // The preroll's pause ended the stream where the length known then said:
    // at 0, so that this Play would end at once. Stopping seeks again, now up
    // to the whole length.
    if (streamEndsAtStart && player->duration() > 0) {
        streamEndsAtStart = false;
        const qint64 at = player->position();
        player->stop();
        if (at > 0)
            player->setPosition(at);
    }
    // A Play that does not resume a pause starts the song's audio output
    // afresh. GStreamer's PulseAudio sink, prerolled and left waiting (after
    // opening, Stop, the song's end or a seek while stopped), starts its
    // sound as late as it waited, on PulseAudio and on PipeWire alike, while
    // the position runs on: a song open for ten seconds was heard ten seconds
    // after Play. A new sink, linked in place of the old one, starts within its
    // buffer's length; the position and the loaded length are kept. A Play
    // while playing changes nothing, and keeps the sink that is sounding.
    if (!IsPaused() && !IsPlaying())
        FreshAudioOutput();
    playedFrom = player->position();
    player->play();
}

bool PlayerStrip::IsPaused() const
{
    return player->playbackState() == QMediaPlayer::PausedState && !prerolling;
}

void PlayerStrip::FreshAudioOutput()
{
    // Qt takes the output out of the pipeline (its sink to NULL, which closes
    // the server's stream) and links it in again; the pipeline's next state
    // change flushes to the current position, so the song is read afresh into
    // the new sink from where it stood.
    player->setAudioOutput(nullptr);
    player->setAudioOutput(audioOutput);
}

void PlayerStrip::EndOfMedia()
{
    // Some streams (Layer II frames, on a busy machine) end where a Play
    // begins, long before the song's end: the Play is then made once more,
    // which starts the stream afresh with the whole length known.
    const qint64 from = std::exchange(playedFrom, -1);
    if (from < 0 || player->position() > from + StartSlackMs || player->duration() <= from + StartSlackMs)
        return;
    player->play();
    if (from > 0)
        player->setPosition(from);
}

void PlayerStrip::Pause()
{
    playWhenLoaded = false;
    playedFrom = -1;
    player->pause();
}

void PlayerStrip::PlayPauseClicked()
{
    if (IsPlaying())
        Pause();
    else
        Play();
}

void PlayerStrip::keyPressEvent(QKeyEvent* event)
{
    // Space plays and pauses, as on any media control; a held Space does not
    // toggle on every repeat.
    if (event->key() == Qt::Key_Space && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            PlayPauseClicked();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PlayerStrip::Step(double seconds)
{
    SetPosition(Position() + seconds);
}

void PlayerStrip::UpdateButtons()
{
    const bool playing = IsPlaying();
    playButton->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    playButton->setToolTip(playing ? tr("Pause") : tr("Play"));
    const bool hasMovie = !moviePath.isEmpty();
    playButton->setEnabled(hasMovie);
    backButton->setEnabled(hasMovie);
    forwardButton->setEnabled(hasMovie);
    positionSlider->setEnabled(hasMovie);
}

void PlayerStrip::UpdateRange()
{
    positionSlider->setRange(0, int(std::min<double>(std::round(Duration() * 1000.0), INT_MAX)));
}

void PlayerStrip::UpdateSlider()
{
    if (positionSlider->isSliderDown())
        return;
    const QSignalBlocker block(positionSlider);
    positionSlider->setValue(int(std::min<qint64>(player->position(), INT_MAX)));
}

void PlayerStrip::MediaStatusChanged()
{
    switch (player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        if (!openReported) {
            openReported = true;
            // A Play that waited tells the length as well as a preroll would.
            if (player->duration() <= 0 && !playWhenLoaded)
                Preroll();
            emit opened();
        }
        if (std::exchange(playWhenLoaded, false))
            Play();
        break;
    case QMediaPlayer::EndOfMedia:
        EndOfMedia();
        break;
    case QMediaPlayer::InvalidMedia:
        Failed(player->errorString());
        break;
    default:
        break;
    }
}

void PlayerStrip::Preroll()
{
    // Some MP3s tell their length only once the pipeline has decoded a
    // little. Pausing decodes without playing and without moving; the output
    // stays muted until the length is known so that nothing can be heard.
    if (player->playbackState() != QMediaPlayer::StoppedState)
        return;
    prerolling = true;
    streamEndsAtStart = true;
    audioOutput->setMuted(true);
    player->pause();
}

void PlayerStrip::EndPreroll()
{
    if (!prerolling)
        return;
    prerolling = false;
    audioOutput->setMuted(speakerButton->isChecked());
}

void PlayerStrip::Failed(const QString& reason)
{
    if (failureReported)
        return;
    failureReported = true;
    durationWait->stop();
    EndPreroll();
    emit loadFailed(reason.isEmpty() ? tr("The file holds no audio that can be played.") : reason);
}
