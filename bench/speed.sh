#!/usr/bin/env bash
# The machine's speed against a floor and against DOSBox, each figure a median over rounds in
# which every command runs in turn (15 runs of each of ours a round, 3 of DOSBox's, each after a
# warm-up run), so that a change of the host's
# load meanwhile touches all of them alike:
#  - lapmgr MAP on a machine it changes (it saves) against a floor that reads the image, checks
#    it and writes it atomically; MAP on a machine it leaves as it was (it writes nothing)
#    against a floor that only reads and checks; LOAD_AND_INIT of a sample (it saves) against
#    the floor that saves;
#  - the DOS path: programs of bench/dos/ run by `t1400 run` and by DOSBox (headless, its
#    dynamic core at a fixed 10 M cycles a millisecond, which it never reaches, so that it never
#    waits), each program's output written to a file on the host. Each machine's start, DOS and
#    an empty program's load and exit (EMPTY.COM) are taken out of its times; DOSBox's own
#    start-up, some 650 ms, would dwarf everything else.
# Prints each median time, each ratio's median and its spread (lowest and highest of the
# rounds), the goal beside the DOS path's ratios, the host's load before and after, and the
# peak RSS of the lapmgr commands and of the floor.
# shellcheck disable=SC2016 # the single-quoted $t of the tables is jq's variable
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in hyperfine dosbox jq nasm /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench/speed.sh: $tool is missing; run scripts/install-deps --bench" >&2; exit 1; }
done
build=${BUILD:-build-bench}
rounds=${ROUNDS:-7}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAPMGR_BENCH=ON >/dev/null
cmake --build "$build" --target lapmgr t1400 image_floor >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export T1400_IMAGE=$work/machine.img T1400_DRIVE_C=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
programs=(EMPTY PRINT09 PRINT02 WRITE40 VECTOR35)
for program in "${programs[@]}"; do
  nasm -f bin -o "$work/$program.COM" "bench/dos/${program,,}.asm"
done
printf '[sdl]\noutput=surface\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[cpu]\ncore=dynamic\ncycles=fixed 10000000\n' \
  >"$work/dosbox.conf"

# The images each command starts from: as booted (the first MAP changes it), and as MAP left it.
"$build/t1400" reset
cp "$T1400_IMAGE" "$work/booted.img"
"$build/lapmgr" MAP >/dev/null
cp "$T1400_IMAGE" "$work/mapped.img"
cp "$T1400_IMAGE" "$work/floor.img"
booted="cp $work/booted.img $T1400_IMAGE"
mapped="cp $work/mapped.img $T1400_IMAGE"

# name, command, and what prepares each run of it. Without a shell for our own commands, whose
# few milliseconds a shell's start would blur. A run of a program after a run of another saves
# the machine (DOS's records of the last program differ), one after a run of the same does not:
# the warm-up run of each command in a round saves, the timed runs measure the DOS path alone.
own=(
  map_saves "$build/lapmgr MAP" "$booted"
  floor_saves "$build/bench/image_floor $work/floor.img" true
  map_unchanged "$build/lapmgr MAP" "$mapped"
  floor_reads "$build/bench/image_floor --read $work/floor.img" true
  load_and_init "$build/lapmgr LOAD_AND_INIT 'A:\\SAMPLES\\CLOCK.COM'" "$mapped"
)
programs_own=()
peers=()
for program in "${programs[@]}"; do
  programs_own+=("t1400_$program" "$build/t1400 run C:$program.COM" true)
  peers+=("dosbox_$program" "dosbox -conf $work/dosbox.conf -c 'mount c $work' -c c: -c '$program.COM > OUT.TXT' -c exit" true)
done

# hyperfine on RUNS runs of each of the commands that follow (name, command, preparation), its
# times into FILE.
time_runs() {
  local runs=$1 file=$2
  shift 2
  local arguments=()
  while (($#)); do
    arguments+=(--prepare "$3" -n "$1" "$2")
    shift 3
  done
  hyperfine --shell=none --warmup 1 --runs "$runs" --output "$work/stdout.txt" --export-json "$file" \
    "${arguments[@]}" >"$work/hyperfine.txt" 2>&1 || { cat "$work/hyperfine.txt" >&2; exit 1; }
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq "$rounds"); do
  time_runs 15 "$work/own.json" "${own[@]}"
  # The programs run on the machine as MAP left it, without the clock LOAD_AND_INIT made resident.
  $mapped
  time_runs 15 "$work/programs.json" "${programs_own[@]}"
  time_runs 3 "$work/peers.json" "${peers[@]}"
  jq -s '{results: map(.results) | add}' "$work/own.json" "$work/programs.json" "$work/peers.json" \
    >"$work/round$round.json"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# Each command's median of its runs, round by round: {name: [round 1, round 2, ...]}.
jq -s 'map(.results | map({(.command): .median}) | add) | reduce .[] as $round ({};
  reduce ($round | keys[]) as $name (.; .[$name] += [$round[$name]]))' "$work"/round*.json >"$work/rounds.json"

# The median and the spread (the lowest and the highest) over the rounds of a jq expression of
# each round's times, $t; in milliseconds for `ms`.
over_rounds() {
  local scale=1 unit=""
  [[ $2 == ms ]] && scale=1000 unit=" ms"
  jq -r "[range(0; $rounds) as \$i | (with_entries(.value = .value[\$i]) as \$t | $1)] | sort |
    [.[length / 2 | floor], .[0], .[-1]] | map(. * $scale) | @tsv" "$work/rounds.json" |
    awk -v unit="$unit" '{ printf "%.2f%s (%.2f-%.2f)", $1, unit, $2, $3 }'
}
row() { printf '%-44s %-28s %-28s %s\n' "$@"; }

echo "machine: $(uname -srm); $(nproc) CPUs: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "$(date -u '+%Y-%m-%d %H:%M UTC'); load average (1, 5, 15 min) before: $load_before, after: $load_after"
echo "$rounds rounds, 15 runs of each of our commands and 3 of DOSBox's a round; medians, with the lowest and"
echo "highest round in brackets"
echo
row "lapmgr against the floor" "lapmgr" "floor" "lapmgr / floor"
row "MAP that saves / floor that saves" "$(over_rounds '$t.map_saves' ms)" "$(over_rounds '$t.floor_saves' ms)" \
  "$(over_rounds '$t.map_saves / $t.floor_saves' ratio)"
row "MAP unchanged / floor that only reads" "$(over_rounds '$t.map_unchanged' ms)" "$(over_rounds '$t.floor_reads' ms)" \
  "$(over_rounds '$t.map_unchanged / $t.floor_reads' ratio)"
row "LOAD_AND_INIT / floor that saves" "$(over_rounds '$t.load_and_init' ms)" "$(over_rounds '$t.floor_saves' ms)" \
  "$(over_rounds '$t.load_and_init / $t.floor_saves' ratio)"
echo
row "DOS path, beyond start and exit" "t1400" "DOSBox" "t1400 / DOSBox   (goal)"
row "start and exit (EMPTY.COM), whole" "$(over_rounds '$t.t1400_EMPTY' ms)" "$(over_rounds '$t.dosbox_EMPTY' ms)" ""
beyond() { echo "(\$t.${1}_$2 - \$t.${1}_EMPTY)"; }
dos_row() {
  row "$1" "$(over_rounds "$(beyond t1400 "$2")" ms)" "$(over_rounds "$(beyond dosbox "$2")" ms)" \
    "$(over_rounds "$(beyond t1400 "$2") / $(beyond dosbox "$2")" ratio)   (at most $3)"
}
dos_row "1 MiB through 09h, 1 KiB a call" PRINT09 0.2
dos_row "1 MiB through 02h, a character a call" PRINT02 0.2
dos_row "1 MiB through 40h, 64 bytes a call" WRITE40 0.5
dos_row "768 Ki calls of 35h" VECTOR35 0.4

# Peak RSS moves by some hundred KB from run to run with where the loader places each library
# (the kernel maps a file's cached pages in groups around each first touch): the median of 11.
# Each from the machine as the timed runs start from.
peak_rss_kb() {
  local prepare=$1
  shift
  for _ in {1..11}; do
    $prepare
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
  done | sort -n | sed -n 6p
}
echo
echo "peak RSS, lapmgr MAP (unchanged):         $(peak_rss_kb "$mapped" "$build/lapmgr" MAP) KB"
echo "peak RSS, lapmgr LOAD_AND_INIT:           $(peak_rss_kb "$mapped" "$build/lapmgr" LOAD_AND_INIT 'A:\SAMPLES\CLOCK.COM') KB"
echo "peak RSS, floor that saves:               $(peak_rss_kb true "$build/bench/image_floor" "$work/floor.img") KB"
