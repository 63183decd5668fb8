#include "CueOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>
#include <QtDebug>
#include <memory>
#include <mutex>
#include <set>

#include "CueClock.h"
#include "CueMixer.h"
#include "CueSounds.h"
#include "WaveDecode.h"

namespace {

constexpr int kPreferredRate = 44100;
constexpr int kChannels = 2;
// Large enough that a late wake-up of the feeding thread does not run the
// device dry: desktops and virtual machines stall a thread for 20 to 60 ms now
// and then, and a stream that runs dry inserts silence that delays every cue
// after it (on some servers it even stops taking data). The cues of a playing
// song are handed over further ahead than this (CueScheduler::kLookahead) and
// placed at their frame, so only a cue asked for "now" waits this long.
// PulseAudio and PipeWire grant 100 ms of it.
constexpr int kBufferMilliseconds = 160;
// The stream is pushed from our own timer rather than pulled by the sink: a
// pulling sink asks for fixed 20 ms periods on a coarse timer, which with a
// 30 ms buffer never fills the buffer far enough for the server to start, and
// with a larger one ran dry several times a second on a null sink.
constexpr int kFeedMilliseconds = 5;

constexpr CueSound kVoices[] = {CueSound::Bash, CueSound::Slash, CueSound::Tick, CueSound::Tock};

int VoiceFor(CueSound cue)
{
    for (int i = 0; i < 4; ++i)
        if (kVoices[i] == cue)
            return i;
    return -1;
}

// What the GUI thread and the feeding thread share.
struct Shared {
    std::mutex lock;
    std::unique_ptr<CueMixer> mixer;
    std::unique_ptr<StreamClock> clock;
    CueOutput::Status status;
};

Shared& TheShared()
{
    static Shared* shared = new Shared;  // outlives every window and thread
    return *shared;
}

// Lives in the feeding thread: the sink and its feed are created, run and
// destroyed there.
class CueStream : public QObject {
public:
    explicit CueStream(QAudioDevice device) : mDevice(std::move(device)) {}

    void Open()
    {
        QAudioFormat format;
        format.setSampleRate(kPreferredRate);
        format.setChannelCount(kChannels);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!mDevice.isFormatSupported(format))
            format.setSampleRate(mDevice.preferredFormat().sampleRate());
        if (format.sampleRate() <= 0 || !mDevice.isFormatSupported(format)) {
            qInfo("Cue sounds are silent: the audio output \"%s\" takes no 16-bit stereo stream.",
                  qPrintable(mDevice.description()));
            return;
        }
        mSink = new QAudioSink(mDevice, format, this);
        mSink->setBufferSize(format.bytesForDuration(kBufferMilliseconds * 1000));
        {
            Shared& shared = TheShared();
            std::lock_guard guard(shared.lock);
            shared.mixer = std::make_unique<CueMixer>(4, kChannels);
            shared.clock = std::make_unique<StreamClock>(format.sampleRate());
            for (int i = 0; i < 4; ++i)
                if (const WaveSamples* sound = SoundFor(kVoices[i]))
                    shared.mixer->SetClip(i, Resample(sound->mono, sound->rate, format.sampleRate()));
            shared.status = {};
            shared.status.rate = format.sampleRate();
            shared.status.channels = kChannels;
            shared.status.bytesPerFrame = format.bytesPerFrame();
        }
        connect(mSink, &QAudioSink::stateChanged, this, [this](QAudio::State state) { Watch(state); });
        mIo = mSink->start();
        Watch(mSink->state());
        if (mIo) {
            mTimer = new QTimer(this);
            mTimer->setTimerType(Qt::PreciseTimer);
            connect(mTimer, &QTimer::timeout, this, [this] { Feed(); });
            mTimer->start(kFeedMilliseconds);
            Feed();
        }
        Shared& shared = TheShared();
        std::lock_guard guard(shared.lock);
        shared.status.bufferBytes = mSink->bufferSize();
    }

    void Close()
    {
        delete mTimer;
        mTimer = nullptr;
        if (mSink) {
            disconnect(mSink, nullptr, this, nullptr);  // closing is no failure to report
            mSink->stop();
        }
        delete mSink;
        mSink = nullptr;
        mIo = nullptr;
        Shared& shared = TheShared();
        std::lock_guard guard(shared.lock);
        shared.mixer.reset();
        shared.clock.reset();
        shared.status = {};
    }

private:
    // Tops the device's buffer up with mixed frames.
    void Feed()
    {
        const int bytesPerFrame = mSink->format().bytesPerFrame();
        const qsizetype free = mSink->bytesFree();
        const int frames = static_cast<int>(free / bytesPerFrame);
        if (frames <= 0)
            return;
        const double now = CueClockSeconds();
        // The frame heard now: as the server counts it, with its own buffer and
        // the device's latency (measured on a null sink, a steadier anchor than
        // the buffer's fill, which moves in the server's blocks); until the
        // server has said, the frames handed over and not yet taken.
        const qint64 heardMicros = mSink->processedUSecs();
        const qint64 queued = (mSink->bufferSize() - free) / bytesPerFrame;
        mBuffer.resize(static_cast<size_t>(frames) * kChannels);
        {
            Shared& shared = TheShared();
            std::lock_guard guard(shared.lock);
            if (!shared.mixer)
                return;
            const double heard = heardMicros > 0 ? static_cast<double>(heardMicros) * shared.status.rate / 1e6
                                                 : static_cast<double>(shared.mixer->Rendered() - queued);
            shared.clock->Observe(now, heard);
            shared.status.latencySeconds = (shared.mixer->Rendered() - heard) / shared.status.rate;
            shared.mixer->Mix(mBuffer.data(), frames);
            shared.status.framesMixed = shared.mixer->Rendered();
        }
        mIo->write(reinterpret_cast<const char*>(mBuffer.data()), static_cast<qint64>(frames) * bytesPerFrame);
    }

    // state: the one the sink changed to, which may be gone again by the time
    // this runs (changes made by the server's thread arrive queued).
    void Watch(QAudio::State state)
    {
        if (!mSink)
            return;
        Shared& shared = TheShared();
        std::lock_guard guard(shared.lock);
        // A pushed stream that runs dry is drained and goes idle, mostly
        // without an underrun error, and takes up again at the next write: the
        // frames heard have moved against the stream, so find them afresh.
        const bool ranDry = (state == QAudio::IdleState && mActive) ||
                            (mSink->error() == QAudio::UnderrunError && !mUnderrun);
        if (ranDry) {
            ++shared.status.underruns;
            if (shared.clock)
                shared.clock->Reset();
        }
        mUnderrun = mSink->error() == QAudio::UnderrunError;
        mActive = state == QAudio::ActiveState;
        const bool open = mSink->state() == QAudio::ActiveState || mSink->state() == QAudio::IdleState;
        if (shared.status.open && !open)
            qInfo("Cue sounds are silent: the audio output stopped (error %d).", int(mSink->error()));
        else if (!open && !mReported) {
            qInfo("Cue sounds are silent: no audio output could be opened (error %d).", int(mSink->error()));
            mReported = true;
        }
        shared.status.open = open;
    }

    QAudioDevice mDevice;
    QAudioSink* mSink = nullptr;
    QIODevice* mIo = nullptr;
    QTimer* mTimer = nullptr;
    std::vector<int16_t> mBuffer;
    bool mUnderrun = false;
    bool mActive = false;  // the stream has played since it last went idle
    bool mReported = false;
};

struct Holder {
    std::set<QObject*> windows;
    QThread* thread = nullptr;
    CueStream* stream = nullptr;
    bool quitConnected = false;
};

Holder& TheHolder()
{
    static Holder* holder = new Holder;
    return *holder;
}

void OpenStream()
{
    Holder& h = TheHolder();
    if (h.thread)
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        static bool said = false;
        if (!said)
            qInfo("Cue sounds are silent: there is no audio output.");
        said = true;
        return;
    }
    h.thread = new QThread;
    h.thread->setObjectName(QStringLiteral("Cue output"));
    h.stream = new CueStream(device);
    h.stream->moveToThread(h.thread);
    h.thread->start(QThread::TimeCriticalPriority);
    QMetaObject::invokeMethod(h.stream, [stream = h.stream] { stream->Open(); }, Qt::QueuedConnection);
}

void CloseStream()
{
    Holder& h = TheHolder();
    if (!h.thread)
        return;
    QMetaObject::invokeMethod(h.stream, [stream = h.stream] { stream->Close(); }, Qt::BlockingQueuedConnection);
    h.thread->quit();
    h.thread->wait();
    delete h.stream;
    delete h.thread;
    h.stream = nullptr;
    h.thread = nullptr;
}

}  // namespace

namespace CueOutput {

void Hold(QObject* window)
{
    Holder& h = TheHolder();
    if (!window || !h.windows.insert(window).second)
        return;
    if (!h.quitConnected && QCoreApplication::instance()) {
        // The feeding thread must be gone before the application object is:
        // at quit, or at its destruction when a window outlives the event loop.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { CloseStream(); });
        qAddPostRoutine(CloseStream);
        h.quitConnected = true;
    }
    QObject::connect(window, &QObject::destroyed, [window] {
        Holder& holder = TheHolder();
        holder.windows.erase(window);
        if (holder.windows.empty())
            CloseStream();
    });
    OpenStream();
}

void Play(CueSound cue, bool, double hearAtSeconds)
{
    const int voice = VoiceFor(cue);
    Shared& shared = TheShared();
    std::lock_guard guard(shared.lock);
    if (voice < 0 || !shared.mixer || !shared.status.open)
        return;
    shared.mixer->Start(voice, shared.clock->StartFrame(hearAtSeconds, shared.mixer->Rendered()));
}

void CancelPending()
{
    Shared& shared = TheShared();
    std::lock_guard guard(shared.lock);
    if (shared.mixer)
        shared.mixer->CancelPending();
}

Status CurrentStatus()
{
    Shared& shared = TheShared();
    std::lock_guard guard(shared.lock);
    return shared.status;
}

}  // namespace CueOutput
