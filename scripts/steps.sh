# Sourced by the scripts a user runs (deps.sh, run.sh, test.sh): a step whose output is kept in a log
# and, when it fails, says what failed, the command, the last lines of its output and what to do, rather
# than an exit code alone.
#
#   step_name=deps                                   the word each message starts with
#   step WHAT LOG HINT -- command [args...]          output to LOG only
#   step_shown WHAT LOG HINT -- command [args...]    output shown as it comes, and kept in LOG
#   step_report WHAT LOG HINT STATUS -- command...   the message alone, for a step run otherwise
# A step returns the command's exit code; the caller decides whether to stop. HINT may be empty. The
# command runs as the left side of ||, where the shell does not stop at a failure: a shell function given
# as the command chains its own commands with &&. VYNCC_FAIL_LINES sets how many of the last lines are
# shown (40).
step_name=${step_name:-step}

step_report() {
  local what=$1 log=$2 hint=$3 status=$4; shift 4
  [ "${1:-}" = -- ] && shift
  {
    echo "$step_name: FAILED: $what (exit code $status)"
    echo "  command: $(printf '%q ' "$@")"
    if [ -s "$log" ]; then
      echo "  its last lines (all of its output is in $log):"
      tail -n "${VYNCC_FAIL_LINES:-40}" "$log" | sed 's/^/  | /'
    else
      echo "  it printed nothing"
    fi
    [ -z "$hint" ] || echo "  what to do: $hint"
  } >&2
}

step() {
  local what=$1 log=$2 hint=$3; shift 3
  [ "${1:-}" = -- ] && shift
  mkdir -p "$(dirname "$log")"
  local status=0
  "$@" >"$log" 2>&1 </dev/null || status=$?
  [ "$status" = 0 ] || step_report "$what" "$log" "$hint" "$status" -- "$@"
  return "$status"
}

step_shown() {
  local what=$1 log=$2 hint=$3; shift 3
  [ "${1:-}" = -- ] && shift
  mkdir -p "$(dirname "$log")"
  local status=0
  # The command's own status, not tee's (and the caller's errexit does not stop at it).
  { "$@" 2>&1 </dev/null | tee "$log"; status=${PIPESTATUS[0]}; } || true
  [ "$status" = 0 ] || step_report "$what" "$log" "$hint" "$status" -- "$@"
  return "$status"
}
