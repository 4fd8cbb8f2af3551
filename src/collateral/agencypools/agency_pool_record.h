// The agency pool record conversion: the connector's master pool record (`mpl`) turned into
// the deal's pool record, the repair of the agency factor history, the pool's historical
// prepayment speeds from that history, and the test whether an agency pool type is an
// adjustable-rate type.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "pooldata/masterlist/master_pool_list.h"

// Marker of a historical prepayment speed that could not be had.
constexpr float CMO_MBSPOOL_NO_SPEED = 99999.0f;

// Fills the pool record from the master record: name, agency, pool type, terms, rates, factor
// and balance, day count, the bond block, the clamps of terms and ages, the cash-flow type and
// the delay. `factor` is the connection's factor of the requested month.
void cm_mpl_to_pip(cmop deal, mpl *m, pool *pip, double factor);

// The pool's cash-flow type filled again from its record, as a pool of agency data; `detail`
// adds the hints to the message of an unknown type.
void cm_mbspool_fill_cftype(cmop deal, pool *pip, int detail = 1);

// 1 when the pool type is an adjustable-rate type of the pool's agency (FNMA and GNMA by the
// pool type, FHLMC by the first two characters of the pool number), else 0.
int32_t cm_is_arm_by_pooltype(const pool *pip);

// Repairs the factor history f[0 .. n-1] (entry i: i months before the requested month): a
// factor is missing when it is not above 1e-20. A gap between two present factors is filled on
// the straight line between them, the months older than the oldest present factor take 1.0, and
// the newest months before the first present factor stay missing.
void cm_mbspool_fix_factors(cmop deal, int32_t n, double *f);
// For i strictly between from and to: f[i] on the straight line from f[from] to f[to] when
// to < n, else 1.0.
void cm_mbspool_interp(cmop deal, int32_t n, double *f, int32_t from, int32_t to);

// The pool's since-issue and 1-, 3-, 6-, 9- and 12-month CPR and PSA speeds from the factor
// history `f` (at least 13 entries). A speed that the history cannot give is
// CMO_MBSPOOL_NO_SPEED.
void cm_mbspool_hist_speeds(cmop deal, pool *pip, const double *f);
