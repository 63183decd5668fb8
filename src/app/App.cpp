#include "App.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "CommandDispatch.h"
#include "CueSounds.h"
#include "MainMenuBar.h"
#include "MainWindow.h"
#include "SongFolder.h"
#include "Text.h"

namespace {

std::filesystem::path ToFsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString FromFsPath(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

QString EndOfLine()
{
    return QString::fromStdString(Text::EndOfLine);
}

// "binary(_ZN3Foo3barEv+0x1a) [0x55...]" -> "binary(Foo::bar()+0x1a) [0x55...]"
QString DemangledFrame(const char* symbol)
{
    std::string text(symbol);
    const auto open = text.find('(');
    const auto plus = text.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1)
        return QString::fromLocal8Bit(symbol);
    const std::string mangled = text.substr(open + 1, plus - open - 1);
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                std::free);
    if (status != 0 || !name)
        return QString::fromLocal8Bit(symbol);
    return QString::fromLocal8Bit(text.substr(0, open + 1) + name.get() + text.substr(plus));
}

}  // namespace

App* TheApp()
{
    return qobject_cast<App*>(QCoreApplication::instance());
}

App::App(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Korvane Song Editor"));
    // Quitting is decided by the editor windows (QuitIfNoEditorWindow), not by
    // whatever window closed last: the launch open dialog closing before the
    // song-folder dialog shows must not end the program.
    setQuitOnLastWindowClosed(false);

    // The one menu tree; each editor window shows it in a bar of its own
    // (a Linux desktop has no application-wide bar).
    MainMenuBar::Instance();
    CommandDispatch::RegisterApplication(QStringLiteral("FileOpen"), [this] { return _FileOpen_Action(); });
    // Decoded now, so that the first cue of each sound does not wait for its file.
    LoadCueSounds();
}

App::~App() = default;

bool App::notify(QObject* receiver, QEvent* event)
{
    QString message;
    QStringList callStack;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
        callStack = CurrentCallStack();
    } catch (...) {
        message = QStringLiteral("An exception of unknown type.");
        callStack = CurrentCallStack();
    }

    // One alert at a time: an event handler that keeps throwing (a paint
    // event, a timer) while the alert is up would otherwise stack alert upon
    // alert. Those go to the error output instead.
    if (mShowingAlert) {
        std::fprintf(stderr, "%s\n", qPrintable(UnhandledExceptionText(message, callStack)));
        return true;
    }
    mShowingAlert = true;
    Event_UnhandledException(message, callStack);
    mShowingAlert = false;
    // An alert that leaves no editor window (a failed set-up, say) is part of
    // opening a song: the author is asked for one again, from the event loop.
    if (mEditorWindows.empty() && !mOpening)
        QTimer::singleShot(0, this, [this] {
            if (mEditorWindows.empty() && !mOpening)
                DoOpen();
        });
    return true;
}

void App::Event_NewDocument()
{
    DoOpen();
}

bool App::Event_UnhandledException(const QString& message, const QStringList& callStack)
{
    QMessageBox box(QMessageBox::Critical, applicationName(), UnhandledExceptionText(message, callStack),
                    QMessageBox::Ok);
    box.exec();
    return true;
}

bool App::_FileOpen_Action()
{
    DoOpen();
    return true;
}

QString App::UnhandledExceptionText(const QString& message, const QStringList& callStack)
{
    return QStringLiteral("An unhandled exception has occurred.  ") + message + EndOfLine() + EndOfLine()
           + callStack.join(EndOfLine());
}

QStringList App::CurrentCallStack()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    QStringList entries;
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return entries;
    // Frame 0 is this function.
    for (int i = 1; i < count; ++i)
        entries << DemangledFrame(symbols[i]);
    std::free(symbols);
    return entries;
}

std::string App::MissingDisplayMessage(const char* display, const char* waylandDisplay, const char* qpaPlatform)
{
    auto set = [](const char* value) { return value && *value; };
    if (set(display) || set(waylandDisplay) || set(qpaPlatform))
        return {};
    return "korvane-song-editor: no display to show windows on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
           "to run without a screen, start it under a virtual X server: xvfb-run -a scripts/run";
}

QString App::SongFolderMessage(const QString& reason)
{
    return QStringLiteral("This doesn't appear to be a Korvane song folder (") + reason + QStringLiteral(").");
}

QString App::SongFolderExplanation()
{
    return QStringLiteral("Set it up as a Korvane song now?");
}

QString App::NotASongMessage(const QString& audioFile, const QString& reason)
{
    return QStringLiteral("\"") + audioFile + QStringLiteral("\" cannot be a Korvane song: ") + reason
           + QStringLiteral(".");
}

QString App::NotASongExplanation()
{
    return QStringLiteral("Give the audio file a name, such as \"My Song.mp3\", and open it again.");
}

QString App::SetUpCaption()
{
    return QStringLiteral("Set Up");
}

QString App::OpenDialogTitle()
{
    return QStringLiteral("Open");
}

void App::DoOpen()
{
    // While a song is being opened the program stays: a pick that is no audio
    // file, the song-folder dialog and a set-up that leave no editor window
    // ask for a song again. Only cancelling the Open dialog then ends it.
    struct OpeningFlag {
        bool& flag;
        bool was;
        explicit OpeningFlag(bool& f) : flag(f), was(f) { flag = true; }
        ~OpeningFlag() { flag = was; }
    } opening(mOpening);
    for (;;) {
        const QString chosen = ChooseAudioFile();
        if (chosen.isEmpty()) {
            QuitIfNoEditorWindow();
            return;
        }
        OpenChosen(chosen);
        if (!mEditorWindows.empty())
            return;
    }
}

void App::OpenChosen(const QString& chosen)
{
    const std::filesystem::path audioFile = ToFsPath(chosen);
    if (!IsAudioFileName(audioFile.filename().string()))
        return;

    const SongFolderCheck check = CheckSongFolder(audioFile);
    if (check.passed) {
        auto* window = new MainWindow();
        TrackEditorWindow(window);
        window->show();
        window->LoadSong(chosen);
        return;
    }
    if (!check.canSetUp) {
        QMessageBox box(QMessageBox::Warning, applicationName(),
                        NotASongMessage(chosen, QString::fromStdString(check.reason)), QMessageBox::Ok);
        box.setInformativeText(NotASongExplanation());
        box.exec();
        return;
    }

    QMessageBox box(QMessageBox::Question, applicationName(), SongFolderMessage(QString::fromStdString(check.reason)));
    box.setInformativeText(SongFolderExplanation());
    QPushButton* setUp = box.addButton(SetUpCaption(), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(setUp);
    box.exec();
    if (box.clickedButton() == setUp)
        PrepareFiles(audioFile);
}

void App::PrepareFiles(const std::filesystem::path& audioFile)
{
    const SongFiles files = PrepareSongFolder(audioFile);
    const QString metaFile = FromFsPath(files.metaFile);
    if (OpenInDefaultApplication(metaFile))
        return;
    // Without a desktop application for text files the author would be left
    // guessing where the metafile went.
    QMessageBox box(QMessageBox::Information, applicationName(),
                    QStringLiteral("The song is set up, but its metafile could not be opened in an editor."),
                    QMessageBox::Ok);
    box.setInformativeText(QStringLiteral("Enter the song's tempo in this file, then open the song again:")
                           + EndOfLine() + EndOfLine() + metaFile);
    box.exec();
}

QString App::ChooseAudioFile()
{
    QFileDialog dialog(nullptr, OpenDialogTitle());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

bool App::OpenInDefaultApplication(const QString& file)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void App::QuitForNoWindow()
{
    // Anything still open (a BPM Estimator) gets its close event, so that it
    // writes out what it holds.
    closeAllWindows();
    quit();
}

void App::QuitIfNoEditorWindow()
{
    if (!mEditorWindows.empty())
        return;
    // A dialog on screen (the alert, the load error of a closing window) is
    // the author's to answer first; look again once it is gone.
    if (activeModalWidget()) {
        QTimer::singleShot(250, this, &App::QuitIfNoEditorWindow);
        return;
    }
    QuitForNoWindow();
}

void App::TrackEditorWindow(MainWindow* window)
{
    mEditorWindows.insert(window);
    // A window whose song did not load is no editor window any more: opening
    // a song failed, and as after any other failed open the author is asked
    // for one again, unless an editor window is still open.
    connect(window, &MainWindow::songFailedToLoad, this, [this, window] {
        if (mEditorWindows.erase(window) == 0 || !mEditorWindows.empty() || mOpening)
            return;
        QTimer::singleShot(0, this, [this] {
            if (mEditorWindows.empty() && !mOpening)
                DoOpen();
        });
    });
    connect(window, &QObject::destroyed, this, [this](QObject* gone) {
        if (mEditorWindows.erase(gone) > 0 && mEditorWindows.empty())
            QTimer::singleShot(0, this, &App::QuitIfNoEditorWindow);
    });
}
