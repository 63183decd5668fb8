#include "SongFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "BeatFile.h"
#include "SongFiles.h"
#include "StringUtils.h"
#include "Text.h"

namespace fs = std::filesystem;

const std::string MetafileTemplate =
    "// Korvane song metafile.\n"
    "// Place your values after the colon (:) on each line.\n"
    "// Anything after two slashes (//) is a comment, and ignored by the computer.\n"
    "\n"
    "// Title of the song\n"
    "title: Your Song Title Here\n"
    "\n"
    "// Artist name\n"
    "artist: Artist Name Here\n"
    "\n"
    "// Optional attribution, to appear below the artist name in the song details.\n"
    "attribution: Optional Extra Text\n"
    "\n"
    "// Beats per minute.\n"
    "// IMPORTANT!  Please set this correctly before you start coding beats.\n"
    "bpm: 140\n"
    "\n"
    "// Offset (in seconds) used to get Korvane's beats to line up perfectly with the music.\n"
    "// (You might use the Metronome feature in the Beat Editor to check this.)\n"
    "beatOffset: 0.15\n"
    "\n"
    "// Optional starting point when playing the song.  Normally this would be 1, but\n"
    "// you can set it to some higher value to jump into the middle of the song.\n"
    "startOnMeasure: 1\n";

namespace {

// An item of any kind (a dangling link included) under that exact name.
bool ItemExists(const fs::path& item)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(item, ec));
}

fs::path AbsoluteFolderOf(const fs::path& audioFile)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(audioFile, ec);
    if (ec)
        absolute = audioFile;
    return absolute.lexically_normal().parent_path();
}

bool IsRoot(const fs::path& folder)
{
    return !folder.has_relative_path();
}

bool FolderNameIsSong(const fs::path& folder)
{
    return StringUtils::EndsWith(folder.filename().string(), ".song");
}

fs::path Located(const fs::path& folder, const std::string& name)
{
    std::optional<fs::path> found = FindSongFile(folder, name);
    return found ? *found : folder / name;
}

std::string ErrnoText(int error)
{
    return std::generic_category().message(error);
}

std::string MoveAction(const fs::path& file)
{
    return "Cannot move \"" + file.string() + "\" to";
}

void RefuseExisting(const std::string& action, const fs::path& target)
{
    if (ItemExists(target))
        throw SongFileError(action, target, "An item of that name already exists");
}

// Moves the file to target, but never over an existing item.
void MoveWithoutReplacing(const fs::path& file, const fs::path& target)
{
    const std::string action = MoveAction(file);
    RefuseExisting(action, target);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EEXIST)
        throw SongFileError(action, target, "An item of that name already exists");
    if (errno != EINVAL && errno != ENOSYS)
        throw SongFileError(action, target, ErrnoText(errno));
    // The file system cannot refuse to replace; the check above has to do.
#endif
    if (::rename(file.c_str(), target.c_str()) != 0)
        throw SongFileError(action, target, ErrnoText(errno));
}

// What a relative symbolic link moved from its folder into the subfolder
// songFolder must hold to lead to the same file: one level more of "..",
// or, when the subfolder is itself a link to elsewhere, the absolute path.
std::optional<fs::path> LinkTargetFromSongFolder(const fs::path& link, const fs::path& songFolder)
{
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(link, ec)))
        return std::nullopt;
    const fs::path target = fs::read_symlink(link, ec);
    if (ec || target.is_absolute())
        return std::nullopt;
    if (!fs::is_symlink(fs::symlink_status(songFolder, ec)))
        return fs::path("..") / target;
    // ".." in the link is taken from the folder the link really lies in.
    const fs::path folder = fs::canonical(link.parent_path(), ec);
    return ((ec ? link.parent_path() : folder) / target).lexically_normal();
}

// Makes the link that replaces the moved link file at target, but never over
// an existing item.
void MakeLinkWithoutReplacing(const fs::path& file, const fs::path& linkTarget, const fs::path& target)
{
    const std::string action = MoveAction(file);
    RefuseExisting(action, target);
    if (::symlink(linkTarget.c_str(), target.c_str()) != 0) {
        const int error = errno;
        throw SongFileError(action, target, error == EEXIST ? "An item of that name already exists" : ErrnoText(error));
    }
}

// True when the folder was made here, false when an existing one is used.
bool CreateFolderOrUseExisting(const fs::path& folder)
{
    std::error_code ec;
    const bool created = fs::create_directory(folder, ec);
    if (ec)
        throw SongFileError("Cannot create folder", folder, ec.message());
    if (!fs::is_directory(folder, ec))
        throw SongFileError("Cannot create folder", folder, "An item of that name already exists");
    return created;
}

// The name is the extension alone, such as ".mp3".
std::string NoBaseNameReason(const fs::path& audioFile)
{
    return "the audio file's name has nothing before \"" + audioFile.filename().string() + "\"";
}

// What a set-up has made so far, taken away again when a later step fails,
// so that a retry meets the folder as the author left it.
struct SetUpSteps {
    std::optional<fs::path> createdFolder;
    std::vector<fs::path> createdFiles;  // a link made in the song folder too

    void Undo() const
    {
        for (const fs::path& file : createdFiles)
            ::unlink(file.c_str());
        // Only an empty folder goes: anything put there meanwhile stays.
        if (createdFolder)
            ::rmdir(createdFolder->c_str());
    }
};

}  // namespace

bool IsAudioFileName(const std::string& name)
{
    return StringUtils::EndsWith(name, ".mp3") || StringUtils::EndsWith(name, ".wav");
}

std::string BaseName(const std::string& audioFileName)
{
    return StringUtils::Chop(StringUtils::Chop(audioFileName, ".mp3"), ".wav");
}

std::optional<fs::path> FindSongFile(const fs::path& folder, const std::string& name)
{
    const fs::path exact = folder / name;
    if (ItemExists(exact))
        return exact;
    std::error_code ec;
    std::vector<fs::path> matches;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (Text::Equal(it->path().filename().string(), name))
            matches.push_back(it->path());
    }
    if (matches.empty())
        return std::nullopt;
    // The folder's listing order is arbitrary; the choice must not be.
    return *std::min_element(matches.begin(), matches.end());
}

SongFolderCheck CheckSongFolder(const fs::path& audioFile)
{
    const fs::path folder = AbsoluteFolderOf(audioFile);
    const std::string base = BaseName(audioFile.filename().string());
    if (base.empty()) {
        SongFolderCheck check;
        check.canSetUp = false;
        check.reason = NoBaseNameReason(audioFile);
        return check;
    }

    bool folderPassed = FolderNameIsSong(folder);
    if (!folderPassed && !IsRoot(folder))
        folderPassed = FindSongFile(folder.parent_path(), folder.filename().string() + ".meta").has_value();
    const bool beatPassed = FindSongFile(folder, base + "-beatdata.csv").has_value();
    const bool metaPassed = FindSongFile(folder, base + "-meta.txt").has_value();

    SongFolderCheck check;
    if (!folderPassed)
        check.reason = "folder doesn't end in \".song\"";
    else if (!beatPassed)
        check.reason = "missing beatdata CSV file";
    else if (!metaPassed)
        check.reason = "missing metadata file";
    check.passed = check.reason.empty();
    return check;
}

SongFiles LocateSongFiles(const fs::path& audioFile)
{
    SongFiles files;
    files.folder = AbsoluteFolderOf(audioFile);
    files.audioFile = files.folder / audioFile.filename();
    const std::string base = BaseName(audioFile.filename().string());
    files.metaFile = Located(files.folder, base + "-meta.txt");
    files.beatFile = Located(files.folder, base + "-beatdata.csv");
    return files;
}

SongFiles PrepareSongFolder(const fs::path& audioFile)
{
    const fs::path oldFolder = AbsoluteFolderOf(audioFile);
    const fs::path audioName = audioFile.filename();
    const std::string base = BaseName(audioName.string());
    if (base.empty())
        throw SongFileError("Cannot set up", audioFile, NoBaseNameReason(audioFile));
    const bool moveAudio = !FolderNameIsSong(oldFolder);

    SongFiles files;
    files.folder = moveAudio ? oldFolder / (base + ".song") : oldFolder;
    files.audioFile = files.folder / audioName;
    SetUpSteps done;
    try {
        if (moveAudio && CreateFolderOrUseExisting(files.folder))
            done.createdFolder = files.folder;
        // The new files first and the audio last: writing is what fails on a
        // full disk, and until the move the audio file is where the author put it.
        if (std::optional<fs::path> meta = FindSongFile(files.folder, base + "-meta.txt")) {
            files.metaFile = *meta;
        } else {
            files.metaFile = files.folder / (base + "-meta.txt");
            WriteNewFile(files.metaFile, MetafileTemplate);
            done.createdFiles.push_back(files.metaFile);
        }
        if (std::optional<fs::path> beats = FindSongFile(files.folder, base + "-beatdata.csv")) {
            files.beatFile = *beats;
        } else {
            files.beatFile = files.folder / (base + "-beatdata.csv");
            WriteNewFile(files.beatFile, std::string(BeatFileHeader) + Text::EndOfLine);
            done.createdFiles.push_back(files.beatFile);
        }
        if (moveAudio) {
            const fs::path oldAudio = oldFolder / audioName;
            if (std::optional<fs::path> target = LinkTargetFromSongFolder(oldAudio, files.folder)) {
                // Moved as it is, a relative link would point at nothing: a new
                // one leads to the same file, and the old one goes last.
                MakeLinkWithoutReplacing(oldAudio, *target, files.audioFile);
                done.createdFiles.push_back(files.audioFile);
                if (::unlink(oldAudio.c_str()) != 0)
                    throw SongFileError("Cannot move", oldAudio, ErrnoText(errno));
            } else {
                MoveWithoutReplacing(oldAudio, files.audioFile);
            }
        }
    } catch (...) {
        done.Undo();
        throw;
    }
    return files;
}
