// The COLLAT define-variables of a deal whose pools run on pool workers. A worker's loans add
// into the variables of the worker's own copy; after each pool the worker takes the pool's
// values out of the copy into a record of the pool's shares and resets the copy's cells, and the
// deal adds the records into its own variables in pool-list order (collateral/run/
// pool_workers.h), as the run on one thread adds the loans one after the other. A pool adds at
// most one value into each cell (one loan period end per collateral period: the roads that fold
// several loan periods into one, shifted pool periods and pools backed by child deals, never
// run on workers), so the share holds that value exactly and the deal's cells get the bits of
// the run on one thread. LOANVAL variables have no share: their values stay with the loans.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/items/definevar.h"
#include "deal/record/deal.h"

// A COLLAT variable of a worker copy and the deal's variable of the same symbol.
struct cmo_definevar_pair {
  definevar *copy = nullptr;
  definevar *deal = nullptr;
};

// One value a pool adds into the deal's variable `dv` at period `per`: a sum's value and
// weight, a MIN or MAX entry's value and key, or an STSUM entry's value (its keys in the
// record's key list).
struct cmo_definevar_share {
  definevar *dv = nullptr;
  int32_t per = 0;
  double value = 0.0;
  double second = 0.0;
};

// The shares of one pool, in the order they are added.
struct cmo_pool_definevars {
  std::vector<cmo_definevar_share> shares;
  std::vector<double> stsum_keys; // the STSUM shares' keys, n_stsum_keys each, in share order
  int32_t max_accum_per = 0;      // the highest period the pool's loans added into
};

// The copy's COLLAT variables with values, LOANVAL ones excepted, each with the deal's variable
// of its symbol; a variable the deal does not have (the parse check of the copies refuses such a
// copy) is left out.
std::vector<cmo_definevar_pair> cm_worker_definevar_pairs(cmop deal, cmop copy);

// Moves the values the copy's loans added since the last take (periods 1 to the deal's period
// capacity) into `out` and resets those cells of the copy, so that the copy's next pool starts
// from reset cells; the copy's highest accumulated period starts again from 0.
void cm_take_pool_definevars(cmop deal, cmop copy, const std::vector<cmo_definevar_pair> &pairs,
                             cmo_pool_definevars &out);

// Adds a pool's shares into the deal's variables, as the loan's own accumulation would have.
void cm_add_pool_definevars(cmop deal, const cmo_pool_definevars &in);
