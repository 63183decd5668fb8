// An audio sink made once the song-sink tuning is installed keeps its audio
// within a few milliseconds of the position the player reports, and starts
// soon after Play.
#include "SongSinkTuning.h"

#include <QMediaPlayer>
#include <QTest>
#include <gst/gst.h>

namespace {

// The tightened settings: a buffer more than 5 ms from its place is moved,
// and the sink's clock may drift 10 ms before that is corrected.
constexpr guint64 TightAlignmentNs = 5'000'000;
constexpr gint64 TightDriftUs = 10'000;
// A buffer of 100 ms written 5 ms at a time, so that a new stream is heard
// soon after Play.
constexpr gint64 ShortBufferUs = 100'000;
constexpr gint64 ShortLatencyUs = 5'000;

struct SinkSettings {
    guint64 alignmentNs = 0;
    gint64 driftUs = 0;
    gint64 bufferUs = 0;
    gint64 latencyUs = 0;
};

SinkSettings SettingsOf(GstElement* sink)
{
    SinkSettings s;
    g_object_get(sink, "alignment-threshold", &s.alignmentNs, "drift-tolerance", &s.driftUs, "buffer-time",
                 &s.bufferUs, "latency-time", &s.latencyUs, nullptr);
    return s;
}

}  // namespace

class TestSongSinkTuning : public QObject {
    Q_OBJECT
private slots:
    void aSinkMadeAfterInstallIsTightened();
};

void TestSongSinkTuning::aSinkMadeAfterInstallIsTightened()
{
    // As the program does: the player first, which loads the media back end.
    QMediaPlayer player;
    QVERIFY2(gst_is_initialized(), "the media back end is not GStreamer");
    SongSinkTuning::Install();
    SongSinkTuning::Install();  // a second strip installs it again: nothing changes

    // Every sink added to a bin from now on, not only the first (pulsesink is
    // what the automatic audio output picks on a desktop).
    for (int round = 0; round < 2; ++round) {
        GstElement* bin = gst_bin_new(nullptr);
        GstElement* sink = gst_element_factory_make("pulsesink", nullptr);
        QVERIFY2(sink, "pulsesink is missing: run scripts/setup");
        const SinkSettings before = SettingsOf(sink);
        QVERIFY(before.alignmentNs != TightAlignmentNs);
        QVERIFY(before.driftUs != TightDriftUs);
        QVERIFY(before.bufferUs != ShortBufferUs);
        QVERIFY(before.latencyUs != ShortLatencyUs);
        QVERIFY(gst_bin_add(GST_BIN(bin), sink));
        const SinkSettings after = SettingsOf(sink);
        gst_object_unref(bin);
        QCOMPARE(after.alignmentNs, TightAlignmentNs);
        QCOMPARE(after.driftUs, TightDriftUs);
        QCOMPARE(after.bufferUs, ShortBufferUs);
        QCOMPARE(after.latencyUs, ShortLatencyUs);
    }

}

QTEST_MAIN(TestSongSinkTuning)
#include "tst_SongSinkTuning.moc"
