// Loading a song into the window and saving its beat file; the current level
// string.
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <utility>

#include "MainWindow.h"
#include "MetaFile.h"
#include "PlayerStrip.h"
#include "SongFiles.h"
#include "SongFolder.h"
#include "StringUtils.h"

namespace {
std::filesystem::path toPath(const QString& file)
{
    return std::filesystem::path(file.toStdString());
}

// As SongFileError words it: Cannot read "<file>": <reason>
QString CannotReadMessage(const std::filesystem::path& file, const std::string& reason)
{
    return QString::fromStdString(SongFileError("Cannot read", file, reason).what());
}
// The alert of a song whose audio (or rows) cannot be had: the file, then why.
QString UnableToLoadAudio(const QString& audioFile, const QString& reason)
{
    return QStringLiteral("Unable to load song\n\n") + audioFile + QStringLiteral("\n\n") + reason;
}
}  // namespace

void MainWindow::LoadSong(const QString& audioFile)
{
    setWindowTitle(QFileInfo(audioFile).fileName());
    // The label's placeholder is no tempo of this song, not even behind an
    // alert that the song cannot be opened.
    mBPMTxt->clear();

    connect(mMoviePlayer1, &PlayerStrip::loadFailed, this, [this, audioFile](const QString& reason) {
        if (!mTimelineBuilt) {
            FailLoad(UnableToLoadAudio(audioFile, reason));
            return;
        }
        // Once the song is open the author may hold unsaved edits: say what
        // went wrong and keep the window, so that they can still be saved.
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        QStringLiteral("The song's audio file cannot be played:\n\n") + audioFile, QMessageBox::Ok,
                        this);
        box.setInformativeText(reason);
        box.exec();
    });
    connect(mMoviePlayer1, &PlayerStrip::durationKnown, this, [this](double) {
        mDurationKnown = true;
        if (mLoadTimerFired)
            BuildLoadedTimeline();
    });
    if (QString whyNot; !mMoviePlayer1->SetMovie(audioFile, &whyNot)) {
        FailLoad(UnableToLoadAudio(audioFile, whyNot));
        return;
    }

    // A half-loaded window could save an empty song over the author's beat
    // file, so whatever goes wrong while reading, the song does not open.
    std::filesystem::path reading = toPath(audioFile);
    QString failure;
    try {
        const SongFiles files = LocateSongFiles(reading);
        reading = files.metaFile;
        const std::string noTempo = LoadMeta(files.metaFile);
        if (!mTempo)
            throw SongFileError("Cannot read the metafile", files.metaFile, "No such file or directory");
        if (!noTempo.empty()) {
            // Without a tempo no row lies on a beat: the author is told what
            // to mend, and the beat file is left as it is.
            failure = QStringLiteral("The metafile \"%1\" gives the song no tempo: %2.\n\n"
                                     "Enter the song's tempo in beats per minute there (such as \"bpm: 140\"), "
                                     "then open the song again.")
                          .arg(QString::fromStdString(files.metaFile.string()), QString::fromStdString(noTempo));
        } else {
            reading = files.beatFile;
            beatsFile = files.beatFile;
            LoadBeats(beatsFile);
        }
    } catch (const SongFileError& error) {
        failure = QString::fromStdString(error.what());
    } catch (const std::bad_alloc&) {
        failure = CannotReadMessage(reading, "There is not enough memory to read it");
    } catch (const std::exception& error) {
        failure = CannotReadMessage(reading, error.what());
    } catch (...) {
        failure = CannotReadMessage(reading, "An error of unknown kind");
    }
    if (!failure.isNull()) {
        FailLoad(QStringLiteral("Unable to load song") + QStringLiteral("\n\n") + failure);
        return;
    }

    mLoadTimer->start();
    UpdateDifficultyLevels();
}

void MainWindow::BuildLoadedTimeline()
{
    if (mTimelineBuilt || mLoadFailed)
        return;
    // Rows that cannot be built (a tempo so fast that the song spans more
    // beats than a timeline shows) end the load like a file that cannot be read.
    QString failure;
    try {
        ReloadTimeline();
    } catch (const std::bad_alloc&) {
        failure = QStringLiteral("There is not enough memory to show the song's rows.");
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    if (!failure.isNull()) {
        FailLoad(UnableToLoadAudio(mMoviePlayer1->Movie(), failure));
        return;
    }
    // Said once, as the rows show and before any edit: the author can still
    // close the song without saving and mend the file by hand.
    if (!mLoadReport.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), std::exchange(mLoadReport, QString()), QMessageBox::Ok,
                        this);
        box.exec();
    }
}

void MainWindow::FailLoad(const QString& message)
{
    if (mLoadFailed)
        return;
    mLoadFailed = true;
    mLoadTimer->stop();
    // Nothing of a song that did not load whole may ever be saved.
    lines.clear();
    beatsFile.clear();
    QMessageBox box(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    box.exec();
    modified = false;
    emit songFailedToLoad();
    close();
}

std::string MainWindow::LoadMeta(const std::filesystem::path& metaFile)
{
    MetaInfo meta = ReadMetaFile(metaFile);
    if (!meta.tempo)
        return {};
    std::string noTempo = NoTempoReason(meta);
    mLoadReport = QString::fromStdString(MetaFileMessage(meta, metaFile.string()));
    // The label shows the tempo as written, and nothing where the song has
    // no tempo of that kind (a table alone).
    if (noTempo.empty())
        mBPMTxt->setText(QString::fromStdString(meta.hasBpmText ? meta.bpmText : std::string()));
    mTempo = std::move(meta.tempo);
    return noTempo;
}

void MainWindow::LoadBeats(const std::filesystem::path& beatFile)
{
    BeatFileReport report;
    lines = ReadBeatFile(beatFile, &report, &mBeatsOnDisk);
    const QString told = QString::fromStdString(report.Message(beatFile.string()));
    if (!told.isEmpty())
        mLoadReport += (mLoadReport.isEmpty() ? QString() : QStringLiteral("\n\n")) + told;
}

void MainWindow::SaveBeats(const std::filesystem::path& beatFile)
{
    mBeatsOnDisk = WriteBeatFile(beatFile, lines);
}

bool MainWindow::MayOverwriteBeatFile()
{
    // Windows on one song stay independent; only a save that would replace
    // what another window or program wrote asks first.
    if (!ChangedOnDisk(beatsFile, mBeatsOnDisk))
        return true;
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    QStringLiteral("The beat file \"%1\" has changed on disk since this window last read or saved it.")
                        .arg(QString::fromStdString(beatsFile.string())),
                    QMessageBox::NoButton, this);
    box.setInformativeText(QStringLiteral("Another window or program has written it. Overwrite it with this "
                                          "window's song, or cancel the save and keep your changes here?"));
    QPushButton* overwrite = box.addButton(QStringLiteral("Overwrite"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == overwrite;
}

bool MainWindow::DoSave()
{
    if (!MayOverwriteBeatFile())
        return false;
    try {
        SaveBeats(beatsFile);
    } catch (const std::exception& error) {
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        QStringLiteral("Your changes could not be saved."),
                        QMessageBox::Ok, this);
        box.setInformativeText(QString::fromStdString(error.what()));
        box.exec();
        return false;
    }
    modified = false;
    return true;
}

void MainWindow::UpdateDifficultyLevels()
{
    difficultyLevels = CurLevelsString();
}

std::string MainWindow::CurLevelsString() const
{
    std::string levels;
    for (QToolButton* toggle : mDifficultyBtn)
        if (toggle->isChecked())
            levels += toggle->text().toStdString();
    return levels;
}

bool MainWindow::MatchesDiffSelection(const std::string& levels) const
{
    for (QToolButton* toggle : mDifficultyBtn)
        if (toggle->isChecked() && StringUtils::Contains(levels, toggle->text().toStdString()))
            return true;
    return false;
}
