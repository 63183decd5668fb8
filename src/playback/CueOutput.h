#pragma once
// The one sound output of the cues. Reopening a device stream for every cue
// loses sounds and adds the device's start-up to each, so one stream stays
// open while any window that may sound cues is open, playing silence between
// cues, and the cues are mixed into it (CueMixer). The stream is fed from a
// thread of its own, so a busy window does not starve the device.
//
// No audio device, or a stream that cannot be opened, is not an error: the
// cues are silent and one line says so on the log.
#include <QtGlobal>

#include "Follower.h"

class QObject;

namespace CueOutput {

// Keeps the stream open until window is destroyed (the last such window
// closes it). The cue sounds are taken from CueSounds when the stream opens.
void Hold(QObject* window);

// Starts the cue's sound so that it is heard at hearAtSeconds
// (CueClockSeconds()); 0 or a time the stream can no longer reach starts it
// with the next frame handed to the device. A new cue of a sound restarts
// that sound; different sounds overlap. Silent while the stream is closed.
// stopFirst needs nothing more: every sound restarts on a new cue.
void Play(CueSound cue, bool stopFirst, double hearAtSeconds);

// Forgets the cues started for a later moment that has not come yet; a
// sound already playing plays on.
void CancelPending();

struct Status {
    bool open = false;        // a device stream is running
    int rate = 0;             // frames a second
    int channels = 0;
    qsizetype bufferBytes = 0;  // the buffer the device granted
    int bytesPerFrame = 0;
    qint64 framesMixed = 0;   // handed to the device since the stream opened
    int underruns = 0;        // times the device ran dry while open
    double latencySeconds = 0;  // from handing a frame over to hearing it, lately
};
Status CurrentStatus();

}  // namespace CueOutput
