#pragma once
// Keeps the song heard where the player says it is.
//
// Qt's GStreamer player runs its pipeline on the system clock, so the audio
// sink is slaved to it, and by default that sink lets its audio sit up to
// 40 ms from the place the clock gives (it stays continuous rather than move
// the audio) plus up to 20 ms of clock skew. The position the player reports
// follows the clock, not the audio: after a start where the sound server
// began the stream late, the song was heard 20 to 35 ms after its reported
// position, and every cue scheduled by that position came that much early.
// The sink is tightened to keep its audio within about 5 ms, and its buffer
// shortened so that a new stream is heard soon after Play.
namespace SongSinkTuning {

// Tightens every audio sink GStreamer creates in this process from now on.
// Call once the media back end is loaded (after the first QMediaPlayer is
// made): it does nothing while GStreamer is not, as with another back end.
void Install();

}  // namespace SongSinkTuning
