#!/usr/bin/env bash
# Fuzzes one part of the runtime with libFuzzer for a while (not part of the test suite).
#   scripts/fuzz.sh TARGET [SECONDS] [extra libFuzzer options...]
# TARGET: loader (game data and the sprite, background, path and sound records), script (compiler
# + interpreter), save (saved games loaded into a running game), project (the project reader of
# `brindle build`), library (ds_*_read and the INI reader), decoder (the sound decoders), model
# (the model files of d3d_model_load) or net (what arrives from the network: message payloads,
# session frames, discovery datagrams).
# Every target runs as one process with one worker; the seeds come from tests/fuzz/fuzz_seeds
# (which also takes the code and projects of tests/games), and tests/fuzz/TARGET.dict, when there
# is one, is the target's dictionary; tests/fuzz/regressions/TARGET holds inputs that once found a
# fault. Long runs (ten million inputs per target): see CONTRIBUTING.md.
# Needs clang. Crashes land in build/fuzz/crashes/TARGET/; the rate is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?"usage: scripts/fuzz.sh loader|script|save|project|library|decoder|model|net [SECONDS] [libFuzzer options]"}
seconds=${2:-60}
shift; shift || true
cxx=$(command -v clang++-16 || command -v clang++ || true)
if [ -z "$cxx" ]; then echo "fuzz: clang++ is needed (apt-get install clang libclang-rt-dev)"; exit 1; fi
cc=${cxx/clang++/clang}
dir=build/fuzz
jobs=${JOBS:-2}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLE_TESTS=OFF -DBRINDLE_FUZZ=ON \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" >/dev/null
cmake --build "$dir" -j "$jobs" --target "${target}_fuzz" fuzz_seeds
mkdir -p "$dir/corpus" "$dir/crashes/$target" "$dir/work"
"$dir/tests/fuzz/fuzz_seeds" "$dir/corpus/seeds" tests/games
mkdir -p "$dir/corpus/$target"
max_len=65536
case "$target" in script) max_len=8192 ;; library) max_len=4096 ;; decoder) max_len=16384 ;; net) max_len=33000 ;; esac
# Inputs that once found a fault stay seeds for good.
regressions=()
if [ -d "tests/fuzz/regressions/$target" ]; then regressions=("$PWD/tests/fuzz/regressions/$target"); fi
# Entropic scheduling updates the frequency of every rare feature after each input; on the
# targets whose inputs reach tens of thousands of features (the language, projects) that took more
# time than running the inputs. The stacks ASan keeps for every allocation are most of the rest of
# what a project input costs beyond reading it: a crash file run again shows them.
tuning=()
case "$target" in
  script) tuning=(-entropic=0) ;;
  project) tuning=(-entropic=0); export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0} ;;
esac
dict=()
if [ -f "tests/fuzz/$target.dict" ]; then dict=("-dict=$PWD/tests/fuzz/$target.dict"); fi
# Every sanitizer finding (a real turned into an integer it does not fit, too) stops the run, so
# that libFuzzer keeps the input.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# What system libraries keep for the life of the process is no finding of ours.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/fuzz/lsan.supp}
# Files the fuzzed code writes stay in the work folder.
cd "$dir/work"
start=$(date +%s.%N)
set +e
# The time the process had on a core is kept too: on a shared machine at a low priority the wall
# clock says little about the target's own speed.
/usr/bin/time -f "%U %S" -o "../$target.cpu" "../tests/fuzz/${target}_fuzz" "../corpus/$target" "../corpus/seeds/$target" "${regressions[@]}" -max_total_time="$seconds" \
  -max_len=$max_len -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="../crashes/$target/" "${tuning[@]}" "${dict[@]}" "$@" 2>"../$target.log"
status=$?
set -e
end=$(date +%s.%N)
runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "../$target.log" | grep -o '[0-9]*$' || echo 0)
cpu=$(awk 'END {print $1 + $2}' "../$target.cpu" 2>/dev/null || echo 0)
echo "$target: $runs inputs in $(echo "$end - $start" | bc) s: $(echo "$runs / ($end - $start)" | bc) inputs/s," \
  "$(echo "if ($cpu > 0) $runs / $cpu else 0" | bc) inputs per second of processor time (log: $dir/$target.log)"
tail -n 30 "../$target.log" | grep -E 'ERROR|SUMMARY|Test unit written|crash-|timeout-|oom-' || true
exit $status
