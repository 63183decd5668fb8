#!/usr/bin/env bash
# The metronome and the target sounds as an author hears them: a song made
# for the purpose (a click of its own pitch on every beat, in the left
# channel only, targets on half beats) plays through the real program with
# "Play Metronome" and "Play Target Sounds" on, into a private PulseAudio
# server whose null sink is recorded. The judge then finds every song click
# and every cue in the recording and checks that each beat has its Tick or
# Tock and each target row its sound, once, and that the cues are heard with
# the song's own clicks (see tests/realaudio/CueTiming.h for the rules and
# the bounds).
#
# A take that fails only on timing or on missing sounds is taken once more:
# this machine's threads now and then stall for tens of milliseconds, and a
# stall can run the cue stream dry. Doubled, wrong or stray sounds fail at once.
#
# Usage: real_audio.sh <editor binary> <source dir> <artifact dir> <player> <judge>
# <player> plays the song through the editor (play_timing_song), <judge>
# judges the recording (cue_timing). The judge's report of each take, the
# logs, and the recording of each failed take as a WAV file land in
# <artifact dir>/real_audio/.
set -euo pipefail

source_dir=$2
artifacts=$3/real_audio
player=$4
judge=$5
mkdir -p "$artifacts"
rm -f "$artifacts"/*

for tool in pulseaudio pactl parec; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (run scripts/setup)" >&2; exit 1; }
done

work=$(mktemp -d)
server_pid=""
recorder_pid=""
player_pid=""
stop() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
cleanup() {
    stop "$player_pid"
    stop "$recorder_pid"
    stop "$server_pid"
    rm -rf "$work"
}
trap cleanup EXIT

# A sound server of our own: its socket, cookie and state live in the work
# folder, so no other server is used or disturbed, and root may run it.
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
unset PULSE_SINK PULSE_SOURCE
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    -L module-native-protocol-unix \
    -L "module-null-sink sink_name=rec rate=44100 channels=2 format=float32le" \
    -L module-always-sink >"$artifacts/pulseaudio.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
pactl info >/dev/null 2>&1 || { tail -n 20 "$artifacts/pulseaudio.log" >&2; echo "FAIL: the sound server did not start" >&2; exit 1; }
pactl set-default-sink rec

# One take: record the sink while the player plays the song, then judge.
# Returns the judge's status: 0 passed, 3 failed on timing or missing sounds
# only, anything else failed otherwise.
take() {
    local n=$1 recording=$work/take$1.f32 status=0
    parec -d rec.monitor --raw --format=float32le --rate=44100 --channels=2 --latency-msec=5 >"$recording" &
    recorder_pid=$!
    # Play only once the recording runs: parec's first bytes come 0.9 to 1.9 s
    # after it starts on these machines, and a song started earlier loses its
    # first beats to a recorder not yet listening.
    local waited=0
    until [ -s "$recording" ]; do
        if ! kill -0 "$recorder_pid" 2>/dev/null; then
            wait "$recorder_pid" || true
            recorder_pid=""
            echo "take $n: parec ended before it recorded anything" >&2
            return 1
        fi
        if [ "$waited" -ge 100 ]; then
            echo "take $n: parec recorded nothing within 10 s" >&2
            return 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    QT_QPA_PLATFORM=offscreen timeout 90 "$player" "$work/take$n" >"$artifacts/player-take$n.log" 2>&1 &
    player_pid=$!
    wait "$player_pid" || status=$?
    player_pid=""
    sleep 0.5  # the last cue's tail
    stop "$recorder_pid"
    recorder_pid=""
    if [ "$status" -ne 0 ]; then
        tail -n 20 "$artifacts/player-take$n.log" >&2
        echo "take $n: the player failed with status $status" >&2
        return 1
    fi
    "$judge" "$recording" "$source_dir/resources" "$artifacts/report-take$n.txt" "$artifacts/recording-take$n.wav" || status=$?
    rm -f "$recording"
    [ "$status" -ne 0 ] || rm -f "$artifacts/recording-take$n.wav"
    return "$status"
}

status=0
take 1 || status=$?
if [ "$status" -eq 3 ]; then
    echo "take 1 failed on timing or missing sounds only; a second take:"
    status=0
    take 2 || status=$?
fi
if [ "$status" -ne 0 ]; then
    echo "FAIL: see the reports and recordings in $artifacts" >&2
    exit 1
fi
echo "PASS"
