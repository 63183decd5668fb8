#pragma once
// The application object: one per run. It owns the way into a song (the open
// dialog, the song-folder check and its set-up dialog), handles File > Open
// at application level and turns every exception that reaches the event loop
// into one alert, after which the program goes on.
//
// A Linux desktop has no menu bar without a window, so the program quits as
// soon as no editor window is open and nothing else is on screen: when an
// Open dialog is cancelled and when the last editor window closes. Every
// other way of opening a song that ends with no editor window (a pick that is
// no audio file, the song-folder dialog, a set-up, an alert, a song that does
// not load) shows the Open dialog again.
#include <QApplication>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <set>
#include <string>

class MainWindow;

class App : public QApplication {
    Q_OBJECT
public:
    App(int& argc, char** argv);
    ~App() override;

    // Delivers every event under exception handling: an exception that a
    // handler lets escape goes to Event_UnhandledException instead of
    // crossing Qt's code.
    bool notify(QObject* receiver, QEvent* event) override;

    // The application started without a document: asks for a song.
    virtual void Event_NewDocument();
    // Shows the error alert and waits for the user; true keeps the program
    // running.
    virtual bool Event_UnhandledException(const QString& message, const QStringList& callStack);
    // File > Open, at application level: asks for a song; always handled.
    virtual bool _FileOpen_Action();

    // The alert's text: "An unhandled exception has occurred.  ", the
    // message, two line endings, then the call stack one entry a line.
    static QString UnhandledExceptionText(const QString& message, const QStringList& callStack);

    // The call stack of the caller, one entry per frame, names demangled
    // where the executable exports them (best effort; may be empty).
    static QStringList CurrentCallStack();

    // The line to print instead of starting when there is no display to show
    // windows on; empty when there is one (or a Qt platform is forced). The
    // arguments are the values of DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM
    // (null when unset).
    static std::string MissingDisplayMessage(const char* display, const char* waylandDisplay,
                                             const char* qpaPlatform);

    // The song-folder dialog's texts.
    static QString SongFolderMessage(const QString& reason);
    static QString SongFolderExplanation();
    static QString SetUpCaption();
    // The alert for an audio file that no set-up can make a song of.
    static QString NotASongMessage(const QString& audioFile, const QString& reason);
    static QString NotASongExplanation();

    // The title of the open dialog (also what the end-to-end test waits for).
    static QString OpenDialogTitle();

    // Editor windows opened by DoOpen and not yet destroyed.
    int EditorWindowCount() const { return static_cast<int>(mEditorWindows.size()); }

protected:
    // Asks for a song's audio file, opens it in a new editor window or offers
    // to set its folder up; asks again while that leaves no editor window.
    void DoOpen();
    // One chosen file: an editor window on it, or the song-folder dialog and
    // the set-up; a name that is no audio file's is ignored.
    void OpenChosen(const QString& chosen);
    // Makes the audio file's folder a song folder and opens the metafile so
    // that the author can enter the tempo. Throws SongFileError.
    void PrepareFiles(const std::filesystem::path& audioFile);

    // The steps that talk to the desktop, replaceable by tests.
    // The chosen audio file's path, empty when the dialog is cancelled.
    virtual QString ChooseAudioFile();
    // Opens the file in the desktop's default application; false when that failed.
    virtual bool OpenInDefaultApplication(const QString& file);
    // Closes whatever is left and ends the event loop.
    virtual void QuitForNoWindow();

    // Quits when no editor window is open and no dialog is on screen.
    void QuitIfNoEditorWindow();

private:
    void TrackEditorWindow(MainWindow* window);

    std::set<QObject*> mEditorWindows;
    bool mShowingAlert = false;
    bool mOpening = false;  // DoOpen is running
};

// The running application object; null before it is made and after it is gone.
App* TheApp();
