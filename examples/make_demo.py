#!/usr/bin/env python3
"""Writes the demo song examples/Demo.song/: a 16 s click track at 120 BPM
(mono, 22.05 kHz, 16-bit; a click on every beat, a higher, louder click on the
first beat of each measure), its metafile and a short beat file.

Standard library only; the output is committed, so run this only to remake it:
    python3 examples/make_demo.py
"""
import math
import os
import struct
import wave

RATE = 22050
BPM = 120
SECONDS = 16
CLICK_SECONDS = 0.03

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER = os.path.join(HERE, "Demo.song")

META = """// Korvane song metafile.
// Place your values after the colon (:) on each line.
// Anything after two slashes (//) is a comment, and ignored by the computer.

// Title of the song
title: Click Demo

// Artist name
artist: Korvane Song Editor

// Optional attribution, to appear below the artist name in the song details.
attribution: A click on every beat, an accent on each measure's first beat

// Beats per minute.
// IMPORTANT!  Please set this correctly before you start coding beats.
bpm: 120

// Offset (in seconds) used to get Korvane's beats to line up perfectly with the music.
// (You might use the Metronome feature in the Beat Editor to check this.)
beatOffset: 0

// Optional starting point when playing the song.  Normally this would be 1, but
// you can set it to some higher value to jump into the middle of the song.
startOnMeasure: 1
"""

BEATS = """Measure,Beat,Levels,Event Type,Position,Rotation,Details,Comment
1,1,1234,Bash,6,0,,Intro
1,3,1234,Bash,7,0,,
2,1,1234,Slice,1,90,,
2,2,12,Slice,4,270,,
2,3,1234,Slice,9,45,,
2,3,1234,Slice,12,315,,
2,4.5,12,Bash,2,0,,
3,1,1234,Throw,14,0,,"First throw, in the middle"
4,1,12,Slice,5,180,,
4,1,34,Bash,8,0,,
"""


def click(frequency, amplitude):
    n = int(RATE * CLICK_SECONDS)
    return [amplitude * math.exp(-i / (n / 5)) * math.sin(2 * math.pi * frequency * i / RATE) for i in range(n)]


def make_wav(path):
    samples = [0.0] * (RATE * SECONDS)
    accent, beat = click(2000, 0.9), click(1000, 0.5)
    beats = SECONDS * BPM // 60
    for b in range(beats):
        start = round(b * 60 / BPM * RATE)
        for i, value in enumerate(accent if b % 4 == 0 else beat):
            if start + i < len(samples):
                samples[start + i] = value
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", round(v * 32767)) for v in samples))


def main():
    os.makedirs(FOLDER, exist_ok=True)
    make_wav(os.path.join(FOLDER, "demo.wav"))
    for name, text in (("demo-meta.txt", META), ("demo-beatdata.csv", BEATS)):
        with open(os.path.join(FOLDER, name), "w", newline="\n", encoding="ascii") as out:
            out.write(text)


if __name__ == "__main__":
    main()
