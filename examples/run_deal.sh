#!/usr/bin/env bash
# Builds the library, compiles the example host program examples/run_deal.c against it, opens
# the sample deal (examples/deals/sample.cdi), runs it at a stated speed and prints each
# tranche's cash-flow table and statistics.
#
#   examples/run_deal.sh [CPR|PSA] [speed] [yield]      (default: PSA 165, priced at 7.5 %)
#
# Installs what the build needs when it is missing (scripts/install-deps.sh). The library is
# built in build/example (or in the build tree named by $OCMO_BUILD, e.g. an existing release
# tree), only the shared library target; the program is written to that tree's examples/.
# Set DEAL_DIR and DEAL_NAME to run another deal.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
speed_type=${1:-PSA}
speed=${2:-165}
yield=${3:-7.5}
deal_dir=${DEAL_DIR:-$root/examples/deals}
deal_name=${DEAL_NAME:-SAMPLE}

bash "$root/scripts/install-deps.sh"

build=${OCMO_BUILD:-$root/build/example}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOCMO_TESTS=OFF >/dev/null
fi
ninja -C "$build" ocmo_shared

mkdir -p "$build/examples"
cc -std=c99 -O2 -Wall -Wextra -I "$root/src/api" "$root/examples/run_deal.c" \
  -L "$build/src" -locmo -Wl,-rpath,"$build/src" -o "$build/examples/run_deal"
"$build/examples/run_deal" "$deal_dir" "$deal_name" "$speed_type" "$speed" "$yield"
