#pragma once
// The song folder: "<name>.song" holding "<base>.mp3" or "<base>.wav",
// "<base>-meta.txt" and "<base>-beatdata.csv"; its check and its set-up.
#include <filesystem>
#include <optional>
#include <string>

// True for a name ending in ".mp3" or ".wav", in any letter case.
bool IsAudioFileName(const std::string& name);
// The audio file's name less ".mp3", then less ".wav".
std::string BaseName(const std::string& audioFileName);

// The item called name in the folder: that exact name when it exists, else
// the first (by name) whose name matches it in any letter case, so that a
// song made on a case-blind file system still opens on a case-sensitive one.
std::optional<std::filesystem::path> FindSongFile(const std::filesystem::path& folder, const std::string& name);

struct SongFolderCheck {
    bool passed = false;
    std::string reason;  // the first failing test's reason; empty when passed
    // False when no set-up can make a song of the audio file, because its name
    // is nothing but ".mp3" or ".wav": the song files would be named
    // "-meta.txt" and "-beatdata.csv" in a hidden ".song" folder.
    bool canSetUp = true;
};

// A file whose name is only the extension is refused first, with a reason
// that says so. Then the folder test (name ends in ".song", or an item "<folder>.meta" in any
// letter case lies beside the folder), then the beat file, then the metafile.
// An audio file
// in a root folder fails the folder test unless the root is named "*.song"
// (a root has no parent to hold a ".meta" item).
SongFolderCheck CheckSongFolder(const std::filesystem::path& audioFile);

struct SongFiles {
    std::filesystem::path folder, audioFile, metaFile, beatFile;
};

// Where the song's files are: the names FindSongFile finds, else the standard
// names "<base>-meta.txt" and "<base>-beatdata.csv" beside the audio file (so
// a first save creates the beat file there).
SongFiles LocateSongFiles(const std::filesystem::path& audioFile);

// The metafile written by set-up (LF line endings).
extern const std::string MetafileTemplate;

// Sets the song up: unless the audio file's folder is named "*.song", the
// folder "<base>.song" beside the audio file is created (or an existing one
// used) and the audio file moved into it (an audio file that is a relative
// symbolic link is made anew there, so that it still leads to its file); then the metafile template and a
// header-only beat file are written where missing. Nothing existing is ever
// overwritten: an item of the audio file's name already in the new folder
// stops the set-up with a SongFileError naming it, and so does an audio file
// that CheckSongFolder says no set-up can take. Returns where the song's
// files are now. Throws SongFileError naming the file and the reason; a failed
// set-up takes back what it made, so the folder is left as it was found.
SongFiles PrepareSongFolder(const std::filesystem::path& audioFile);
