#pragma once
// The program's four cue sounds, decoded into memory and shared by every
// window for the rest of the run.
//
// Sounds come from the folder "Resources" in the parent of the folder that
// holds the executable (<dir of program>/../Resources/Bash.wav...). Each sound
// is looked for once, on the first call of its accessor (LoadCueSounds makes
// that first call at start-up, so no cue waits for a file): a file that is
// missing or that does not hold a WAV we can decode gives null on that and
// every later call, even after the file appears. GUI thread only.
#include <QString>

#include "Follower.h"
#include "WaveDecode.h"

const WaveSamples* Bash();
const WaveSamples* Slash();
const WaveSamples* Tock();
const WaveSamples* Tick();

// The accessor's sound for a cue; null for None.
const WaveSamples* SoundFor(CueSound cue);

// Looks for all four sounds now.
void LoadCueSounds();

namespace CueSoundsTesting {
// Looks for the sounds in folder instead of the program's resource folder;
// an empty text goes back to the program's folder.
void SetSoundFolder(const QString& folder);
// Forgets everything loaded or found missing.
void Reset();
}  // namespace CueSoundsTesting
