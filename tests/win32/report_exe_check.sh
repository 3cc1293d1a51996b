#!/usr/bin/env bash
# vantrice-report.exe under Wine against the Linux build's vantrice-report,
# on the logs the report's tests leave in the Linux build (tests/report/:
# hand-made logs of every kind, a 100,000-frame one, malformed ones, and
# logs measured from ffmpeg clips): for each, the same exit code, the same
# text and messages (the Windows program ends its lines in CR LF on the
# console, as Windows programs do), and JSON and SVG files byte for byte;
# then the table of many logs, and the options that shape the text.
#
#   tests/win32/report_exe_check.sh LINUX_BUILD WIN_BIN WORK
#
# When the Linux build holds no such logs yet, the report's tests are run
# there first to make them. Runs under WINEPREFIX, every run limited in
# time. The Windows program quotes its commands for cmd.exe by default, so
# the Linux one is asked for cmd's. Then the fix as vantrice-report.exe
# prints it, for file names cmd.exe treats specially, is run in Wine's
# cmd.exe with a stand-in for ffmpeg.exe, and must hand it the arguments
# that the POSIX-quoted command gives ffmpeg through sh. Prints "ok:" and
# "FAIL:" lines and the counts; exits 1 when a check failed.
set -euo pipefail
absolute() { (cd "$1" && pwd); }
linux_build=$(absolute "$1") bin=$(absolute "$2")
mkdir -p "$3"
work=$(absolute "$3")

source "$(dirname "$0")/../support/checks.sh"

linux_report=$linux_build/tools/report/vantrice-report
exe=$bin/vantrice-report.exe

echo "== vantrice-report.exe"
imports=$(llvm-readobj --coff-imports "$exe" | awk '$1 == "Name:" {print $2}')
imports_ok=1
for imp in $imports; do
  case ${imp,,} in kernel32.dll|msvcrt.dll) ;; *) imports_ok=0 ;; esac
done
if [[ $imports_ok == 1 && -n $imports ]]; then
  pass "vantrice-report.exe imports only from $(tr '\n' ' ' <<<"$imports")(no C++ or GCC runtime DLL beside it)"
else
  fail "vantrice-report.exe imports $(tr '\n' ' ' <<<"$imports")"
fi

logs_of() { find "$linux_build/tests/report" -path '*/CMakeFiles' -prune -o -type f -name '*.log' -print; }
if [[ -z $(logs_of) ]]; then
  (cd "$linux_build" && ctest -R '^report_' --timeout 300 -j"${JOBS:-4}" >"$work/report-tests.out" 2>&1) || true
fi
# Each log under a name of its own in one folder: the folder it came from,
# then its name, with every byte beyond ASCII as "_". (A Windows program gets
# its command line in the system's code page, not as the bytes of a Linux
# file name, so only ASCII names reach both programs alike.)
logs=$work/logs
mkdir -p "$logs"
while IFS= read -r log; do
  relative=${log#"$linux_build/tests/report/"}
  cp "$log" "$logs/$(LC_ALL=C sed 's|/|_|g; s/[^ -~]/_/g' <<<"$relative")"
done < <(logs_of)
count=$(find "$logs" -type f | wc -l)
[[ $count -gt 0 ]] || fail "no logs of the report's tests in $linux_build/tests/report"

# Runs both programs from the logs' folder, each writing its files to a
# folder of its own; prints what differs, nothing when all is the same.
compare() {  # name of the comparison, then the arguments (OUT/ stands for the program's folder)
  local what=$1
  shift
  local lin=$work/out/lin/$what win=$work/out/win/$what
  mkdir -p "$lin" "$win"
  local lin_args=("${@//OUT\//$lin/}" --shell cmd) win_args=("${@//OUT\//../out/win/$what/}")
  local lin_rc=0 win_rc=0
  (cd "$logs" && timeout 120 "$linux_report" "${lin_args[@]}" </dev/null >"$lin.stdout" 2>"$lin.stderr") || lin_rc=$?
  (cd "$logs" && timeout -k 10 120 wine "$exe" "${win_args[@]}" </dev/null >"$win.stdout.raw" 2>"$win.stderr.raw") \
    || win_rc=$?
  sed 's/\r$//' "$win.stdout.raw" >"$win.stdout"
  sed 's/\r$//' "$win.stderr.raw" >"$win.stderr"
  [[ $lin_rc == "$win_rc" ]] || echo "exit $win_rc, not $lin_rc;"
  cmp -s "$lin.stdout" "$win.stdout" || echo "standard output differs;"
  cmp -s "$lin.stderr" "$win.stderr" || echo "messages differ: $(head -c 200 "$win.stderr") / $(head -c 200 "$lin.stderr");"
  diff -r -q "$lin" "$win" 2>&1 | tr '\n' ' ' || true
}

echo "== text, JSON and SVG of each of the $count logs of the report's tests, against the Linux build's"
while IFS= read -r name; do
  problems=$(compare "$name" "$name" --json "OUT/report.json" --svg "OUT/plot.svg")
  if [[ -z $problems ]]; then
    pass "$name: $(head -1 "$work/out/lin/$name.stdout" || true) (exit $(
      [[ -s $work/out/lin/$name.stderr ]] && echo "with \"$(head -c 80 "$work/out/lin/$name.stderr")\"" || echo 0))"
  else
    fail "$name: $problems"
  fi
done < <(cd "$logs" && find . -type f -printf '%P\n' | sort)

echo "== many logs, and the options"
check() {  # what, then the arguments
  local what=$1 problems
  problems=$(compare "$@")
  if [[ -z $problems ]]; then pass "$what: as on Linux"; else fail "$what: $problems"; fi
}
mapfile -t all < <(cd "$logs" && find . -type f -printf '%P\n' | sort)
some=$(cd "$logs" && find . -type f -name '*pulldown*' -printf '%P\n' | sort | head -1)
check summary --summary "${all[@]}"
check summary_json --summary --json OUT/summary.json "${all[@]}"
check names_in_the_command "$some" --input "capture it's.y4m" --output -film.mkv --no-frames
check json_to_standard_output "$some" --json -

echo "== the fix as printed, run in cmd.exe, against the POSIX shell's"
# ffmpeg.exe here is a stand-in that writes the arguments it gets, split as
# ffmpeg splits them; sh's ffmpeg a function that does the same.
fixes=$work/cmd
mkdir -p "$fixes"
cp "$bin/argv_stand_in.exe" "$fixes/ffmpeg.exe"
fix_line() { sed -n 's/\r$//; s/^fix: //p' | head -1; }
argv_posix() { printf '%s\0' "$@"; }
cmd_check() {  # log, input, output
  local log=$logs/$1 command posix problems=""
  command=$(cd "$logs" && timeout -k 10 120 wine "$exe" "$1" --input "$2" --output "$3" </dev/null | fix_line)
  posix=$("$linux_report" "$log" --shell posix --input "$2" --output "$3" | fix_line)
  [[ $command == ffmpeg\ * && $posix == ffmpeg\ * ]] || problems="no command ($command / $posix)"
  rm -f "$fixes/argv.bin"
  printf '%s\r\n' "$command" >"$fixes/command.txt"
  (cd "$fixes" && timeout -k 10 120 wine cmd <command.txt >cmd.out 2>&1) || true
  (cd "$fixes" && eval "argv_posix ${posix#ffmpeg }") >"$fixes/posix.bin"
  if [[ -z $problems ]] && ! cmp -s "$fixes/argv.bin" "$fixes/posix.bin"; then
    problems="ffmpeg got $(tr '\0' '|' <"$fixes/argv.bin" 2>/dev/null | head -c 300), not $(tr '\0' '|' \
      <"$fixes/posix.bin" | head -c 300) from $command"
  fi
  if [[ -z $problems ]]; then pass "cmd.exe runs the fix of $1 for \"$2\" -> \"$3\" as printed"; else fail "$problems"; fi
}
pulldown=cli_pulldown.log mixed=json_pull_bff.log
for log in "$pulldown" "$mixed"; do
  [[ -f $logs/$log ]] || fail "no $log among the report tests' logs"
done
cmd_check "$pulldown" "Movie (2001) DVD.mkv" "Movie (2001) DVD film.mkv"
cmd_check "$mixed" "Movie (2001) DVD.mkv" "C:\films\Movie (2001).mkv"
cmd_check "$pulldown" "50% off & more ^ | <here>.mkv" "it's !done! (1).mkv"
cmd_check "$mixed" "%PATH% and !PATH! %%x%%.mkv" "-out.mkv"
cmd_check "$pulldown" 'say "hi" & (bye) 5%.mkv' 'a\ b\\"c\'

finish
