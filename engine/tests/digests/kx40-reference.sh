#!/usr/bin/env bash
# Item digests of the KX40 benchmark shows as a given commit converts them.
#
# usage: bash engine/tests/digests/kx40-reference.sh COMMIT REFERENCE [BUILD]
#
# Unpacks the tree of COMMIT into a temporary folder (git archive: the
# repository itself is left as it is), builds its convert_driver with the
# data and plug-ins beside it (release, ccache when there is one, JOBS
# parallel compiles, default 3), runs this tree's kx40_show_benchmark from
# BUILD (default build-rel) with that driver, and writes the item digests of
# the benchmark's sources and outputs to REFERENCE, with the commit named in
# its first lines. The temporary folder goes afterwards. Build
# kx40_show_benchmark and item_digests in BUILD first:
#   cmake --build BUILD --target kx40_show_benchmark item_digests
# A later build is checked against the reference with
#   MIXPORT_BENCH_OUT=DIR BUILD/engine/tests/kx40_show_benchmark
#   BUILD/engine/tests/item_digests check REFERENCE DIR/*.TQF DIR/*.KX40ALL
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
commit=$1
reference=$2
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
build=$(cd "${3:-$repo/build-rel}" && pwd)
benchmark=$build/engine/tests/kx40_show_benchmark
digests=$build/engine/tests/item_digests
for tool in "$benchmark" "$digests"; do
  if [ ! -x "$tool" ]; then
    echo "kx40-reference: $tool is not built" >&2
    exit 2
  fi
done
full=$(git -C "$repo" rev-parse --verify "$commit^{commit}")

work=$(mktemp -d "${TMPDIR:-/tmp}/kx40-reference.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/src"
git -C "$repo" archive --format=tar "$full" | tar -x -C "$work/src"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build "$work/build" -j "${JOBS:-3}" \
  --target convert_driver kx40_data_beside_tools tq_rack_plugins_beside_tools >/dev/null

mkdir -p "$work/out"
MIXPORT_CONVERT_DRIVER=$work/build/engine/tests/convert_driver MIXPORT_BENCH_OUT=$work/out \
  "$benchmark" --benchmark_counters_tabular=true >&2

{
  echo "# Item digests of the KX40 benchmark shows (sources and outputs)"
  echo "# converted by commit $full ($(git -C "$repo" log -1 --format=%cs "$full"))"
  echo "# made by engine/tests/digests/kx40-reference.sh; check with item_digests check"
  "$digests" list "$work"/out/*.TQF "$work"/out/*.KX40ALL
} > "$reference.part"
mv "$reference.part" "$reference"
echo "kx40-reference: $(grep -vc '^#' "$reference") items of commit $full in $reference" >&2
