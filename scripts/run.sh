#!/usr/bin/env bash
# Builds the x86_64 program and runs the sample dialer application under Wine, on the current X
# display if there is one, else on a private Xvfb display. The program writes its log to
# build/x86_64/app/run.log, whose main lines are shown in the terminal's character set when it ends, and
# runs until its window is closed. A step that fails (dependencies, build, the program) says what failed,
# the command, its last lines and what to do.
#   scripts/run.sh [--timeout SECONDS | --close-after SECONDS] [program arguments...]
# --close-after closes the window as a user would (Alt+F4 through xdotool) that many seconds after the
# start and shows the program's exit code.
# Without arguments the sample dialer (build/x86_64/app/sample.pkg) is named on the program's command line; a
# package file or loader page may be given instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$top/build/x86_64
limit=""
close_after=""
if [ "${1:-}" = "--timeout" ]; then
  limit=$2
  shift 2
elif [ "${1:-}" = "--close-after" ]; then
  close_after=$2
  shift 2
fi
source "$top/scripts/steps.sh"
step_name=run
"$top/scripts/deps.sh" || { echo "run: stopped: scripts/deps.sh failed (its message above says what failed and what to do)" >&2; exit 1; }
mkdir -p "$dir"
step_shown "building VYNCC.exe" "$dir/build-run.log" \
  "a compiler's error follows the line that starts with FAILED: in the log; mend it and run scripts/run.sh again" \
  -- env VYNCC_BUILD_DIR="$dir" "$top/scripts/build.sh" x86_64 --target VYNCC \
  || { echo "run: stopped: the build failed" >&2; exit 1; }
exe=$dir/app/VYNCC.exe
log=$dir/app/run.log
rm -f "$log"
args=("$@")
if [ ${#args[@]} -eq 0 ]; then
  # Wine's drive Z: is the root of the file system.
  sample=$dir/app/sample.pkg
  args=("Z:${sample//\//\\}")
fi
# On a machine without a sound card, ALSA prints some forty lines about the missing card while Wine's
# sound driver looks for devices: ALSA's settings are then those of alsa-no-card.conf (the system's own,
# with a default device that ALSA refuses quietly). A machine with a card, or a caller that names its own
# settings, keeps ALSA's.
if [ -z "${ALSA_CONFIG_PATH:-}" ] && ! grep -qs '^ *[0-9]' /proc/asound/cards; then
  export ALSA_CONFIG_PATH=$top/scripts/alsa-no-card.conf
fi
program=("$top/scripts/wine-exec.sh" "$dir" "$exe" "log(run.log)" "${args[@]}")
run=("${program[@]}")
if [ -n "$limit" ]; then
  run=(timeout "$limit" "${run[@]}")
elif [ -n "$close_after" ]; then
  # The program in the background; its window gets Alt+F4 after the pause, then up to 10 s to end.
  run=(bash -c '"$@" & pid=$!; sleep "'"$close_after"'"
    keys=$( { xdotool search --name "^VYNCC " keydown --window %1 alt+F4; xdotool keyup alt F4; } 2>&1)
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      echo "run: the window did not close within 10 s of Alt+F4 (xdotool: ${keys:-no window whose name starts with VYNCC, perhaps a message box in front}); the program is stopped"
      kill "$pid"
    fi
    wait "$pid"' run "${run[@]}")
fi
# Wine prints two lines of its own errors as the program starts because Samba's ntlm_auth is not installed
# (the program does not use NTLM): those two lines are left out; every other line of Wine's stays.
quiet_ntlm() {
  grep -v --line-buffered -e ':err:winediag:ntlm_check_version ntlm_auth was not found' \
    -e ':err:ntlm:ntlm_LsaApInitializePackage no NTLM support, expect problems' || true
}
launch() {
  if [ -n "${DISPLAY:-}" ]; then
    "${run[@]}"
  else
    "$top/scripts/with-wine.sh" "$dir" "${run[@]}"
  fi
}
status=0
# The program's standard error alone through the filter; its own exit code kept.
{ launch 2>&1 1>&3 3>&- | quiet_ntlm >&2; status=${PIPESTATUS[0]}; } 3>&1 || true

# The program writes its log in its ANSI code page, which it names on its version line (1252 under Wine
# here): the lines are shown in the terminal's character set, letters it lacks spelt as near as it can.
terminal_charset=$(locale charmap 2>/dev/null || true)
log_code_page=$(grep -a -m1 -o 'Code Page: [0-9]*' "$log" 2>/dev/null | grep -o '[0-9]*$' || true)
log_charset=CP${log_code_page:-1252}
[ "$log_code_page" = 65001 ] && log_charset=UTF-8
show_log_lines() { # reads lines of the log, writes them for the terminal
  if [ -n "$terminal_charset" ] && iconv -f "$log_charset" -t "$terminal_charset" </dev/null >/dev/null 2>&1; then
    tr -d '\r' | iconv -c -f "$log_charset" -t "$terminal_charset//TRANSLIT"
  else
    echo "run: (the log's lines as written: iconv cannot turn $log_charset into '${terminal_charset:-?}')"
    tr -d '\r'
  fi
}
if [ -f "$log" ]; then
  echo "--- $log"
  grep -aE "^\[!\]|STARTED|VYNCC Version|VYNCCLoadApplication|\[SAMPLE\]|initialized in|ScriptError|VYNCCError|main message loop has ended" "$log" \
    | show_log_lines || true
fi
if [ -n "$close_after" ]; then
  echo "run: exit code $status"
fi
if [ "$status" = 124 ] && [ -n "$limit" ]; then
  echo "run: stopped after ${limit} s"
  status=0
elif [ "$status" != 0 ]; then
  {
    echo "run: FAILED: the program ended with exit code $status"
    echo "  command: $(printf '%q ' "${program[@]}")"
    if [ -f "$log" ]; then
      echo "  the last lines of its log ($log):"
      tail -n "${VYNCC_FAIL_LINES:-40}" "$log" | show_log_lines | sed 's/^/  | /'
    else
      echo "  it wrote no log ($log): it did not get as far as starting; Wine's messages above say why"
    fi
    echo "  what to do: its log and Wine's messages above say what went wrong"
  } >&2
fi
exit "$status"
