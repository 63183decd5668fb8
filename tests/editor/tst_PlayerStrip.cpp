#include "PlayerStrip.h"

#include <QApplication>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QToolButton>
#include <QFile>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cmath>
#include <cstring>
#include <gst/gst.h>
#include <limits>

#include "TestSupport.h"

namespace {

// The strip's window: records the keys that reach it.
class KeyWindow : public QWidget {
public:
    QString typed;
    void keyPressEvent(QKeyEvent* e) override { typed += e->text(); }
};

// Counts the sinks that GStreamer's automatic audio output opens: one each
// time the song's output starts afresh (with no sound server, a silent one).
std::atomic<int> openedSinks = 0;

gboolean CountOpenedSink(GSignalInvocationHint*, guint count, const GValue* params, gpointer)
{
    if (count >= 1 && G_VALUE_HOLDS_OBJECT(&params[0])
        && std::strcmp(G_OBJECT_TYPE_NAME(g_value_get_object(&params[0])), "GstAutoAudioSink") == 0)
        ++openedSinks;
    return TRUE;
}

void CountOpenedSinks()
{
    static const bool installed = [] {
        const guint signal = g_signal_lookup("element-added", GST_TYPE_BIN);
        return signal != 0 && g_signal_add_emission_hook(signal, 0, CountOpenedSink, nullptr, nullptr) != 0;
    }();
    QVERIFY(installed);
}

}  // namespace

class TestPlayerStrip : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir.isValid()); QVERIFY(TestSupport::WriteWav(dir.filePath("song.wav"), 3.0, 44100)); }
    void opensAndKnowsItsDuration();
    void anMp3TellsItsLengthWithoutPlayingOrSound_data();
    void anMp3TellsItsLengthWithoutPlayingOrSound();
    void everyMp3PlaysAndSeeksItsWholeLength_data();
    void everyMp3PlaysAndSeeksItsWholeLength();
    void positionWhilePaused();
    void playsAndPauses();
    void aPlayThatDoesNotResumeStartsTheOutputAfresh();
    void aClickOnThePositionBarMovesThere();
    void missingAndInvalidFiles();
    void sharedMovieKeepsOwnPosition();
    void keysGoOnToTheWindow();
    void spacePlaysAndPausesWhileFocused();

private:
    // Opens the test song and waits for its duration.
    static void Open(PlayerStrip& strip, const QString& path)
    {
        QSignalSpy known(&strip, &PlayerStrip::durationKnown);
        QVERIFY(strip.SetMovie(path));
        QTRY_VERIFY(known.count() > 0);
    }
    QTemporaryDir dir;
};

void TestPlayerStrip::opensAndKnowsItsDuration()
{
    PlayerStrip strip;
    QCOMPARE(strip.Duration(), 0.0);
    QCOMPARE(strip.Movie(), QString());
    QSignalSpy opened(&strip, &PlayerStrip::opened);
    QSignalSpy known(&strip, &PlayerStrip::durationKnown);
    QSignalSpy failed(&strip, &PlayerStrip::loadFailed);
    QVERIFY(strip.SetMovie(dir.filePath("song.wav")));
    QCOMPARE(strip.Movie(), dir.filePath("song.wav"));
    QTRY_VERIFY(known.count() > 0);
    QTRY_COMPARE(opened.count(), 1);
    QVERIFY(std::abs(known.last().at(0).toDouble() - 3.0) < 0.01);
    QVERIFY(std::abs(strip.Duration() - 3.0) < 0.01);
    QCOMPARE(strip.Position(), 0.0);
    QVERIFY(!strip.IsPlaying());
    QCOMPARE(failed.count(), 0);
}

void TestPlayerStrip::anMp3TellsItsLengthWithoutPlayingOrSound_data()
{
    QTest::addColumn<bool>("mutedByUser");
    QTest::newRow("sound on") << false;
    QTest::newRow("muted") << true;
}

// Some MP3s tell their length only once decoding has begun, which a stopped
// player never does.
void TestPlayerStrip::anMp3TellsItsLengthWithoutPlayingOrSound()
{
    QFETCH(bool, mutedByUser);
    const QString mp3 = dir.filePath("song.mp3");
    QVERIFY2(QFileInfo::exists(mp3) || TestSupport::WriteMp3(mp3, 3.0), "lame is missing: run scripts/setup");
    PlayerStrip strip;
    QAudioOutput* output = strip.MediaPlayer()->audioOutput();
    QToolButton* speaker = nullptr;
    for (QToolButton* b : strip.findChildren<QToolButton*>())
        if (b->toolTip() == "Mute")
            speaker = b;
    QVERIFY(speaker);
    speaker->setChecked(mutedByUser);
    QVector<bool> mutedWhenPaused;
    connect(strip.MediaPlayer(), &QMediaPlayer::playbackStateChanged, &strip, [&](QMediaPlayer::PlaybackState s) {
        if (s == QMediaPlayer::PausedState)
            mutedWhenPaused << output->isMuted();
    });
    QSignalSpy known(&strip, &PlayerStrip::durationKnown);
    QSignalSpy failed(&strip, &PlayerStrip::loadFailed);
    QVERIFY(strip.SetMovie(mp3));
    QTRY_VERIFY_WITH_TIMEOUT(known.count() > 0, 5000);
    // lame pads the end a little.
    QVERIFY2(strip.Duration() > 2.99 && strip.Duration() < 3.3, qPrintable(QString::number(strip.Duration())));
    QCOMPARE(strip.Position(), 0.0);
    QVERIFY(!strip.IsPlaying());
    for (bool muted : mutedWhenPaused)
        QVERIFY(muted);
    QCOMPARE(output->isMuted(), mutedByUser);
    QCOMPARE(failed.count(), 0);
}

void TestPlayerStrip::everyMp3PlaysAndSeeksItsWholeLength_data()
{
    QTest::addColumn<QStringList>("lameOptions");  // empty: Layer II frames written here
    // Noise first, then silence: the first frames of a VBR file are its
    // largest, so that a length estimated from them comes out far too short.
    QTest::newRow("VBR without a length header") << QStringList{"-V2", "-t"};
    QTest::newRow("VBR without a length header, ID3 tags")
        << QStringList{"-V2", "-t", "--add-id3v2", "--tt", "Title", "--ta", "Artist"};
    QTest::newRow("CBR without a length header") << QStringList{"-b", "128", "-t"};
    QTest::newRow("VBR with a length header") << QStringList{"-V2"};
    // No Layer III frames to count: the back end tells the length once it has
    // decoded a little.
    QTest::newRow("Layer II") << QStringList();
}

// A song is heard, and can be moved to, up to its end, and the first Play
// after opening plays.
void TestPlayerStrip::everyMp3PlaysAndSeeksItsWholeLength()
{
    QFETCH(QStringList, lameOptions);
    const QString mp3 = dir.filePath(QString("whole-%1.mp3").arg(QTest::currentDataTag()).replace(' ', '-'));
    if (lameOptions.isEmpty()) {
        // MPEG-1 Layer II, 128 kbit/s, 44.1 kHz: 230 frames of silence, 6.008 s.
        QByteArray bytes;
        int carry = 0;
        for (int i = 0; i < 230; ++i) {
            carry += 144 * 128000 % 44100;
            const bool padded = carry >= 44100;
            carry -= padded ? 44100 : 0;
            QByteArray frame(144 * 128000 / 44100 + (padded ? 1 : 0), '\0');
            frame[0] = char(0xFF);
            frame[1] = char(0xFD);
            frame[2] = char(0x80 | (padded ? 0x02 : 0));
            bytes += frame;
        }
        QVERIFY(TestSupport::WriteText(mp3, bytes));
    } else {
        QVERIFY2(TestSupport::WriteMp3(mp3, 6.0, lameOptions, 2.0), "lame is missing: run scripts/setup");
    }

    PlayerStrip strip;
    Open(strip, mp3);
    const double length = strip.Duration();
    // lame pads the end by less than two frames; a header lets the padding be cut.
    QVERIFY2(length >= 5.999 && length < 6.06, qPrintable(QString::number(length)));
    QCOMPARE(strip.Position(), 0.0);
    QVERIFY(!strip.IsPlaying());

    strip.Play();
    // Generous: a loaded machine can take seconds to start the pipeline, and a
    // Play that is lost never gets there at all.
    QTRY_VERIFY2_WITH_TIMEOUT(strip.Position() > 0.2,
                              qPrintable(QString("at %1 s of %2, playback state %3, media status %4")
                                             .arg(strip.Position())
                                             .arg(strip.Duration())
                                             .arg(int(strip.MediaPlayer()->playbackState()))
                                             .arg(int(strip.MediaPlayer()->mediaStatus()))),
                              15000);
    strip.Pause();
    QTRY_VERIFY(!strip.IsPlaying());

    // Half a second before the end: found, and heard to the last frame.
    strip.SetPosition(length - 0.5);
    QVERIFY2(std::abs(strip.Position() - (length - 0.5)) < 0.002, qPrintable(QString::number(strip.Position())));
    strip.Play();
    QTRY_VERIFY(strip.IsPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!strip.IsPlaying(), 15000);
    QVERIFY2(strip.Position() > length - 0.1, qPrintable(QString("%1 of %2").arg(strip.Position()).arg(length)));
}

void TestPlayerStrip::positionWhilePaused()
{
    PlayerStrip strip;
    Open(strip, dir.filePath("song.wav"));
    const double duration = strip.Duration();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double set;
        double expected;
    };
    // Read back at once, clamped to the song; non-finite values change nothing.
    for (const Case& c : {Case{1.25, 1.25}, Case{0.01, 0.01}, Case{-2.0, 0.0}, Case{2.5, 2.5},
                          Case{nan, 2.5}, Case{inf, 2.5}, Case{-inf, 2.5}, Case{99.0, duration}}) {
        strip.SetPosition(c.set);
        QVERIFY2(std::abs(strip.Position() - c.expected) < 0.0015,
                 qPrintable(QString("set %1, read %2").arg(c.set).arg(strip.Position())));
    }
    // The player keeps whole milliseconds: a time between two goes to the
    // later one, never before what was asked; whole milliseconds stay.
    for (const Case& c : {Case{1.0004, 1.001}, Case{1.0001, 1.001}, Case{0.9839, 0.984}, Case{1.25, 1.25},
                          Case{1.345 + 1.0, 2.345}, Case{2.007, 2.007}, Case{0.3, 0.3}}) {
        strip.SetPosition(c.set);
        QVERIFY2(std::abs(strip.Position() - c.expected) < 1e-9,
                 qPrintable(QString("set %1, read %2").arg(c.set, 0, 'g', 17).arg(strip.Position(), 0, 'g', 17)));
    }
}

void TestPlayerStrip::playsAndPauses()
{
    PlayerStrip strip;
    Open(strip, dir.filePath("song.wav"));
    strip.SetPosition(0.5);
    strip.Play();
    QTRY_VERIFY(strip.IsPlaying());
    QTRY_VERIFY(strip.Position() > 0.6);
    strip.Pause();
    QTRY_VERIFY(!strip.IsPlaying());
    const double paused = strip.Position();
    QTest::qWait(100);
    QVERIFY(std::abs(strip.Position() - paused) < 0.005);
}

void TestPlayerStrip::aPlayThatDoesNotResumeStartsTheOutputAfresh()
{
    // A sink that sat prerolled starts its sound as late as it sat: every
    // Play but one that resumes a pause gets a new sink, and keeps the
    // position, the length and the volume.
    PlayerStrip strip;
    Open(strip, dir.filePath("song.wav"));
    CountOpenedSinks();
    auto* output = strip.MediaPlayer()->audioOutput();
    QVERIFY(output);
    output->setVolume(0.25f);
    const double length = strip.Duration();

    // The first Play after opening, from a position chosen while stopped.
    strip.SetPosition(1.5);
    int before = openedSinks;
    strip.Play();
    QVERIFY(openedSinks - before > 0);
    QTRY_VERIFY(strip.IsPlaying());
    QTRY_VERIFY(strip.Position() > 1.6);
    QVERIFY2(strip.Position() < 2.4, qPrintable(QString::number(strip.Position())));
    QCOMPARE(strip.Duration(), length);
    QCOMPARE(strip.MediaPlayer()->audioOutput(), output);
    QCOMPARE(output->volume(), 0.25f);

    // A Play while playing keeps the sink that is sounding.
    before = openedSinks;
    strip.Play();
    QCOMPARE(openedSinks - before, 0);
    QVERIFY(strip.IsPlaying());

    // Pause and Play go on with the same sink, also after a seek.
    strip.Pause();
    QTRY_VERIFY(!strip.IsPlaying());
    strip.SetPosition(0.5);
    before = openedSinks;
    strip.Play();
    QTRY_VERIFY(strip.IsPlaying());
    QCOMPARE(openedSinks - before, 0);
    QTRY_VERIFY(strip.Position() > 0.55);
    QVERIFY2(strip.Position() < 1.4, qPrintable(QString::number(strip.Position())));

    // Play after the song's end plays it again from the top, with a new sink.
    QTRY_VERIFY_WITH_TIMEOUT(!strip.IsPlaying(), 5000);
    before = openedSinks;
    strip.Play();
    QVERIFY(openedSinks - before > 0);
    QTRY_VERIFY(strip.IsPlaying());
    QTRY_VERIFY(strip.Position() > 0.1);
    QVERIFY2(strip.Position() < 1.0, qPrintable(QString::number(strip.Position())));
    QCOMPARE(strip.Duration(), length);
}

void TestPlayerStrip::aClickOnThePositionBarMovesThere()
{
    PlayerStrip strip;
    strip.resize(500, 24);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    Open(strip, dir.filePath("song.wav"));
    QSlider* bar = nullptr;
    for (QSlider* s : strip.findChildren<QSlider*>())
        if (s->toolTip() != "Volume")
            bar = s;
    QVERIFY(bar);
    // Where the knob's centre lands depends on the style's margins: near the
    // clicked fraction of the 3 s song, far from a page step away from 0.
    for (double fraction : {0.75, 0.25, 0.5}) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(int(bar->width() * fraction), bar->height() / 2));
        QVERIFY2(std::abs(strip.Position() - 3.0 * fraction) < 0.3,
                 qPrintable(QString("clicked at %1, moved to %2 s").arg(fraction).arg(strip.Position())));
    }
    // Dragging the knob still works.
    const QPoint from(int(bar->width() * 0.5), bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QTest::mouseMove(bar, QPoint(int(bar->width() * 0.9), bar->height() / 2));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(int(bar->width() * 0.9), bar->height() / 2));
    QVERIFY2(std::abs(strip.Position() - 2.7) < 0.3, qPrintable(QString::number(strip.Position())));
    QVERIFY(!strip.IsPlaying());
}

void TestPlayerStrip::missingAndInvalidFiles()
{
    PlayerStrip strip;
    Open(strip, dir.filePath("song.wav"));
    // No file: refused at once, the open song stays.
    QVERIFY(!strip.SetMovie(dir.filePath("missing.wav")));
    QVERIFY(!strip.SetMovie(QString()));
    QVERIFY(!strip.SetMovie(dir.path()));
    QCOMPARE(strip.Movie(), dir.filePath("song.wav"));

    // A file that holds no audio is reported once, with a reason.
    const QString bad = dir.filePath("bad.wav");
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    QSignalSpy failed(&strip, &PlayerStrip::loadFailed);
    QVERIFY(strip.SetMovie(bad));
    QTRY_COMPARE(failed.count(), 1);
    QVERIFY(!failed.first().at(0).toString().isEmpty());
    QTest::qWait(50);
    QCOMPARE(failed.count(), 1);
}

void TestPlayerStrip::sharedMovieKeepsOwnPosition()
{
    PlayerStrip editor, estimator;
    Open(editor, dir.filePath("song.wav"));
    QSignalSpy known(&estimator, &PlayerStrip::durationKnown);
    QVERIFY(estimator.ShareMovie(&editor));
    QCOMPARE(estimator.Movie(), editor.Movie());
    QTRY_VERIFY(known.count() > 0);
    editor.SetPosition(2.0);
    estimator.SetPosition(0.5);
    QVERIFY(std::abs(editor.Position() - 2.0) < 0.0015);
    QVERIFY(std::abs(estimator.Position() - 0.5) < 0.0015);
}

void TestPlayerStrip::keysGoOnToTheWindow()
{
    KeyWindow window;
    auto* strip = new PlayerStrip(&window);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    strip->setFocus();
    QCOMPARE(QApplication::focusWidget(), strip);
    QTest::keyClicks(strip, "ab,");
    QTest::keyClick(strip, Qt::Key_Space, Qt::ShiftModifier);
    QCOMPARE(window.typed, QString("ab, "));
}

void TestPlayerStrip::spacePlaysAndPausesWhileFocused()
{
    KeyWindow window;
    auto* strip = new PlayerStrip(&window);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    Open(*strip, dir.filePath("song.wav"));
    strip->setFocus();

    QTest::keyClick(strip, Qt::Key_Space);
    QTRY_VERIFY(strip->IsPlaying());
    // A held key's repeats change nothing.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
    QApplication::sendEvent(strip, &repeat);
    QTest::qWait(50);
    QVERIFY(strip->IsPlaying());
    QTest::keyClick(strip, Qt::Key_Space);
    QTRY_VERIFY(!strip->IsPlaying());
    QCOMPARE(window.typed, QString());
}

QTEST_MAIN(TestPlayerStrip)
#include "tst_PlayerStrip.moc"
