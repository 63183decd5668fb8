/*
 * Loads each of the four cue sounds on the first call of its accessor and keeps the decoded
 * samples, or the failure, in a slot of one function-local static state. SoundFolder gives the
 * test folder when one is set, and the resources folder beside the executable otherwise. Sound
 * reads the whole file and hands its bytes to DecodeWave. SoundFor maps a cue to its accessor, and
 * LoadCueSounds calls it for each sound. The testing hooks change the folder and clear the slots,
 * so that the next accessor call looks for its file again.
 */
#include "CueSounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <optional>

namespace {

struct SoundSlot {
    bool loaded = false;
    std::optional<WaveSamples> sound;
};

struct State {
    SoundSlot bash, slash, tock, tick;
    QString soundFolderOverride;
};

State& TheState()
{
    static State state;
    return state;
}

QString SoundFolder()
{
    const State& state = TheState();
    if (!state.soundFolderOverride.isEmpty())
        return state.soundFolderOverride;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources");
}

const WaveSamples* Sound(SoundSlot& slot, const char* fileName)
{
    if (!slot.loaded) {
        // Set before anything is tried, so that a failure is not repeated.
        slot.loaded = true;
        const QDir folder(SoundFolder());
        QFile file(folder.absoluteFilePath(QString::fromLatin1(fileName)));
        if (folder.exists() && file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            slot.sound = DecodeWave(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        }
    }
    // An empty optional gives null. That happens when the folder or file is missing, or when
    // DecodeWave gave nothing.
    return slot.sound ? &*slot.sound : nullptr;
}

}  // namespace

const WaveSamples* Bash() { return Sound(TheState().bash, "Bash.wav"); }
const WaveSamples* Slash() { return Sound(TheState().slash, "Slash.wav"); }
const WaveSamples* Tock() { return Sound(TheState().tock, "Tock.wav"); }
const WaveSamples* Tick() { return Sound(TheState().tick, "Tick.wav"); }

const WaveSamples* SoundFor(CueSound cue)
{
    switch (cue) {
    case CueSound::Bash: return Bash();
    case CueSound::Slash: return Slash();
    case CueSound::Tick: return Tick();
    case CueSound::Tock: return Tock();
    case CueSound::None: break;
    }
    return nullptr;
}

void LoadCueSounds()
{
    for (CueSound cue : {CueSound::Bash, CueSound::Slash, CueSound::Tick, CueSound::Tock})
        SoundFor(cue);
}

namespace CueSoundsTesting {

void SetSoundFolder(const QString& folder) { TheState().soundFolderOverride = folder; }

void Reset()
{
    State& state = TheState();
    // Clears `loaded` as well as the sound, so each accessor opens and decodes its file again on
    // its next call; the folder override is kept.
    for (SoundSlot* slot : {&state.bash, &state.slash, &state.tock, &state.tick})
        *slot = SoundSlot{};
}

}  // namespace CueSoundsTesting
