#pragma once
// Files that a process makes for a while and removes when done (a save's
// temporary file, the copy of a song's audio that the player reads) stay
// behind when it is killed, or crashes, or the session ends under it. Each
// such file is held locked (flock) by its process while it is in use, so
// that a later run can tell a leftover, which nobody holds, from a file
// that a running process (or another window of this one) is using.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Marks the file just created under name as in use, for as long as fd (or a
// duplicate of it) stays open: locks it through fd, then checks that name
// still leads to it. False when another process holds it locked, or the name
// leads elsewhere or nowhere: another run's clean-up took it for a leftover
// in the moment between its creation and the lock, and the caller makes a
// new one. On a file system without locks the file stays unmarked (no
// clean-up can then remove it) and only the name is checked.
bool ClaimNewFile(int fd, const std::filesystem::path& name);

// Removes the leftovers in folder: the plain files directly in it (no
// subfolder is entered, no symbolic link followed) whose name isLeftover
// accepts and that no process holds locked. A file this process cannot open
// for reading, or cannot remove, stays. Reads at most maxEntries entries of
// the folder, so that a huge folder (the temporary folder) costs a bounded
// time. Returns how many files were removed.
size_t RemoveUnclaimedFiles(const std::filesystem::path& folder,
                            const std::function<bool(const std::string& name)>& isLeftover,
                            size_t maxEntries = SIZE_MAX);

// True when name is what a temporary-file template such as
// "korvane-XXXXXX.mp3" makes: the template's text around its last run of
// at least six X, and as many letters or digits in that run's place.
bool MatchesNameTemplate(std::string_view name, std::string_view nameTemplate);
