#include "SongSinkTuning.h"

#include <glib-object.h>

namespace {

// GStreamer's audio sink properties (GstAudioBaseSink): how far a buffer may
// sit from the place its time gives before the audio is moved there (ns),
// and how far the sink's clock may drift from the pipeline's before that is
// corrected (µs; half of it each way). The defaults, 40 ms and 40 ms, suit a
// plain player; an editor whose cues follow the reported position needs the
// audio within a few ms of it. A tighter sink moves the song's audio by
// about 5 ms where it would have let it drift: in the song's first seconds,
// where the sound server starts the stream later than the pipeline's clock
// runs, and after that whenever the sound card's clock has drifted 5 ms
// from the system's.
constexpr guint64 kAlignmentThresholdNs = 5'000'000;
constexpr gint64 kDriftToleranceUs = 10'000;
// The sink's buffer and the piece of it written at a time (µs): a new stream
// is heard only once the latency they give the pipeline has passed, and every
// Play that does not resume a pause starts a new one (see PlayerStrip::Play).
// With the defaults (200 ms, of which PulseAudio grants about 110, and 10 ms)
// the song was heard 150 to 210 ms after Play; with these, 110 to 150 ms. The
// song still has 100 ms to ride out a stalled thread, more than the machines
// it was measured on were seen to stall.
constexpr gint64 kBufferTimeUs = 100'000;
constexpr gint64 kLatencyTimeUs = 5'000;

bool HasProperty(GObject* object, const char* name)
{
    return g_object_class_find_property(G_OBJECT_GET_CLASS(object), name) != nullptr;
}

// Runs whenever any GStreamer bin adds an element; autoaudiosink adds the
// real sink this way each time it opens the audio output.
gboolean OnElementAdded(GSignalInvocationHint*, guint count, const GValue* params, gpointer)
{
    if (count < 2 || !G_VALUE_HOLDS_OBJECT(&params[1]))
        return TRUE;
    auto* element = static_cast<GObject*>(g_value_get_object(&params[1]));
    if (!element || !HasProperty(element, "alignment-threshold") || !HasProperty(element, "drift-tolerance")
        || !HasProperty(element, "buffer-time") || !HasProperty(element, "latency-time"))
        return TRUE;
    g_object_set(element, "alignment-threshold", kAlignmentThresholdNs, "drift-tolerance", kDriftToleranceUs,
                 "buffer-time", kBufferTimeUs, "latency-time", kLatencyTimeUs, nullptr);
    return TRUE;  // stay installed
}

}  // namespace

namespace SongSinkTuning {

void Install()
{
    static bool installed = false;
    if (installed)
        return;
    const GType bin = g_type_from_name("GstBin");
    if (bin == 0)
        return;  // GStreamer is not loaded: another back end plays the song
    const guint signal = g_signal_lookup("element-added", bin);
    if (signal == 0)
        return;
    g_signal_add_emission_hook(signal, 0, OnElementAdded, nullptr, nullptr);
    installed = true;
}

}  // namespace SongSinkTuning
