#pragma once
// The program's four cue sounds and the target cells' hint picture, loaded on
// first use and shared by all windows for the rest of the run.
//
// Sounds come from the folder "Resources" in the parent of the folder that
// holds the executable (<dir of program>/../Resources/Bash.wav...). Each sound
// is looked for once: a file that is missing, or that does not hold a PCM or
// float WAV we can read, gives null on that and every later call, even after
// the file appears. The check reads the WAV header at once, so a caller never
// waits for QSoundEffect's own (asynchronous) loading; a sound whose loading
// QSoundEffect later reports as failed (status Error) also gives null from
// then on. All accessors run on the GUI thread only.
#include <QString>

class QPixmap;
class QSoundEffect;

QSoundEffect* Bash();
QSoundEffect* Slash();
QSoundEffect* Tock();
QSoundEffect* Tick();

// The hint picture compiled in as ":/TargetClickHint.png". Null while it cannot
// be loaded; each call tries again until it loads, and then it is kept.
const QPixmap* TargetClickHint();

// True when the file starts with a RIFF/WAVE header whose fmt chunk describes
// PCM or float samples and which has a non-empty data chunk.
bool IsReadableWave(const QString& path);

namespace ResourcesTesting {
// Looks for the sounds in folder instead of the program's resource folder;
// an empty text goes back to the program's folder.
void SetSoundFolder(const QString& folder);
// Loads the hint picture from path instead of ":/TargetClickHint.png"; an
// empty text goes back to the compiled-in picture.
void SetPicturePath(const QString& path);
// Forgets everything loaded or found missing (the objects handed out are deleted).
void Reset();
}  // namespace ResourcesTesting
