// Steps of the post-parse drivers whose functions other parts of the engine provide and which
// are not in this tree yet: each raises "Post-parse step <function> is not supported yet" when
// the driver reaches it with work to do, so that the function can be joined here by its name.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The asset expressions' clustering flags, balance-order checks and release.
void cm_process_asset_expr_n_hash_info(cmop deal);
// The group tree rooted at group 0 and finalised.
void cm_finalize_groups(cmop deal);
// The fractions of the excess-servicing strips.
void cm_calc_all_xrs_fracs(cmop deal);
// Pool clustering with the deal's mode; `final` 1 from the collateral driver.
void cm_cluster_collat(cmop deal, int32_t final);
// The original-balance and stage checks after parse.
void cm_validate_orig_bals(cmop deal);
