/*
 * Loads the four cue sounds and the target-click picture lazily, from a folder beside the
 * executable (or one set for tests) and from a compiled-in Qt resource. Everything cached lives in
 * one heap State that is never destroyed. Each sound slot records that loading was tried, so a
 * missing or malformed file is probed only once. A sound is handed out only if its file passes the
 * WAVE check and only while the effect reports no error. ResourcesTesting redirects both paths,
 * and Reset empties the cache so the next call loads afresh.
 */
#include "Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QSoundEffect>
#include <QUrl>
#include <QtEndian>
#include <cstring>

namespace {

// loaded turns true on the first attempt, whether or not permaSound was made; a null permaSound
// then stays null for the run.
struct SoundSlot {
    bool loaded = false;
    QSoundEffect* permaSound = nullptr;
};

struct State {
    SoundSlot bash, slash, tock, tick;
    QPixmap* pic = nullptr;
    QString soundFolderOverride;
    QString picturePathOverride;
};

// Never destroyed: the sound effects must not outlive the QApplication in a
// static destructor, and they are meant to last for the run anyway.
State& TheState()
{
    static State* state = new State;
    return *state;
}

QString SoundFolder()
{
    const State& state = TheState();
    if (!state.soundFolderOverride.isEmpty())
        return state.soundFolderOverride;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources");
}

QSoundEffect* Sound(SoundSlot& slot, const char* fileName)
{
    // Returns null when the file was missing or malformed, or whenever the effect's status is
    // Error. Because the status is read on each call, an effect that fails after its source was
    // set is withheld from then on.
    if (!slot.loaded) {
        // Set before anything is tried, so that a failure is not repeated.
        slot.loaded = true;
        const QDir folder(SoundFolder());
        const QString path = folder.absoluteFilePath(QString::fromLatin1(fileName));
        if (folder.exists() && IsReadableWave(path)) {
            slot.permaSound = new QSoundEffect;
            slot.permaSound->setSource(QUrl::fromLocalFile(QDir::cleanPath(path)));
        }
    }
    if (slot.permaSound && slot.permaSound->status() == QSoundEffect::Error)
        return nullptr;
    return slot.permaSound;
}

}  // namespace

bool IsReadableWave(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    char riff[12];
    if (file.read(riff, 12) != 12 || memcmp(riff, "RIFF", 4) != 0 || memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    bool formatOk = false;
    // Walk the chunks; the fmt chunk must come before the data chunk.
    for (;;) {
        char header[8];
        if (file.read(header, 8) != 8)
            return false;
        // Chunk sizes are little-endian, and a chunk of odd size is followed by one pad byte;
        // hence the size & 1 in both seeks.
        const quint32 size = qFromLittleEndian<quint32>(header + 4);
        if (memcmp(header, "fmt ", 4) == 0) {
            if (size < 16)
                return false;
            const QByteArray fmt = file.read(16);
            if (fmt.size() != 16)
                return false;
            // The first 16 bytes of fmt hold the format tag, the channel count, the sample rate
            // and, at offset 14, the bits per sample.
            const quint16 tag = qFromLittleEndian<quint16>(fmt.constData());
            const quint16 channels = qFromLittleEndian<quint16>(fmt.constData() + 2);
            const quint32 rate = qFromLittleEndian<quint32>(fmt.constData() + 4);
            const quint16 bits = qFromLittleEndian<quint16>(fmt.constData() + 14);
            const bool pcm = tag == 1 || tag == 3 || tag == 0xFFFE;  // PCM, float, extensible
            formatOk = pcm && channels > 0 && rate > 0 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            if (!formatOk)
                return false;
            // Skips whatever the fmt chunk holds past 16 bytes: a size of 18 skips 2, and a size
            // of 17 skips 1 plus the pad byte.
            if (!file.seek(file.pos() + (size - 16) + (size & 1)))
                return false;
        } else if (memcmp(header, "data", 4) == 0) {
            // Accepts a data chunk only after a valid fmt chunk and only when at least one byte
            // follows its header; the stated size is not compared with the file's length.
            return formatOk && size > 0 && file.size() > file.pos();
        } else if (!file.seek(file.pos() + size + (size & 1)) || file.atEnd()) {
            return false;
        }
    }
}

QSoundEffect* Bash() { return Sound(TheState().bash, "Bash.wav"); }
QSoundEffect* Slash() { return Sound(TheState().slash, "Slash.wav"); }
QSoundEffect* Tock() { return Sound(TheState().tock, "Tock.wav"); }
QSoundEffect* Tick() { return Sound(TheState().tick, "Tick.wav"); }

// The picture is compiled into the static library that holds this file; the
// linker keeps the resource's object file only when something refers to it.
static void InitResources()
{
    // The lambda runs only on the first call, so the resource is registered once.
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)done;
}

const QPixmap* TargetClickHint()
{
    State& state = TheState();
    if (!state.pic) {
        InitResources();
        const QString path = state.picturePathOverride.isEmpty() ? QStringLiteral(":/TargetClickHint.png")
                                                                 : state.picturePathOverride;
        QPixmap pixmap(path);
        if (!pixmap.isNull())
            state.pic = new QPixmap(pixmap);
    }
    return state.pic;
}

namespace ResourcesTesting {

void SetSoundFolder(const QString& folder) { TheState().soundFolderOverride = folder; }

void SetPicturePath(const QString& path) { TheState().picturePathOverride = path; }

void Reset()
{
    State& state = TheState();
    // Resetting the whole slot also clears loaded, so the next request loads again from the
    // current override folder.
    for (SoundSlot* slot : {&state.bash, &state.slash, &state.tock, &state.tick}) {
        delete slot->permaSound;
        *slot = SoundSlot{};
    }
    delete state.pic;
    state.pic = nullptr;
}

}  // namespace ResourcesTesting
