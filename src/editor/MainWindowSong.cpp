// Loading a song into the window and saving its beat file; the current level
// string.
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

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
}  // namespace

void MainWindow::LoadSong(const QString& audioFile)
{
    setWindowTitle(QFileInfo(audioFile).fileName());

    connect(mMoviePlayer1, &PlayerStrip::loadFailed, this, [this, audioFile](const QString& reason) {
        if (!mTimelineBuilt) {
            FailLoad(QStringLiteral("Unable to load song") + QStringLiteral("\n\n") + audioFile);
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
        if (mLoadTimerFired && !mTimelineBuilt && !mLoadFailed)
            ReloadTimeline();
    });
    if (!mMoviePlayer1->SetMovie(audioFile)) {
        FailLoad(QStringLiteral("Unable to load song") + QStringLiteral("\n\n") + audioFile);
        return;
    }

    const SongFiles files = LocateSongFiles(toPath(audioFile));
    try {
        LoadMeta(files.metaFile);
        if (!mTempo)
            throw SongFileError("Cannot read the metafile", files.metaFile, "No such file or directory");
        beatsFile = files.beatFile;
        LoadBeats(beatsFile);
    } catch (const SongFileError& error) {
        // A half-loaded window could save an empty song over the author's
        // beat file, so the song does not open at all.
        FailLoad(QStringLiteral("Unable to load song") + QStringLiteral("\n\n") + QString::fromStdString(error.what()));
        return;
    }

    mLoadTimer->start();
    UpdateDifficultyLevels();
}

void MainWindow::FailLoad(const QString& message)
{
    if (mLoadFailed)
        return;
    mLoadFailed = true;
    mLoadTimer->stop();
    QMessageBox box(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    box.exec();
    modified = false;
    close();
}

void MainWindow::LoadMeta(const std::filesystem::path& metaFile)
{
    MetaInfo meta = ReadMetaFile(metaFile);
    if (!meta.tempo)
        return;
    if (meta.hasBpmText)
        mBPMTxt->setText(QString::fromStdString(meta.bpmText));
    mTempo = std::move(meta.tempo);
}

void MainWindow::LoadBeats(const std::filesystem::path& beatFile)
{
    lines = ReadBeatFile(beatFile);
}

void MainWindow::SaveBeats(const std::filesystem::path& beatFile)
{
    WriteBeatFile(beatFile, lines);
}

bool MainWindow::DoSave()
{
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
