// The copies of songs that the player strip plays from the temporary folder:
// a killed editor's copy goes at the next start, a running editor's stays.
#include "PlayerStrip.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "TestSupport.h"

class TestPlayedCopies : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aKilledEditorsCopyGoesAndARunningEditorsStays();

private:
    QStringList Copies() const
    {
        return QDir(tmp).entryList({QStringLiteral("korvane-*.mp3")}, QDir::Files, QDir::Name);
    }
    QTemporaryDir dir;
    QString tmp;  // the temporary folder of this test and its child process
    QString mp3;
};

void TestPlayedCopies::initTestCase()
{
    QVERIFY(dir.isValid());
    tmp = dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(tmp));
    qputenv("TMPDIR", QFile::encodeName(tmp));
    QCOMPARE(QDir::tempPath(), tmp);
    // Without a length header, so that the strip plays it from a copy.
    mp3 = dir.filePath(QStringLiteral("song.mp3"));
    QVERIFY2(TestSupport::WriteMp3(mp3, 2.0, {QStringLiteral("-V2"), QStringLiteral("-t")}),
             "lame is missing: run scripts/setup");
}

void TestPlayedCopies::aKilledEditorsCopyGoesAndARunningEditorsStays()
{
    // Another editor, in a process of its own, plays the song.
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), mp3});
    QVERIFY(other.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += other.readAllStandardOutput()).contains("holding"), 15000);
    QCOMPARE(Copies().size(), 1);
    const QString othersCopy = Copies().first();
    QVERIFY(TestSupport::WriteText(tmp + "/" + othersCopy + ".keep", "not a copy"));
    QVERIFY(TestSupport::WriteText(tmp + "/korvane-Abcde.mp3", "not a copy"));

    {
        // And so does this one (as another window would).
        PlayerStrip strip;
        QVERIFY(strip.SetMovie(mp3));
        QCOMPARE(Copies().size(), 3);
        const QStringList live = Copies();

        QCOMPARE(PlayerStrip::RemoveLeftoverCopies(), size_t(0));
        QCOMPARE(Copies(), live);

        // Killed, the other editor leaves its copy behind, until the next start.
        other.kill();
        QVERIFY(other.waitForFinished());
        QCOMPARE(Copies(), live);
        QCOMPARE(PlayerStrip::RemoveLeftoverCopies(), size_t(1));
        QStringList left = live;
        left.removeAll(othersCopy);
        QCOMPARE(Copies(), left);
        QVERIFY(QFile::exists(tmp + "/" + othersCopy + ".keep"));

        // The strip still plays from its copy.
        QSignalSpy known(&strip, &PlayerStrip::durationKnown);
        QTRY_VERIFY(known.count() > 0 || strip.Duration() > 0);
        QVERIFY(strip.Duration() > 1.9);
    }
    // A strip that closes removes its copy itself.
    QCOMPARE(Copies(), QStringList{QStringLiteral("korvane-Abcde.mp3")});
}

int main(int argc, char* argv[])
{
    // The other editor of the test: it opens the song and holds it until killed.
    if (argc == 3 && QByteArray(argv[1]) == "--hold") {
        QApplication app(argc, argv);
        PlayerStrip strip;
        if (!strip.SetMovie(QString::fromLocal8Bit(argv[2])))
            return 1;
        std::printf("holding\n");
        std::fflush(stdout);
        return app.exec();
    }
    QApplication app(argc, argv);
    TestPlayedCopies test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PlayedCopies.moc"
