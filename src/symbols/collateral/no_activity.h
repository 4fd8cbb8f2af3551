// Switching the scenario features that add activity to a loan's plain schedule off for a
// no-activity run (rate modifications, interest and cash reductions, delinquencies, draws,
// non-performing flags, forbearance recovery, special-servicing collections, cash-flow
// adjustments, the block's speed type) and putting them back exactly as they were. A vector
// whose count is 0 is not applied, so switching off zeroes the counts and the save keeps them.
#pragma once

#include <cstdint>

#include "api/ocmo_cfassum.h"
#include "deal/record/deal.h"

struct mb;

// Flags of cmo_reset_assum_no_activity, combinable; they act in the order save, switch off,
// restore.
enum : int32_t {
  CMO_NOACT_SAVE = 1,
  CMO_NOACT_RESTORE_ONLY = 2,
  CMO_NOACT_ZERO = 4,
  CMO_NOACT_SKIP_IN_THREAD = 8,
};
// Restore unless the deal runs on worker threads: the error path of a public entry.
constexpr int32_t CMO_NOACT_RESTORE = CMO_NOACT_SKIP_IN_THREAD | CMO_NOACT_RESTORE_ONLY;
// Save and switch off in one call: the start of a no-activity run.
constexpr int32_t CMO_NOACT_SAVE_AND_ZERO = CMO_NOACT_SAVE | CMO_NOACT_ZERO;

constexpr int32_t CMO_NOACT_NCOUNTS = 9;

// The saved counts, in the order of the assumptions they belong to: rate modification,
// interest reduction, cash reduction, delinquency rates, delinquency recovery, draws,
// non-performing flags, forbearance recovery, special-servicing collection; then the count of
// each cash-flow adjustment. `saved` is 1 after a save and 0 after a restore. It is the first
// member and a double, so that the record's address is the address of a double: the loan
// calculator hands the record to the loan callback through the callback's value cell.
struct cmo_noact_save {
  double saved = 0;
  int32_t counts[CMO_NOACT_NCOUNTS] = {};
  int32_t cfadj_nfrac[CMO_N_CFADJ] = {};
};

// The memory block's own copy of the settings: its speed type. (A block carries no
// delinquency vectors of its own, so it has no delinquency counts to keep.)
struct cmo_noact_block_save {
  uint8_t speed_type = 0;
};

// Saves (CMO_NOACT_SAVE), switches off (CMO_NOACT_ZERO) and restores (CMO_NOACT_RESTORE_ONLY)
// the counts of the deal's assumptions in use into and from `save`, and with a block its speed
// type into and from `block_save`. With CMO_NOACT_SKIP_IN_THREAD nothing happens while the deal
// runs on worker threads. A restore writes whatever the record holds: callers restore only a
// record they saved.
void cmo_reset_assum_no_activity(cmop deal, mb *block, int32_t flags, cmo_noact_save *save,
                                 cmo_noact_block_save *block_save);
// Copies the counts of the deal's assumptions in use into `save` (the marker is not touched).
void cmo_copy_cfassum_no_activity(cmop deal, cmo_noact_save *save);

// The deal's own record, kept from the start of a cash-flow run for the error path of the
// public entries, holds only the marker: every no-activity run of the engine restores its
// counts on every way out, errors included, so an entry's error path finds them restored and
// only the marker is set and cleared here.
void cmo_reset_assum_no_activity(cmop deal, mb *block, int32_t flags, cmo_noact_settings *saved,
                                 cmo_noact_block_save *block_save);
