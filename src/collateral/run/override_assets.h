// Override assets: the control record that the host's override-asset function reads and
// answers through (deal/runstate/override_asset_state.h), and the rescaling of the vectors the
// host supplied.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/runstate/override_asset_state.h"

struct mb;
struct pool;

// Fills the deal's control record for the pool, making it on first use: the determination date
// of collateral period 0, the cleared base pay date and factor, whether the pool may take
// override cash flows, and the codes the host must supply. The user pointer and the control
// flag are the caller's.
ocmo_ovrd_asset_cf_ctrl *cm_set_ocmo_ovrd_asset_cf_ctrlp(cmop deal, pool *pip,
                                                        std::unique_ptr<ocmo_ovrd_asset_cf_ctrl> &ctrlp);

// Multiplies periods from..to (none when from > to) of the block's amount and balance vectors
// by `factor`; pay dates, accrual days and coupons are never scaled.
void cm_scale_override_asset_vectors(cmop deal, mb *mbp, double factor, int32_t from, int32_t to);
