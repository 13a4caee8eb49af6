#!/usr/bin/env bash
# Builds the fuzz targets (library instrumented with ASan, UBSan and libFuzzer's coverage) in their own
# build directory and runs each for a bounded time on its seed corpus. New finds go into a scratch copy
# in the build directory, never into fuzz/corpus. Fails when any target crashes, hangs or runs out of
# memory; the input that did it is kept under <build>/crashes/<target>/.
# Usage: scripts/fuzz.sh [build-dir] [seconds-per-target] [target...]
set -u
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-120}
shift $(( $# > 2 ? 2 : $# ))
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_csv fuzz_csv_store fuzz_dbf fuzz_update fuzz_settings fuzz_templates fuzz_mime)

if [ ! -f "$build/CMakeCache.txt" ]; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    CC=clang CXX=clang++ cmake -S . -B "$build" -DPELLOMAR_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "${launcher[@]}" || exit 1
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}" || exit 1

# No leak check: Qt's caches, filled by the first input and kept for the process, would read as leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
summary=()
for t in "${targets[@]}"; do
    scratch="$build/corpus/$t"
    crashes="$build/crashes/$t"
    mkdir -p "$scratch" "$crashes"
    dict=()
    [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
    log="$build/$t.log"
    echo "== $t: $seconds s"
    # The target's temporary program directory: in memory where there is a tmpfs, since the settings
    # are written through fsync; removed afterwards even when the target crashed.
    tmp=$(mktemp -d /dev/shm/pellomar-fuzz.XXXXXX 2>/dev/null || mktemp -d)
    TMPDIR="$tmp" "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=8192 -print_final_stats=1 -artifact_prefix="$crashes/" "${dict[@]}" \
        "$scratch" "fuzz/corpus/$t" >"$log" 2>&1
    rc=$?
    rm -rf "$tmp"
    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1)
    runs=$(grep -E '^Done [0-9]+ runs' "$log" | tail -1)
    if [ $rc -ne 0 ]; then
        failed+=("$t")
        summary+=("$t: FAILED (exit $rc), see $log and $crashes/")
        grep -E 'ERROR|FUZZ CHECK FAILED|SUMMARY|Test unit written' "$log" | head -5
    else
        summary+=("$t: ${runs:-?}; ${done_line:-?}")
    fi
done
echo
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: ${#failed[@]} of ${#targets[@]} targets failed: ${failed[*]}"
    exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran clean for $seconds s each"
