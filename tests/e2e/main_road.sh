#!/usr/bin/env bash
# The road of one song through the real program in a virtual X server.
# First, the program started without a display says how to run it, and a
# cancelled launch open dialog ends it. Then the road: start, answer the open
# dialog with the demo song's audio file, wait for the editor window and its
# rows, select the first row, place a Bash in the first target cell, copy a
# range of rows and paste it elsewhere, save (Ctrl+S), quit (Ctrl+Q), then
# check the beat file on disk and the exit status. Last, the way the README
# starts the program, `xvfb-run -a scripts/run`, opens an MP3 of the demo
# song, made here with lame, and shows its rows. Screenshots of each stage go
# to the artifact folder.
#
# Usage: main_road.sh <editor binary> <source dir> <artifact dir>
set -euo pipefail

editor=$1
source_dir=$2
artifacts=$3/main_road
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png "$artifacts"/*.log

step() { echo "== $*"; }
output=""  # the program's output that a failure shows
fail() {
    echo "FAIL: $*" >&2
    shot failure || true
    if [ -f "$output" ]; then
        echo "--- output of $(basename "$output"):" >&2
        tail -n 40 "$output" >&2
    fi
    exit 1
}

for tool in Xvfb xvfb-run xdotool import convert lame; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (run scripts/setup)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
editor_pid=""
readme_pid=""
cleanup() {
    [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null || true
    if [ -n "$readme_pid" ]; then
        pkill -P "$readme_pid" 2>/dev/null || true
        wait "$readme_pid" 2>/dev/null || true
    fi
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# --- without a display the program says what to do instead of aborting
step "no display"
set +e
no_display=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$editor" 2>&1)
status=$?
set -e
[ "$status" -eq 1 ] || { echo "FAIL: without a display the exit status is $status, not 1" >&2; exit 1; }
grep -q "xvfb-run -a scripts/run" <<<"$no_display" ||
    { echo "FAIL: without a display the program said: $no_display" >&2; exit 1; }

# --- a virtual X server on a free display number
step "virtual X server"
display=""
for n in $(seq 90 150); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$artifacts/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        display=":$n"
        break
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
done
[ -n "$display" ] || fail "no free display for Xvfb"
export DISPLAY=$display
unset QT_QPA_PLATFORM WAYLAND_DISPLAY XAUTHORITY
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

shot() { timeout 20 import -window root "$artifacts/$1.png" 2>/dev/null; }

# Waits up to $1 seconds until the command after it succeeds.
wait_until() {
    local seconds=$1
    shift
    for _ in $(seq 1 $((seconds * 5))); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

# The first visible window whose title matches, waiting up to 20 s (or $2). A
# search can meet a window that is being destroyed (an X error ends that
# search), so it is simply asked again.
find_window() {
    local id
    for _ in $(seq 1 $((${2:-20} * 5))); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}

# The timeline list of an editor window shows rows: the first three rows below
# its heading hold text, where an empty list is plain white. $2 is the height
# of the window's menu bar.
rows_shown() {
    local colours
    colours=$(import -window "$1" -crop "220x70+22+$((60 + $2))" -format '%k' info: 2>/dev/null) || return 1
    [ "${colours:-0}" -gt 8 ]
}

# The height of an editor window's menu bar: the window is 642 high below it at first.
menu_bar_of() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo $((HEIGHT - 642))
}

# --- the song: a copy of the demo, so that the source tree stays untouched
cp -r "$source_dir/examples/Demo.song" "$work/"
song=$work/Demo.song
audio=$song/demo.wav
beats=$song/demo-beatdata.csv
cp "$beats" "$work/beatdata-before.csv"

# --- cancelling the launch open dialog ends the program (without a window a
# Linux desktop would show nothing to go on with)
step "cancel at launch"
output=$artifacts/editor-cancel.log
"$editor" >"$output" 2>&1 &
editor_pid=$!
dialog=$(find_window '^Open$') ||
    fail "the open dialog did not come up"
xdotool mousemove --window "$dialog" 20 20
xdotool key Escape
timeout 20 tail --pid="$editor_pid" -f /dev/null || fail "the editor kept running after the open dialog was cancelled"
status=0
wait "$editor_pid" || status=$?
editor_pid=""
[ "$status" -eq 0 ] || fail "after the cancelled open dialog the editor exited with status $status"

# --- start; the open dialog comes up by itself
step "start the editor"
output=$artifacts/editor.log
"$editor" >"$output" 2>&1 &
editor_pid=$!

step "open dialog"
dialog=$(find_window '^Open$') ||
    fail "the open dialog did not come up"
shot open-dialog
# There is no window manager: keys go to the window under the pointer.
xdotool mousemove --window "$dialog" 20 20
xdotool type --delay 20 "$audio"
xdotool key Return

step "editor window"
window=$(find_window '^demo\.wav') ||
    fail "no editor window for demo.wav"
menu_bar=$(menu_bar_of "$window")
[ "$menu_bar" -ge 0 ] && [ "$menu_bar" -lt 80 ] || fail "unexpected editor window height $((menu_bar + 642))"
# The timeline is built once the window's load timer has fired and the player
# knows the song's length.
wait_until 20 rows_shown "$window" "$menu_bar" || fail "the timeline of demo.wav shows no rows"
shot editor-window

# X delivers the pointer and key events below in order and the editor handles
# each before the next, so no pause is needed between them. Coordinates are
# given in the editor window's layout, which starts below the menu bar.
click_at() { xdotool mousemove --window "$window" "$1" "$(($2 + menu_bar))" click 1; }

step "edit: first row, Bash in target cell 1"
# TimelineLst lies at (20, 36); the first row lies below its heading row,
# rows 24 high.
click_at 50 73
# Target cell 0 is the 60 x 60 square at (275, 234): a press near its centre
# makes a Bash.
click_at 305 264

step "copy measure 2, beats 1 to 3, and paste them on measure 3, beat 2"
row_y() { echo $((73 + 24 * $1)); }
click_at 50 "$(row_y 8)"                       # key 400
xdotool keydown shift
click_at 50 "$(row_y 12)"                      # key 600
xdotool keyup shift
xdotool key ctrl+c
click_at 50 "$(row_y 18)"                      # key 900
xdotool key ctrl+v

step "save and quit"
xdotool key ctrl+s
beat_file_changed() { ! cmp -s "$beats" "$work/beatdata-before.csv"; }
wait_until 20 beat_file_changed || fail "Ctrl+S did not write the beat file"
shot saved
xdotool key ctrl+q
status=0
timeout 20 tail --pid="$editor_pid" -f /dev/null || fail "the editor did not quit after Ctrl+Q"
wait "$editor_pid" || status=$?
editor_pid=""
[ "$status" -eq 0 ] || fail "the editor exited with status $status"

step "beat file on disk"
# Every line the demo had is still there, and the first beat gained a Bash at
# position 1 (for the levels that were selected).
head -n 1 "$beats" | grep -qx "Measure,Beat,Levels,Event Type,Position,Rotation,Details,Comment" ||
    fail "the beat file lost its header: $(head -n 1 "$beats")"
grep -Eq '^1,1,[1-4]+,Bash,1,' "$beats" || { cat "$beats" >&2; fail "no Bash at measure 1, beat 1, position 1"; }
for pasted in '3,2,1234,Slice,1,90,,' '3,3,12,Slice,4,270,,' '3,4,1234,Slice,9,45,,' '3,4,1234,Slice,12,315,,'; do
    grep -qxF "$pasted" "$beats" || { cat "$beats" >&2; fail "the pasted line '$pasted' is missing"; }
done
tail -n +2 "$work/beatdata-before.csv" | while IFS= read -r line; do
    grep -qxF "$line" "$beats" || { cat "$beats" >&2; fail "the line '$line' was lost"; }
done
cp "$beats" "$artifacts/demo-beatdata-after.csv"

# --- the README's way: `xvfb-run -a scripts/run` (xvfb-run needs xauth), with
# an MP3 song, whose length the player learns only once it decodes. The
# script builds into build/ as a RelWithDebInfo build; when this test belongs
# to another build, the binary under test is started through xvfb-run instead,
# so that no other build is touched.
step "xvfb-run -a, an MP3 song"
mp3_song=$work/mp3/Demo.song
mkdir -p "$mp3_song"
cp "$source_dir/examples/Demo.song/demo-meta.txt" "$source_dir/examples/Demo.song/demo-beatdata.csv" "$mp3_song/"
lame --quiet "$source_dir/examples/Demo.song/demo.wav" "$mp3_song/demo.mp3" || fail "lame could not encode the demo song"
command=("$editor")
binary_dir=$(cd "$3/.." && pwd)
if [ "$binary_dir" = "$(cd "$source_dir" && pwd)/build" ] &&
    grep -qx 'CMAKE_BUILD_TYPE:STRING=RelWithDebInfo' "$binary_dir/CMakeCache.txt"; then
    command=("$source_dir/scripts/run")
fi
output=$artifacts/xvfb-run.log
env -u DISPLAY xvfb-run -a "${command[@]}" >"$output" 2>&1 &
readme_pid=$!
# xvfb-run hands its command the display and an X authority file of its own.
readme_display() {
    local child
    for child in $(pgrep -P "$readme_pid"); do
        tr '\0' '\n' <"/proc/$child/environ" 2>/dev/null | grep -q '^XAUTHORITY=' || continue
        tr '\0' '\n' <"/proc/$child/environ" | grep -E '^(DISPLAY|XAUTHORITY)=' >"$work/readme.env"
        return 0
    done
    kill -0 "$readme_pid" 2>/dev/null || fail "xvfb-run -a ended at once"
    return 1
}
wait_until 20 readme_display || fail "xvfb-run -a started no program"
(
    set -a
    # shellcheck disable=SC1091
    . "$work/readme.env"
    set +a
    dialog=$(find_window '^Open$' 120) || fail "no open dialog under xvfb-run -a"
    xdotool mousemove --window "$dialog" 20 20
    xdotool type --delay 20 "$mp3_song/demo.mp3"
    xdotool key Return
    window=$(find_window '^demo\.mp3') || fail "no editor window for demo.mp3"
    wait_until 20 rows_shown "$window" "$(menu_bar_of "$window")" || fail "the timeline of demo.mp3 shows no rows"
    shot mp3-editor-window
    # Keys reach the window once a click has made it the active one; this
    # spot of the panel holds no control.
    xdotool mousemove --window "$window" 400 130 click 1
    # The editor quits on the key press, and xvfb-run then ends its X server,
    # possibly before xdotool has sent the key releases: xdotool's complaint
    # about that is no failure, the exit status below tells.
    xdotool key ctrl+q 2>/dev/null || true
)
status=0
timeout 20 tail --pid="$readme_pid" -f /dev/null || fail "the editor under xvfb-run did not quit after Ctrl+Q"
wait "$readme_pid" || status=$?
readme_pid=""
[ "$status" -eq 0 ] || fail "xvfb-run -a ended with status $status"
echo "PASS"
