// The accumulation of one loan's period into the deal's COLLAT define-variables: sums, weighted
// sums and their weights, plain averages, minima and maxima (with their ranked lists), per-loan
// values and the keyed lists of sorted sums. The loan callback's period end, the post-parse
// start-up of the pools (period 0, no memory block) and the pool-to-collateral period shift add
// each loan through here; the per-period resets live with the collateral runs
// (collateral/run/collat_definevars.h) and the reads with the define-variable evaluation.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct definevar;
struct definevar_stsum_node;
struct mb;
struct pool;

extern const char CMO_MSG_COLLAT_BAD_KIND[];   // "CM_MB_USER_1PER_FCN: bad collat"
extern const char CMO_MSG_STSUM_BAD_ACCESS[];  // "CM_ACCESS_COLLAT_STSUM_DEFINEVAR: bad access_code"
// "CM_ACCESS_COLLAT_STSUM_DEFINEVAR: no list for period %d of COLLAT STSUM variable %s"
extern const char CMO_MSG_STSUM_NO_LIST[];

// Adds the pool's values at collateral period `per` into every COLLAT variable that applies to
// it (its group, timing and kind). `block` is the pool's memory block during a run, NULL at
// parse time; CASH and pseudo pools never contribute.
void cm_accum_collat_definevars_1per(cmop deal, int32_t per, pool *pip, mb *block);
// The same for the `k`-th loan period that a pool-to-collateral shift folds into `per`: the
// first (k 0) is taken as if nothing defaulted in it; the work record is left as it was.
void cm_accum_collat_definevars_1per_shifted(cmop deal, int32_t k, int32_t per, pool *pip,
                                             mb *block);

// A zero-filled "STSUM" entry with room for the variable's keys, from the deal's allocation
// context; NULL when the allocation failed and the context returned.
definevar_stsum_node *cm_new_stsum_entry(cmop deal, const definevar *dv);
// Takes `entry` into the variable's list of period `per`, kept ascending by key tuple: an entry
// with equal keys (within the relative tolerance) takes its value and `entry` is freed, else it
// is linked in. The caller gives up `entry` either way. Only access code 0 (add) exists; a
// period outside the variable's lists is fatal too.
void cm_access_collat_stsum_definevar(cmop deal, int32_t per, definevar *dv,
                                      definevar_stsum_node *entry, int32_t access_code);

// Folds value `v` (ranked by `key` when the variable has an OF expression) into the MIN
// (`is_max` 0) or MAX variable at `per`; `cell` is the variable's value at `per`, which ends as
// the best value, or with a ranked list the N-th best.
void cm_accum_collat_minmax_definevar(cmop deal, definevar *dv, int32_t per, double v,
                                      double key, double *cell, int is_max);
