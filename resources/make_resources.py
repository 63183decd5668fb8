#!/usr/bin/env python3
"""Makes the editor's four cue sounds and the target cell's hint picture.

Run from anywhere: the files are written beside this script. The outputs are
committed, so the build never needs Python; run it again only to change them.
Everything is deterministic (a fixed noise seed), so re-running gives the same
bytes.

Sounds: 16-bit mono PCM at 44.1 kHz, each well under a tenth of a second or
so, short enough not to smear into the next row at fast tempos.
  Tick.wav   metronome, first beat of a measure: bright 1760 Hz click
  Tock.wav   metronome, other beats: 880 Hz click, an octave lower
  Bash.wav   a Bash target: low pitch-dropping thump under a short noise hit
  Slash.wav  a Slice target: bright noise swept upwards, a quick "swish"

Picture: TargetClickHint.png, 60 x 60 RGBA. The cell draws it at (1, 1), so
the cell centre (30, 30) is pixel (29, 29) of the picture. A press within 15
pixels of the cell centre makes a Bash (the filled disc), anything further out
a Slice pointing away from the centre (the eight outward arrows, one per
45-degree sector).
"""

import math
import os
import random
import struct
import wave
import zlib

RATE = 44100
HERE = os.path.dirname(os.path.abspath(__file__))


def write_wav(name, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    gain = 0.85 / peak
    frames = b"".join(struct.pack("<h", int(round(s * gain * 32767))) for s in samples)
    with wave.open(os.path.join(HERE, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def fade_edges(samples, attack_ms=1.0, release_ms=4.0):
    """Short ramps at both ends, so that the sound starts and stops without a click."""
    n = len(samples)
    a = max(1, int(RATE * attack_ms / 1000))
    r = max(1, int(RATE * release_ms / 1000))
    out = list(samples)
    for i in range(min(a, n)):
        out[i] *= i / a
    for i in range(min(r, n)):
        out[n - 1 - i] *= i / r
    return out


def click(freq, ms, decay_ms):
    n = int(RATE * ms / 1000)
    out = []
    for i in range(n):
        t = i / RATE
        env = math.exp(-t * 1000 / decay_ms)
        # A touch of the second harmonic gives the click some body.
        out.append(env * (math.sin(2 * math.pi * freq * t) + 0.25 * math.sin(4 * math.pi * freq * t)))
    return fade_edges(out)


def bash(rng):
    n = int(RATE * 0.110)
    out = []
    phase = 0.0
    lp = 0.0
    for i in range(n):
        t = i / RATE
        freq = 55 + 95 * math.exp(-t / 0.025)  # 150 Hz falling to 55 Hz
        phase += 2 * math.pi * freq / RATE
        thump = math.exp(-t / 0.045) * math.sin(phase)
        # Low-passed noise burst for the hit of the stick.
        lp += 0.25 * (rng.uniform(-1, 1) - lp)
        hit = 0.9 * math.exp(-t / 0.012) * lp
        out.append(thump + hit)
    return fade_edges(out)


def slash(rng):
    n = int(RATE * 0.090)
    out = []
    # Two-pole resonant band-pass whose centre sweeps upwards.
    y1 = y2 = 0.0
    for i in range(n):
        t = i / RATE
        u = i / n
        centre = 2000 * (4.0 ** u)  # 2 kHz to 8 kHz
        r = 0.93
        c = 2 * r * math.cos(2 * math.pi * centre / RATE)
        x = rng.uniform(-1, 1)
        y = (1 - r) * x + c * y1 - r * r * y2
        y2, y1 = y1, y
        env = math.sin(math.pi * min(1.0, u * 1.6)) if u < 0.3125 else math.exp(-(t - 0.028) / 0.018)
        out.append(env * y)
    return fade_edges(out)


def png(name, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9))
    data += chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def hint_picture():
    size = 60
    cx = cy = 29.5  # pixel (29, 29) of the picture is the cell centre; +0.5 for its middle
    bash_radius = 15.0
    disc = (0x55, 0x55, 0xFF, 110)
    ring = (0x55, 0x55, 0xFF, 70)
    arrow = (0x55, 0x55, 0xFF, 150)

    def arrow_hit(px, py):
        """True when (px, py) lies on one of the eight outward arrows."""
        dx, dy = px - cx, py - cy
        for k in range(8):
            a = math.radians(45 * k - 90)  # 0 = up, clockwise, as the Slice rotation
            ux, uy = math.cos(a), math.sin(a)
            along = dx * ux + dy * uy  # distance from the centre along the arrow
            across = abs(-dx * uy + dy * ux)
            # Shaft from just outside the Bash circle; the head ends at the cell's edge.
            if 18.5 <= along <= 23.0 and across <= 1.2:
                return True
            if 23.0 <= along <= 28.5 and across <= (28.5 - along) * 0.75:
                return True
        return False

    def colour_at(px, py):
        d = math.hypot(px - cx, py - cy)
        if d <= bash_radius - 3.0:
            return disc
        if bash_radius - 1.0 <= d <= bash_radius:
            return ring
        if arrow_hit(px, py):
            return arrow
        return None

    # 4 x 4 supersampling for smooth edges.
    sub = 4
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(sub):
                for sx in range(sub):
                    c = colour_at(x + (sx + 0.5) / sub, y + (sy + 0.5) / sub)
                    if c:
                        acc[0] += c[0] * c[3]
                        acc[1] += c[1] * c[3]
                        acc[2] += c[2] * c[3]
                        acc[3] += c[3]
            alpha = acc[3] / (sub * sub)
            if acc[3] > 0:
                row.append((int(acc[0] / acc[3]), int(acc[1] / acc[3]), int(acc[2] / acc[3]), int(round(alpha))))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    png("TargetClickHint.png", size, size, rows)


def main():
    rng = random.Random(20240611)
    write_wav("Tick.wav", click(1760, 45, 10))
    write_wav("Tock.wav", click(880, 60, 14))
    write_wav("Bash.wav", bash(rng))
    write_wav("Slash.wav", slash(rng))
    hint_picture()


if __name__ == "__main__":
    main()
