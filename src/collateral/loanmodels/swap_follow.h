// The period of a swap asset that follows its reference: from the reference's snapshot, scaled
// by REF_PCT times the share ratio (collateral/loanmodels/swap_share.h), a CDS or TRS
// (credit-default kinds) turns the reference's defaults into protection payments, pays its
// premium (a TRS also receives the reference's interest), and, funded, passes the reference's
// principal on; a CPS passes the reference's interest away. The swap's balance follows the
// reference's at that share, its survival and scale at the share ratio, while it runs.
#pragma once

#include "deal/items/swap_asset.h"
#include "deal/record/deal.h"

struct mb;
struct mb_work;
struct pool;

// A CDS, CPS or TRS line: the kinds that follow a reference.
bool cm_swap_follows_by_kind(const pool &pip);

// The period of the swap `pip` (its work record's period) from the snapshot of the same period.
void cm_swap_follow_period(cmop deal, pool *pip, mb *mbp, mb_work *workp,
                           const swap_ref_snapshot &s);

// Stores the unfunded swap's notional amortisation and notional balance of the period.
void cm_update_cds_notional_amort(cmop deal, mb *mbp, int32_t per, double amort, double notional);
