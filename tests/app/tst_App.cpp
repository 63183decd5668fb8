// The application object: the error alert and exceptions at the event loop,
// the way into a song (open dialog, song-folder dialog, set-up) and quitting
// when no editor window is left. The desktop steps (the file chooser, opening
// the metafile, quitting) are replaced by recording stand-ins; the message
// boxes are real and answered by the test.
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "App.h"
#include "CommandDispatch.h"
#include "MainWindow.h"
#include "SongFolder.h"

namespace fs = std::filesystem;

class TestApp : public App {
public:
    using App::App;
    using App::DoOpen;

    QStringList choices;  // what the "dialog" gives, one per call
    int chooseCalls = 0;
    QStringList opened;  // files handed to the default application
    bool openSucceeds = true;
    int quitRequests = 0;

protected:
    QString ChooseAudioFile() override
    {
        ++chooseCalls;
        return choices.isEmpty() ? QString() : choices.takeFirst();
    }
    bool OpenInDefaultApplication(const QString& file) override
    {
        opened << file;
        return openSucceeds;
    }
    void QuitForNoWindow() override { ++quitRequests; }
};

static TestApp* testApp()
{
    return static_cast<TestApp*>(TheApp());
}

// What a message box showed, and how it was answered.
struct SeenBox {
    QString text, informativeText;
    QStringList buttons;
};

// Answers the modal dialogs that come up, in order: the first handler gets the
// first one, and so on. A handler returns the caption of the button to press.
class ModalAnswers {
public:
    explicit ModalAnswers(std::deque<QString> captions) : mCaptions(std::move(captions))
    {
        QObject::connect(&mTimer, &QTimer::timeout, [this] { Poll(); });
        mTimer.start(10);
    }
    const QList<SeenBox>& Seen() const { return mSeen; }
    bool AllAnswered() const { return mCaptions.empty(); }
    // Runs inside the next answer, before its button is pressed.
    std::function<void()> beforeAnswer;

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == mLast || mCaptions.empty())
            return;
        mLast = box;
        SeenBox seen{box->text(), box->informativeText(), {}};
        for (QAbstractButton* button : box->buttons())
            seen.buttons << button->text();
        mSeen << seen;
        const QString caption = mCaptions.front();
        mCaptions.pop_front();
        if (beforeAnswer) {
            auto run = std::move(beforeAnswer);
            beforeAnswer = nullptr;
            run();
        }
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == caption) {
                button->click();
                return;
            }
        }
        QFAIL(qPrintable("no button " + caption + " in the box: " + seen.buttons.join(", ")));
    }

    std::deque<QString> mCaptions;
    QList<SeenBox> mSeen;
    QPointer<QMessageBox> mLast;
    QTimer mTimer;
};

// Throws from its event handler whenever it gets a user event.
class Thrower : public QObject {
public:
    int events = 0;
    bool throwStd = true;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++events;
        if (throwStd)
            throw std::runtime_error("boom");
        throw 42;
    }
};

static void writeFile(const fs::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary);
    out << text;
}

static std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every item under the folder with its content (folders as "<dir>").
static std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> items;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        items[name] = entry.is_directory() ? "<dir>" : readFile(entry.path());
    }
    return items;
}

static QString cancelCaption()
{
    QMessageBox box;
    return box.addButton(QMessageBox::Cancel)->text();
}

static const char* const BeatHeader = "Measure,Beat,Levels,Event Type,Position,Rotation,Details,Comment\n";

class tst_App : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> mTemp;
    fs::path mRoot;

    QList<MainWindow*> editorWindows() const
    {
        QList<MainWindow*> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<MainWindow*>(w); window && window->isVisible())
                windows << window;
        return windows;
    }

private slots:
    void init()
    {
        const QString base = qEnvironmentVariable("KORVANE_TEST_TMP");
        if (!base.isEmpty())
            QDir().mkpath(base);
        mTemp = std::make_unique<QTemporaryDir>(base.isEmpty() ? QDir::tempPath() + "/tst_App-XXXXXX"
                                                                : base + "/tst_App-XXXXXX");
        QVERIFY(mTemp->isValid());
        mRoot = fs::path(mTemp->path().toStdString());
        TestApp* app = testApp();
        app->choices.clear();
        app->chooseCalls = 0;
        app->opened.clear();
        app->openSucceeds = true;
        app->quitRequests = 0;
    }

    void cleanup()
    {
        for (MainWindow* window : editorWindows())
            window->close();
        QTRY_COMPARE(testApp()->EditorWindowCount(), 0);
        // The quit check queued by the last window's going runs here, not in
        // the next test.
        QTest::qWait(20);
        mTemp.reset();
    }

    void alertText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty message, no stack")
            << QString() << QStringList() << QStringLiteral("An unhandled exception has occurred.  \n\n");
        QTest::newRow("empty message, stack") << QString() << QStringList{"a", "b"}
                                              << QStringLiteral("An unhandled exception has occurred.  \n\na\nb");
        QTest::newRow("message and stack")
            << QStringLiteral("Cannot read \"x\": Permission denied") << QStringList{"f()", "g()", "main"}
            << QStringLiteral("An unhandled exception has occurred.  Cannot read \"x\": Permission denied\n\nf()\ng()\nmain");
    }
    void alertText()
    {
        QFETCH(QString, message);
        QFETCH(QStringList, stack);
        QFETCH(QString, expected);
        QCOMPARE(App::UnhandledExceptionText(message, stack), expected);
    }

    void callStackNamesThisTest()
    {
        const QStringList stack = App::CurrentCallStack();
        QVERIFY(!stack.isEmpty());
        // The test program's own functions are not exported, but its libraries'
        // are: the call through QTest shows up demangled.
        QVERIFY2(stack.join('\n').contains("QTest::"), qPrintable(stack.join('\n')));
    }

    void exceptionAtEventLoopShowsOneAlertAndGoesOn()
    {
        Thrower thrower;
        ModalAnswers answers({"OK", "OK"});
        // While the first alert is up, the same handler throws again: that one
        // is not stacked on top of it.
        answers.beforeAnswer = [&thrower] {
            QEvent again(QEvent::User);
            QCoreApplication::sendEvent(&thrower, &again);
        };
        QEvent first(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &first);
        QCOMPARE(thrower.events, 2);
        QCOMPARE(answers.Seen().size(), 1);
        const QString text = answers.Seen().at(0).text;
        QVERIFY2(text.startsWith("An unhandled exception has occurred.  boom\n\n"), qPrintable(text));

        // The program goes on: events keep coming, the next exception gets its
        // own alert, also one of a type that is no std::exception.
        bool timerRan = false;
        QTimer::singleShot(0, [&timerRan] { timerRan = true; });
        QTRY_VERIFY(timerRan);
        thrower.throwStd = false;
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTRY_COMPARE(answers.Seen().size(), 2);
        QVERIFY(answers.Seen().at(1).text.startsWith("An unhandled exception has occurred.  An exception of unknown type.\n\n"));
        QCOMPARE(thrower.events, 3);
        // With no editor window the Open dialog comes back after each alert;
        // cancelling it ends the program.
        QTRY_COMPARE(testApp()->chooseCalls, 2);
        QCOMPARE(testApp()->quitRequests, 2);
    }

    void noDisplayMessage()
    {
        QVERIFY(!App::MissingDisplayMessage(nullptr, nullptr, nullptr).empty());
        QVERIFY(!App::MissingDisplayMessage("", "", "").empty());
        QVERIFY(App::MissingDisplayMessage(":0", nullptr, nullptr).empty());
        QVERIFY(App::MissingDisplayMessage(nullptr, "wayland-0", nullptr).empty());
        QVERIFY(App::MissingDisplayMessage(nullptr, nullptr, "offscreen").empty());
        QVERIFY(QString::fromStdString(App::MissingDisplayMessage(nullptr, nullptr, nullptr)).contains("xvfb-run -a scripts/run"));
    }

    void fileOpenIsHandledAtApplicationLevel()
    {
        // No window: the command goes to the application, which always takes it.
        QVERIFY(CommandDispatch::Dispatch("FileOpen", nullptr));
        QCOMPARE(testApp()->chooseCalls, 1);
    }

    void cancelledOrNonAudioChoiceDoesNothing_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::newRow("dialog cancelled") << QString();
        QTest::newRow("text file") << QStringLiteral("notes.txt");
        QTest::newRow("audio suffix not at the end") << QStringLiteral("song.wav.bak");
        QTest::newRow("no suffix") << QStringLiteral("song");
    }
    void cancelledOrNonAudioChoiceDoesNothing()
    {
        QFETCH(QString, choice);
        writeFile(mRoot / "notes.txt", "x");
        writeFile(mRoot / "song.wav.bak", "x");
        writeFile(mRoot / "song", "x");
        const auto before = snapshot(mRoot);
        TestApp* app = testApp();
        if (!choice.isEmpty())
            app->choices << QString::fromStdString((mRoot / choice.toStdString()).string());
        ModalAnswers answers({});
        app->DoOpen();
        QCoreApplication::processEvents();
        QVERIFY(answers.Seen().isEmpty());
        QCOMPARE(snapshot(mRoot), before);
        QCOMPARE(app->EditorWindowCount(), 0);
        QVERIFY(app->opened.isEmpty());
        // A pick that is no audio file asks again; the cancelled dialog ends the
        // program (a desktop without a window has no menu bar).
        QCOMPARE(app->chooseCalls, choice.isEmpty() ? 1 : 2);
        QCOMPARE(app->quitRequests, 1);
    }

    void songFolderDialog_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<bool>("hasMeta");
        QTest::addColumn<bool>("hasBeats");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("songFolderAfterSetUp");
        // Every test fails here, and only the first is named.
        QTest::newRow("plain folder") << "music" << "Tune.mp3" << false << false
                                      << "folder doesn't end in \".song\"" << "music/Tune.song";
        QTest::newRow("plain folder, files beside the audio")
            << "music" << "Tune.wav" << true << true << "folder doesn't end in \".song\"" << "music/Tune.song";
        QTest::newRow("song folder without beat file")
            << "Tune.song" << "Tune.wav" << true << false << "missing beatdata CSV file" << "Tune.song";
        QTest::newRow("song folder without metafile")
            << "Tune.song" << "Tune.mp3" << false << true << "missing metadata file" << "Tune.song";
    }

    void songFolderDialog()
    {
        QFETCH(QString, folder);
        QFETCH(QString, audio);
        QFETCH(bool, hasMeta);
        QFETCH(bool, hasBeats);
        QFETCH(QString, reason);
        QFETCH(QString, songFolderAfterSetUp);

        const fs::path dir = mRoot / folder.toStdString();
        fs::create_directories(dir);
        const fs::path audioFile = dir / audio.toStdString();
        const std::string base = BaseName(audio.toStdString());
        writeFile(audioFile, "RIFF");
        if (hasMeta)
            writeFile(dir / (base + "-meta.txt"), "bpm: 99\n");
        if (hasBeats)
            writeFile(dir / (base + "-beatdata.csv"), std::string(BeatHeader) + "1,1,12,Bash,1,0,,\n");
        const auto before = snapshot(mRoot);
        TestApp* app = testApp();

        // Cancel: nothing changes.
        {
            app->choices << QString::fromStdString(audioFile.string());
            ModalAnswers answers({cancelCaption()});
            app->DoOpen();
            QVERIFY(answers.AllAnswered());
            QCOMPARE(answers.Seen().size(), 1);
            const SeenBox& box = answers.Seen().at(0);
            QCOMPARE(box.text, "This doesn't appear to be a Korvane song folder (" + reason + ").");
            QCOMPARE(box.informativeText, QStringLiteral("Set it up as a Korvane song now?"));
            QCOMPARE(box.buttons.size(), 2);
            QVERIFY(box.buttons.contains("Set Up"));
            QVERIFY(box.buttons.contains(cancelCaption()));
            QCOMPARE(snapshot(mRoot), before);
            QVERIFY(app->opened.isEmpty());
            QCOMPARE(app->EditorWindowCount(), 0);
        }

        // Set Up: the song folder gets what it lacks, nothing existing changes,
        // the metafile opens, no editor window does.
        app->choices << QString::fromStdString(audioFile.string());
        ModalAnswers answers({"Set Up"});
        app->DoOpen();
        QVERIFY(answers.AllAnswered());
        QCOMPARE(answers.Seen().at(0).text, "This doesn't appear to be a Korvane song folder (" + reason + ").");
        const fs::path songDir = mRoot / songFolderAfterSetUp.toStdString();
        const fs::path meta = songDir / (base + "-meta.txt");
        const fs::path beats = songDir / (base + "-beatdata.csv");
        QVERIFY(fs::exists(songDir / audio.toStdString()));
        const bool inPlace = songDir == dir;
        QCOMPARE(readFile(meta), inPlace && hasMeta ? std::string("bpm: 99\n") : MetafileTemplate);
        QCOMPARE(readFile(beats), inPlace && hasBeats ? std::string(BeatHeader) + "1,1,12,Bash,1,0,,\n"
                                                      : std::string(BeatHeader));
        if (!inPlace) {
            // Song files that lay beside the audio file stay where they were.
            QVERIFY(!fs::exists(audioFile));
            QCOMPARE(fs::exists(dir / (base + "-meta.txt")), hasMeta);
            QCOMPARE(fs::exists(dir / (base + "-beatdata.csv")), hasBeats);
        }
        QCOMPARE(app->opened, QStringList{QString::fromStdString(meta.string())});
        QCOMPARE(app->EditorWindowCount(), 0);
        QVERIFY(editorWindows().isEmpty());
        // After Cancel and after Set Up the Open dialog came back; cancelling it ended the program.
        QCOMPARE(app->chooseCalls, 4);
        QCOMPARE(app->quitRequests, 2);
        // Now the folder passes the check.
        QVERIFY(CheckSongFolder(songDir / audio.toStdString()).passed);
    }

    // Set-up would hide the song in a ".song" folder with nameless song files.
    void anAudioFileWithoutANameIsRefusedWithoutSetUp()
    {
        fs::create_directories(mRoot / "music");
        const fs::path audioFile = mRoot / "music" / ".mp3";
        writeFile(audioFile, "ID3");
        const auto before = snapshot(mRoot);
        TestApp* app = testApp();
        app->choices << QString::fromStdString(audioFile.string());
        ModalAnswers answers({"OK"});
        app->DoOpen();
        QVERIFY(answers.AllAnswered());
        const SeenBox& box = answers.Seen().at(0);
        QCOMPARE(box.text, "\"" + QString::fromStdString(audioFile.string())
                               + "\" cannot be a Korvane song: the audio file's name has nothing before \".mp3\".");
        QCOMPARE(box.informativeText, QStringLiteral("Give the audio file a name, such as \"My Song.mp3\", and open it again."));
        QCOMPARE(box.buttons, QStringList{"OK"});
        QCOMPARE(snapshot(mRoot), before);
        QCOMPARE(app->EditorWindowCount(), 0);
        // The Open dialog came back; cancelling it ended the program.
        QCOMPARE(app->chooseCalls, 2);
    }

    void setUpTellsWhereTheMetafileIsWhenItCannotOpenIt()
    {
        const fs::path audioFile = mRoot / "Tune.wav";
        writeFile(audioFile, "RIFF");
        TestApp* app = testApp();
        app->openSucceeds = false;
        app->choices << QString::fromStdString(audioFile.string());
        ModalAnswers answers({"Set Up", "OK"});
        app->DoOpen();
        QVERIFY(answers.AllAnswered());
        const QString metaPath = QString::fromStdString((mRoot / "Tune.song" / "Tune-meta.txt").string());
        QCOMPARE(app->opened, QStringList{metaPath});
        QVERIFY2(answers.Seen().at(1).informativeText.contains(metaPath), qPrintable(answers.Seen().at(1).informativeText));
    }

    void setUpErrorEndsInTheAlertNamingTheFile()
    {
        // An item of the audio file's name already in the new song folder: the
        // set-up stops rather than replace it.
        const fs::path audioFile = mRoot / "Tune.wav";
        writeFile(audioFile, "new");
        fs::create_directory(mRoot / "Tune.song");
        writeFile(mRoot / "Tune.song" / "Tune.wav", "old");
        TestApp* app = testApp();
        app->choices << QString::fromStdString(audioFile.string());
        ModalAnswers answers({"Set Up", "OK"});
        // Through the event loop, as from the menu or at launch.
        QTimer::singleShot(0, app, [app] { app->DoOpen(); });
        QTRY_VERIFY(answers.AllAnswered());
        const QString alert = answers.Seen().at(1).text;
        QVERIFY2(alert.startsWith("An unhandled exception has occurred.  Cannot move"), qPrintable(alert));
        QVERIFY2(alert.contains(QString::fromStdString((mRoot / "Tune.song" / "Tune.wav").string())), qPrintable(alert));
        QCOMPARE(readFile(mRoot / "Tune.song" / "Tune.wav"), std::string("old"));
        QCOMPARE(readFile(audioFile), std::string("new"));
        QVERIFY(app->opened.isEmpty());
        // After the alert the Open dialog comes back; cancelling it ends the program.
        QTRY_COMPARE(app->chooseCalls, 2);
        QTRY_COMPARE(app->quitRequests, 1);
    }

    // Every way of opening a song that leaves no editor window asks for a song
    // again, so that the author can go on (for example with the metafile
    // filled in after a set-up); the next pick opens.
    void theOpenDialogComesBackUntilASongOpens_data()
    {
        QTest::addColumn<QString>("firstPick");  // in the test folder
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("audio");   // the audio file the last alert names, if any
        QTest::addColumn<QString>("reason");  // and the reason it gives; "*" for the back end's
        QTest::newRow("not an audio file") << "notes.txt" << QStringList() << QString() << QString();
        QTest::newRow("song-folder dialog cancelled")
            << "Tune.wav" << QStringList{cancelCaption()} << QString() << QString();
        QTest::newRow("set up") << "Tune.wav" << QStringList{"Set Up"} << QString() << QString();
        QTest::newRow("alert") << "Taken/Tune.wav" << QStringList{"Set Up", "OK"} << QString() << QString();
        // A song folder whose audio file cannot be played: the song does not
        // load, and the alert says why.
        QTest::newRow("empty audio file")
            << "Empty.song/Empty.wav" << QStringList{"OK"} << "Empty.song/Empty.wav" << "The file is empty.";
        QTest::newRow("undecodable audio file")
            << "Noise.song/Noise.wav" << QStringList{"OK"} << "Noise.song/Noise.wav" << "*";
    }
    void theOpenDialogComesBackUntilASongOpens()
    {
        QFETCH(QString, firstPick);
        QFETCH(QStringList, answers);
        QFETCH(QString, audio);
        QFETCH(QString, reason);
        writeFile(mRoot / "notes.txt", "x");
        for (const char* base : {"Empty", "Noise"}) {
            const fs::path song = mRoot / (std::string(base) + ".song");
            fs::create_directories(song);
            writeFile(song / (std::string(base) + "-meta.txt"), "bpm: 120\n");
            writeFile(song / (std::string(base) + "-beatdata.csv"), BeatHeader);
        }
        writeFile(mRoot / "Empty.song" / "Empty.wav", "");
        writeFile(mRoot / "Noise.song" / "Noise.wav", std::string(5000, 'n'));
        writeFile(mRoot / "Tune.wav", "RIFF");
        // An item of the audio file's name already in the song folder: the set-up throws.
        fs::create_directories(mRoot / "Taken" / "Tune.song");
        writeFile(mRoot / "Taken" / "Tune.wav", "new");
        writeFile(mRoot / "Taken" / "Tune.song" / "Tune.wav", "old");
        const fs::path demo = fs::path(__FILE__).parent_path().parent_path().parent_path() / "examples" / "Demo.song";
        fs::copy(demo, mRoot / "Demo.song", fs::copy_options::recursive);

        TestApp* app = testApp();
        app->choices << QString::fromStdString((mRoot / firstPick.toStdString()).string())
                     << QString::fromStdString((mRoot / "Demo.song" / "demo.wav").string());
        ModalAnswers modal(std::deque<QString>(answers.begin(), answers.end()));
        // Through the event loop, as at launch.
        QTimer::singleShot(0, app, [app] { app->DoOpen(); });
        // (An audio file that cannot be decoded fails only once its window is up.)
        QTRY_VERIFY(modal.AllAnswered());
        QTRY_COMPARE(app->chooseCalls, 2);
        QTRY_COMPARE(app->EditorWindowCount(), 1);
        if (!audio.isEmpty()) {
            const QString text = modal.Seen().constLast().text;
            const QString named = "Unable to load song\n\n" + QString::fromStdString((mRoot / audio.toStdString()).string()) + "\n\n";
            QVERIFY2(text.startsWith(named), qPrintable(text));
            QVERIFY2(reason == "*" ? text.size() > named.size() : text == named + reason, qPrintable(text));
        }
        QTest::qWait(50);
        QCOMPARE(app->quitRequests, 0);
        QCOMPARE(editorWindows().size(), 1);
    }

    void withAnEditorWindowOpenAFailedPickDoesNotAskAgain()
    {
        const fs::path demo = fs::path(__FILE__).parent_path().parent_path().parent_path() / "examples" / "Demo.song";
        fs::copy(demo, mRoot / "Demo.song", fs::copy_options::recursive);
        writeFile(mRoot / "notes.txt", "x");
        TestApp* app = testApp();
        app->choices << QString::fromStdString((mRoot / "Demo.song" / "demo.wav").string());
        app->DoOpen();
        QCOMPARE(app->EditorWindowCount(), 1);
        app->choices << QString::fromStdString((mRoot / "notes.txt").string());
        QVERIFY(CommandDispatch::Dispatch("FileOpen", nullptr));
        QCOMPARE(app->chooseCalls, 2);
        QCOMPARE(app->quitRequests, 0);

        // A song whose audio cannot be played does not open; the other stays.
        fs::create_directories(mRoot / "Empty.song");
        writeFile(mRoot / "Empty.song" / "Empty.wav", "");
        writeFile(mRoot / "Empty.song" / "Empty-meta.txt", "bpm: 120\n");
        writeFile(mRoot / "Empty.song" / "Empty-beatdata.csv", BeatHeader);
        app->choices << QString::fromStdString((mRoot / "Empty.song" / "Empty.wav").string());
        ModalAnswers answers({"OK"});
        QVERIFY(CommandDispatch::Dispatch("FileOpen", nullptr));
        QVERIFY(answers.AllAnswered());
        QTest::qWait(50);
        QCOMPARE(app->chooseCalls, 3);
        QCOMPARE(app->EditorWindowCount(), 1);
        QCOMPARE(editorWindows().size(), 1);
        QCOMPARE(app->quitRequests, 0);
    }

    void songThatPassesOpensAnEditorWindow()
    {
        const fs::path demo = fs::path(__FILE__).parent_path().parent_path().parent_path() / "examples" / "Demo.song";
        const fs::path song = mRoot / "Demo.song";
        fs::copy(demo, song, fs::copy_options::recursive);
        TestApp* app = testApp();
        const QString audio = QString::fromStdString((song / "demo.wav").string());

        ModalAnswers answers({});
        app->choices << audio;
        app->DoOpen();
        QCOMPARE(app->EditorWindowCount(), 1);
        // Opening the same song again opens a second window on it.
        app->choices << audio;
        QVERIFY(CommandDispatch::Dispatch("FileOpen", nullptr));
        QCOMPARE(app->EditorWindowCount(), 2);
        const QList<MainWindow*> windows = editorWindows();
        QCOMPARE(windows.size(), 2);
        QVERIFY(answers.Seen().isEmpty());
        QCOMPARE(app->quitRequests, 0);
        QTRY_VERIFY(windows.at(0)->TimelineBuilt());
        QVERIFY(!windows.at(0)->Lines().empty());

        // The program quits once the last editor window has closed, not before.
        windows.at(0)->close();
        QTRY_COMPARE(app->EditorWindowCount(), 1);
        QTest::qWait(20);
        QCOMPARE(app->quitRequests, 0);
        windows.at(1)->close();
        QTRY_COMPARE(app->EditorWindowCount(), 0);
        QTRY_COMPARE(app->quitRequests, 1);
    }
};

int main(int argc, char* argv[])
{
    TestApp app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_App test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_App.moc"
