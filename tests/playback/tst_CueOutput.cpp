// The one cue output with a sound server to open: a PulseAudio server of the
// test's own, with a null sink, since the tests run without one. The stream
// opens with the first window that holds it and closes with the last.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "CueOutput.h"

class TestCueOutput : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QProcess server;

    // Runs pactl against the test's server; false when it failed.
    bool Pactl(const QStringList& arguments, QByteArray* output = nullptr)
    {
        QProcess pactl;
        pactl.setProcessEnvironment(server.processEnvironment());
        pactl.start(QStringLiteral("pactl"), arguments);
        if (!pactl.waitForFinished(5000) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0)
            return false;
        if (output)
            *output = pactl.readAllStandardOutput();
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        for (const char* tool : {"pulseaudio", "pactl"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(),
                     qPrintable(QString("%1 is missing (run scripts/setup)").arg(tool)));
        // Its socket, cookie and state in the test's folder: no other server
        // is used or disturbed, and root may run it.
        const QString runtime = dir.filePath("runtime");
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(QDir().mkpath(dir.filePath("home")));
        const QString socket = runtime + "/pulse/native";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("HOME", dir.filePath("home"));
        env.insert("PULSE_SERVER", "unix:" + socket);
        env.remove("PULSE_SINK");
        server.setProcessEnvironment(env);
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral("pulseaudio"),
                     {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-L",
                      "module-native-protocol-unix auth-anonymous=1", "-L", "module-null-sink sink_name=cues",
                      "-L", "module-always-sink"});
        QVERIFY(server.waitForStarted());
        const bool ready = QTest::qWaitFor(
            [this] {
                QByteArray sinks;
                return server.state() == QProcess::Running && Pactl({"list", "short", "sinks"}, &sinks) &&
                       sinks.contains("cues");
            },
            10000);
        QVERIFY2(ready, server.readAll().constData());
        QVERIFY(Pactl({"set-default-sink", "cues"}));
        // Before anything of the program asks for an audio output.
        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        qunsetenv("PULSE_SINK");
    }

    void cleanupTestCase()
    {
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
    }

    void theLastHolderClosesTheStream()
    {
        const auto open = [] { return CueOutput::CurrentStatus().open; };
        const auto mixed = [] { return CueOutput::CurrentStatus().framesMixed; };
        QVERIFY(!open());

        auto* first = new QObject;
        auto* second = new QObject;
        CueOutput::Hold(first);
        QTRY_VERIFY_WITH_TIMEOUT(open(), 5000);
        QCOMPARE(CueOutput::CurrentStatus().channels, 2);
        QVERIFY(CueOutput::CurrentStatus().rate > 0);
        qint64 before = mixed();
        QTRY_VERIFY(mixed() > before);  // fed while it plays silence

        CueOutput::Hold(second);
        delete first;
        QVERIFY(open());
        before = mixed();
        QTRY_VERIFY(mixed() > before);

        // Closing waits for the feeding thread: closed as the last window goes.
        delete second;
        QVERIFY(!open());
        QCOMPARE(CueOutput::CurrentStatus().rate, 0);

        // A later window opens it again.
        auto* third = new QObject;
        CueOutput::Hold(third);
        QTRY_VERIFY_WITH_TIMEOUT(open(), 5000);
        delete third;
        QVERIFY(!open());
    }
};

QTEST_MAIN(TestCueOutput)
#include "tst_CueOutput.moc"
