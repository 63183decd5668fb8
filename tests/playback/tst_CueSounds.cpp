// The cue sounds as the program finds them, and the one cue output on a
// machine without a sound server (tst_CueOutput opens it on a server of its
// own, and the real-audio test hears it).
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "CueOutput.h"
#include "CueSounds.h"

namespace {

QString ProgramSounds()
{
    return QCoreApplication::applicationDirPath() + "/../Resources";
}

}  // namespace

class TestCueSounds : public QObject {
    Q_OBJECT
private slots:
    void init() { CueSoundsTesting::Reset(); }
    void cleanupTestCase()
    {
        CueSoundsTesting::SetSoundFolder({});
        CueSoundsTesting::Reset();
    }

    void programSoundsLoadOnceAndStay()
    {
        QVERIFY2(QFile::exists(ProgramSounds() + "/Bash.wav"), "the build copies the sounds beside bin/");
        CueSoundsTesting::SetSoundFolder({});
        LoadCueSounds();
        for (auto accessor : {&Bash, &Slash, &Tock, &Tick}) {
            const WaveSamples* sound = accessor();
            QVERIFY(sound);
            QCOMPARE(accessor(), sound);
            QCOMPARE(sound->rate, 44100);
            // Short clicks: between 10 ms and half a second.
            QVERIFY(sound->mono.size() > 441 && sound->mono.size() < 22050);
        }
        QVERIFY(Bash() != Slash());
        QCOMPARE(SoundFor(CueSound::Tick), Tick());
        QCOMPARE(SoundFor(CueSound::None), nullptr);
    }

    void missingOrBadSoundStaysMissing()
    {
        QTemporaryDir dir;
        CueSoundsTesting::SetSoundFolder(dir.path());
        QFile bad(dir.filePath("Tock.wav"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("this is not a sound");
        bad.close();
        QVERIFY(QFile::copy(ProgramSounds() + "/Bash.wav", dir.filePath("Bash.wav")));

        QCOMPARE(Tick(), nullptr);  // missing
        QCOMPARE(Tock(), nullptr);  // holds no sound
        QVERIFY(Bash());

        // Putting good files in place later changes nothing for this run.
        QVERIFY(QFile::copy(ProgramSounds() + "/Tick.wav", dir.filePath("Tick.wav")));
        QFile::remove(dir.filePath("Tock.wav"));
        QVERIFY(QFile::copy(ProgramSounds() + "/Tock.wav", dir.filePath("Tock.wav")));
        QCOMPARE(Tick(), nullptr);
        QCOMPARE(Tock(), nullptr);

        // A folder that does not exist at all.
        CueSoundsTesting::Reset();
        CueSoundsTesting::SetSoundFolder(dir.filePath("nowhere"));
        QCOMPARE(Slash(), nullptr);
        CueSoundsTesting::SetSoundFolder(ProgramSounds());
        QCOMPARE(Slash(), nullptr);
    }

    void noAudioOutputIsNoError()
    {
        // The tests run without a sound server: holding, playing and
        // releasing must neither fail nor block, and nothing opens.
        auto* window = new QObject;
        CueOutput::Hold(window);
        CueOutput::Hold(window);
        CueOutput::Play(CueSound::Tick, false, 0);
        CueOutput::Play(CueSound::Bash, true, 1e12);
        QTest::qWait(50);
        QCOMPARE(CueOutput::CurrentStatus().open, false);
        QCOMPARE(CueOutput::CurrentStatus().framesMixed, qint64(0));
        delete window;
    }
};

QTEST_MAIN(TestCueSounds)
#include "tst_CueSounds.moc"
