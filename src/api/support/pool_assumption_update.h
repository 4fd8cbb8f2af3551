// A pool's own assumptions in a payment-by-payment run: the caller's prepayment function may
// change the run's assumptions for one pool; its first call for the pool saves them with the
// pool, later periods put them back for the pool's month, and the standard variables' per-pool
// override vectors are kept with the pool around the change.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct OCMO;
struct cfassum;
struct pool;

enum : int32_t {
  CMO_PIP_SAVE = 0,   // cmoi_update_cfassum_pip: save the pool's copy
  CMO_PIP_UPDATE = 1, // put the pool's copy back for a month
};

extern const char CMO_MSG_PIP_NULL[];       // "CMO_UPDATE_CFASSUM_PIP: internal error: pip is NULL "
extern const char CMO_MSG_PIP_SAVE_TWICE[]; // a copy is already held at a save
extern const char CMO_MSG_PIP_NO_COPY[];    // no copy is held at an update
extern const char CMO_MSG_PIP_BAD_MODE[];   // "CMO_UPDATE_CFASSUM_PIP: bad update_mode"

// Save (CMO_PIP_SAVE): a fresh copy of `a` goes into the pool's work record (a copy already there
// is reported at error-checking level 12 and replaced) and the standard variables' override
// vectors are saved with the pool. Update (CMO_PIP_UPDATE): the pool's copy is written back for
// `month` (its scalars whole, of each period vector the month's entry) into `a`, or into the
// calling thread's assumption copy in a threaded run, where the pool block then takes the
// speeds, the penalty part and the loss part again; then the override vectors are restored. The
// sixth argument is not used.
void cmoi_update_cfassum_pip(OCMO *h, pool *pip, cfassum *a, int32_t mode, int32_t month,
                             int32_t unused);

// For every standard variable overridden per collateral asset: a variable with an override
// vector leaves a copy with the pool, and one without it removes the pool's copy; a marked pool
// copy is left as it is.
void cm_save_standardvar_assum(cmop deal, pool *pip);

// A standard variable overridden per collateral asset whose pool has no copy of its override
// loses the override.
void cm_restore_standardvar_assum(cmop deal, pool *pip);
