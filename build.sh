#!/usr/bin/env bash
# Builds Zelvatrem on a Debian machine, installing what is missing first.
#   ./build.sh test    sanitizer build (ASan + UBSan), then every test through ctest
#   ./build.sh demo    release build, then the demo run through the stand-in host (audio, preset, plot)
#   ./build.sh bench   optimised build, then the benchmarks
#   ./build.sh tsan    ThreadSanitizer build, then the threading tests
#   ./build.sh fuzz    clang + libFuzzer build, then each fuzz target for a while
# JOBS=N sets how many compilers (and test processes) run at once; without it, one per core.
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-test}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "JOBS must be a whole number of 1 or more, not '$jobs'" >&2
  exit 2
fi

packages=(cmake g++ make pkg-config zlib1g-dev libmsgpack-dev libcairo2-dev libstb-dev
          libsndfile1-dev libsamplerate0-dev libplist-dev fonts-liberation2 fontconfig libgtest-dev libgmock-dev
          libbenchmark-dev libcli11-dev)
[ "$mode" = fuzz ] && packages+=(clang libclang-rt-14-dev)
# The peer benchmarks' libraries and the instruction counter; only the bench build uses them.
[ "$mode" = bench ] && packages+=(juce-modules-source-data libsoundtouch-dev libaubio-dev valgrind libfftw3-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

case "$mode" in
  test)
    configure_and_build build/test -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    ctest --test-dir build/test -j"$jobs" --output-on-failure --timeout 600
    ;;
  demo)
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=OFF
    if [ -x build/release/hostsim/hostsim ]; then
      exec build/release/hostsim/hostsim --demo --out-dir build/release/demo
    fi
    echo "Built libraries:"
    find build/release -name 'lib*.a' -printf '  %f (%s bytes)\n' | sort
    echo "The stand-in host (hostsim) is not built yet."
    ;;
  bench)
    configure_and_build build/bench -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=ON
    for b in build/bench/bench/bench_*; do
      [ -x "$b" ] && "$b"
    done
    ;;
  tsan)
    # The threading cases are picked by name, so each case is an entry of its own.
    configure_and_build build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_TSAN=ON -DKX_CTEST_PER_CASE=ON
    TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} \
      ctest --test-dir build/tsan -j"$jobs" --output-on-failure -R 'Thread|Concurren|Handshake|Stress'
    ;;
  fuzz)
    # clang's warnings beyond g++'s are shown but do not stop this build (the g++ builds
    # keep every warning an error).
    CC=clang CXX=clang++ configure_and_build build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_FUZZ=ON \
      -DKX_BUILD_TESTS=OFF -DKX_WERROR=OFF
    # Each target starts from its seeds (fuzz/seeds/<name>, only read) and keeps what it
    # finds in build/fuzz/corpus/<name>; a finding is written to build/fuzz/findings/.
    status=0
    mkdir -p build/fuzz/findings
    for f in build/fuzz/fuzz/fuzz_*; do
      [ -x "$f" ] || continue
      name=${f##*/fuzz_}
      mkdir -p "build/fuzz/corpus/$name"
      echo "== $name"
      "$f" -max_total_time="${FUZZ_SECONDS:-60}" -print_final_stats=1 \
        -artifact_prefix="build/fuzz/findings/$name-" "build/fuzz/corpus/$name" "fuzz/seeds/$name" || status=1
    done
    exit $status
    ;;
  *)
    echo "usage: $0 test|demo|bench|tsan|fuzz" >&2
    exit 2
    ;;
esac
