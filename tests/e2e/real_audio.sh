#!/usr/bin/env bash
# The metronome and the target sounds as an author hears them: a song made
# for the purpose (a click of its own pitch on every beat, in the left
# channel only, targets on half beats) plays through the real program with
# "Play Metronome" and "Play Target Sounds" on, into a private sound server
# whose null sink is recorded. The judge then finds every song click and
# every cue in the recording and checks that the song is heard at once after
# Play, that each beat has its Tick or Tock and each target row its sound,
# once, from 1-1 on, and that the cues are heard with the song's own clicks
# (see tests/realaudio/CueTiming.h for the rules and the bounds).
#
# Two takes on each server: Play pressed as soon as the song has opened, and
# Play pressed after the song has sat open for 10 s, as an author who looks
# at the timeline first does; on PulseAudio a third take plays the song as
# an MP3, as most songs come. The servers are PulseAudio and PipeWire (with
# its PulseAudio service and WirePlumber), each private to the test, in a
# runtime folder of its own, so no other server is used or disturbed.
#
# On PipeWire only the start (to a bound of its own, see CueTiming.h) and the
# song's end are judged: on these machines its null sink falls behind the
# system clock by about 15 ms a second, in steps, and moves the song's own
# audio by tens of ms every few beats, also for a plain GStreamer pipeline
# with no editor (14 to 22 such jumps in the song's 31 s), so the song's
# clicks are no measure of the cues there.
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

for tool in pulseaudio pactl parec pipewire pipewire-pulse wireplumber dbus-daemon; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (run scripts/setup)" >&2; exit 1; }
done

work=$(mktemp -d)
server_pids=()
recorder_pid=""
player_pid=""
stop() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
stop_server() {
    local pid
    for pid in "${server_pids[@]}"; do stop "$pid"; done
    server_pids=()
}
cleanup() {
    stop "$player_pid"
    stop "$recorder_pid"
    stop_server
    rm -rf "$work"
}
trap cleanup EXIT

# A sound server of our own: its socket, cookie and state live in a folder of
# the work folder, so no other server is used or disturbed, and root may run it.
# $1: pulseaudio or pipewire.
start_server() {
    local server=$1
    export XDG_RUNTIME_DIR=$work/$server/runtime HOME=$work/$server/home
    mkdir -p "$work/$server"
    mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
    export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
    unset PULSE_SINK PULSE_SOURCE
    local log=$artifacts/$server.log
    if [ "$server" = pulseaudio ]; then
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
            -L module-native-protocol-unix \
            -L "module-null-sink sink_name=rec rate=44100 channels=2 format=float32le" \
            -L module-always-sink >"$log" 2>&1 &
        server_pids+=($!)
    else
        # PipeWire's session manager wants a D-Bus session bus: one of our own.
        export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
        dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" >"$log" 2>&1 &
        server_pids+=($!)
        for _ in $(seq 1 50); do [ -S "$XDG_RUNTIME_DIR/bus" ] && break; sleep 0.1; done
        pipewire >>"$log" 2>&1 &
        server_pids+=($!)
        for _ in $(seq 1 50); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.1; done
        wireplumber >>"$log" 2>&1 &
        server_pids+=($!)
        pipewire-pulse >>"$log" 2>&1 &
        server_pids+=($!)
    fi
    for _ in $(seq 1 100); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.1
    done
    pactl info >/dev/null 2>&1 || { tail -n 20 "$log" >&2; echo "FAIL: the $server server did not start" >&2; return 1; }
    if [ "$server" = pipewire ]; then
        # The null sink can be refused for the first second or so.
        local loaded=""
        for _ in $(seq 1 50); do
            pactl load-module module-null-sink sink_name=rec rate=44100 channels=2 format=float32le >/dev/null 2>&1 && { loaded=1; break; }
            sleep 0.2
        done
        [ -n "$loaded" ] || { tail -n 20 "$log" >&2; echo "FAIL: PipeWire made no null sink" >&2; return 1; }
    fi
    pactl set-default-sink rec
}

# One take: record the sink while the player plays the song, then judge.
# $1 its name, $2 the wait between opening the song and Play (ms), then the
# judge's options. Returns the judge's status: 0 passed, 3 failed on timing
# or missing sounds only, anything else failed otherwise.
take() {
    local n=$1 wait=$2 recording=$work/$1.f32 status=0 song=()
    shift 2
    case $n in *-mp3*) song=(--mp3) ;; esac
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
            echo "$n: parec ended before it recorded anything" >&2
            return 1
        fi
        if [ "$waited" -ge 100 ]; then
            echo "$n: parec recorded nothing within 10 s" >&2
            return 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    QT_QPA_PLATFORM=offscreen timeout 120 "$player" "${song[@]}" "$work/$n" "$wait" "$recording" >"$artifacts/player-$n.log" 2>&1 &
    player_pid=$!
    wait "$player_pid" || status=$?
    player_pid=""
    sleep 1  # the last cue's tail, through the server's latency
    stop "$recorder_pid"
    recorder_pid=""
    if [ "$status" -ne 0 ]; then
        tail -n 20 "$artifacts/player-$n.log" >&2
        echo "$n: the player failed with status $status" >&2
        return 1
    fi
    local played
    played=$(sed -n 's/^Play pressed at recording frame \([0-9]*\)$/\1/p' "$artifacts/player-$n.log")
    if [ -z "$played" ]; then
        echo "$n: the player did not say when Play was pressed" >&2
        return 1
    fi
    "$judge" --play-frame="$played" "$@" "$recording" "$source_dir/resources" "$artifacts/report-$n.txt" "$artifacts/recording-$n.wav" || status=$?
    rm -f "$recording"
    [ "$status" -ne 0 ] || rm -f "$artifacts/recording-$n.wav"
    return "$status"
}

# A take, and a second one when the first failed on timing or missing sounds only.
judged_take() {
    local name=$1 status=0
    take "$name" "${@:2}" || status=$?
    if [ "$status" -eq 3 ]; then
        echo "$name failed on timing or missing sounds only; a second take:"
        status=0
        take "$name-again" "${@:2}" || status=$?
    fi
    if [ "$status" -eq 0 ]; then
        echo "$name: $(grep -h "first click is heard" "$artifacts"/report-"$name"*.txt | tail -n 1)"
    fi
    return "$status"
}

failed=0
for server in pulseaudio pipewire; do
    start_server "$server" || { failed=1; stop_server; continue; }
    options=()
    [ "$server" = pulseaudio ] || options=(--start-only --pipewire)
    judged_take "$server-at-once" 0 "${options[@]}" || failed=1
    judged_take "$server-after-10s" 10000 "${options[@]}" || failed=1
    # The same song as an MP3, as most songs come, where the cues are judged.
    [ "$server" = pipewire ] || judged_take "$server-mp3" 0 || failed=1
    stop_server
done
if [ "$failed" -ne 0 ]; then
    echo "FAIL: see the reports and recordings in $artifacts" >&2
    exit 1
fi
echo "PASS"
