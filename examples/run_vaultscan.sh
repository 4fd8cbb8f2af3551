#!/usr/bin/env bash
# Checks the sample deal database in examples/sample_db with vaultscan and shows the result.
#
# Uses the program of the release build (build/release/src/vaultscan), building it first when it
# is not there (or the program named by $VAULTSCAN). The report and the status file are written
# to build/vaultscan-sample/ (or $VAULTSCAN_OUT). Extra arguments go to vaultscan, so a later
# option overrides the ones given here, e.g. "-check_signature 2 -check_exact_time 1".
#
# The sample's update files lie in the month folders 2611 and 2612 (and the pool folder
# mbspools/2026); the number of months checked is worked out from today's date so that these
# folders stay inside the checked window however much time has passed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bin=${VAULTSCAN:-}
if [ -z "$bin" ]; then
  bin=$root/build/release/src/vaultscan
  if [ ! -x "$bin" ]; then
    cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    ninja -C "$root/build/release" vaultscan
  fi
fi

db=$root/examples/sample_db
out=${VAULTSCAN_OUT:-$root/build/vaultscan-sample}
mkdir -p "$out"

# Months from the sample's oldest month folder (November 2026) to today, at least the default 2.
now=$(( $(date +%Y) * 12 + 10#$(date +%m) ))
months=$(( now - (2026 * 12 + 11) ))
[ "$months" -lt 2 ] && months=2

# -keep_case 1: the checkout's directories may contain capitals; the sample's names are all
# lower case.
set +e
"$bin" -cdi_path "$db/cmo_cdi" -cdu_path "$db/cmo_cdu" -rpt_path "$out" \
  -stat_file "$out/vaultscan.txt" -check_n_months_back "$months" -check_ver 1 -keep_case 1 "$@"
rc=$?
set -e

echo
echo "=== exit code: $rc (99: the check ran)"
if [ -f "$out/vaultscan.txt" ]; then
  echo "=== status file $out/vaultscan.txt:"
  cat "$out/vaultscan.txt"
fi
if [ -f "$out/vaultscan.rpt" ]; then
  echo "=== report $out/vaultscan.rpt:"
  cat "$out/vaultscan.rpt"
  echo
fi
[ "$rc" -eq 99 ] && exit 0
exit "$rc"
