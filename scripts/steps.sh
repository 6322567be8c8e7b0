# Sourced by the scripts here, never run: each step of a script goes through `step` or
# `quiet_step`, so that a failure says which step it was and shows what the step printed.
#   step NAME COMMAND...        the command's output is shown as it comes
#   quiet_step NAME COMMAND...  the output is kept aside and shown only if the command fails
# Both return the command's status: under `set -e` a failed step ends the script, and a script
# that goes on after one writes `step ... || status=1`.

steps_script=$(basename "$0")

# Any other command that ends a script under `set -e` is named by its line.
steps_trap() {  # status, command, line
  # Named already: a step's failure reaches here as the step or as its own last command.
  case $2 in step\ * | quiet_step\ * | 'return "$status"') return 0 ;; esac
  echo "$steps_script: line $3: $2 failed (status $1)" >&2
}
trap 'steps_trap $? "$BASH_COMMAND" "$LINENO"' ERR

step() {
  local name=$1 status=0
  shift
  "$@" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$steps_script: $name failed (status $status)" >&2
  fi
  return "$status"
}

quiet_step() {
  local name=$1 status=0 log
  shift
  log=$(mktemp "${TMPDIR:-/tmp}/$steps_script-XXXXXX.log")
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    echo "$steps_script: $name failed (status $status)" >&2
  fi
  rm -f "$log"
  return "$status"
}

# The sanitizers' settings for the programs that the sanitizer builds and the fuzzer run.
# Leaks: the object runtime and Foundation allocate for the life of the process when they load;
# only those libraries are suppressed, never our own code. UBSan stops at the first report.
export_sanitizer_options() {
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
  export LSAN_OPTIONS=suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
}
