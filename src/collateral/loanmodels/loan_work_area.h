// The loan work area's rate changes: the coupon-limit nodes that the scenario's rate
// modifications build each period, the walk that applies them to the coupon, the payment recast
// after a modification, the benefit-program rate reduction and the eligibility of a loan for
// rate modifications.
//
// The work area keeps these values under the calculator's names, which an adjustable-rate
// reset reads too: the node chain is `wad_ratemod_list` (the head node is its first entry), the
// coupon-limit flags are `wad_ratemod_flags`, the period's reduction made by the nodes is
// `wad_ratemod_total`, the restore base of a kind-0 node is `wad_alt_rate1`, the loan's original
// coupon `wad_alt_rate2`, the coupon and servicing rate before the limits `wad_premod_gross` and
// `wad_premod_serv`, and the benefit-program reduction due and taken `wad_strip_rate` and
// `wad_strip_taken`.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cfaratemod_rec;
struct mb_work;
struct pool;
struct wad;
struct wad_ratemod;

// Bits of the coupon-limit flags that the walk sets.
enum : uint8_t {
  CM_LIMIT_ACTED = 1,        // a node changed the coupon, or a node relative to the original
  CM_LIMIT_FIRST_RESTORE = 2, // the first node that acted restored the coupon
  CM_LIMIT_LAST_RESTORE = 4,  // the last node that acted restored it
};

// 1 when the loan's "MOD_TERMS_UNKNOWN_RATE" loan data is exactly "Y", else 2.
int32_t cm_pool_ratemod_applyto(cmop deal, const pool *pip);

// Sets up the node after `prev` (the head node when NULL) from the rate modification `rm` at
// loan period `per`, growing the chain when needed; returns it. Without `rm` the node, when it
// exists, is switched off and ends the chain, and the result is NULL.
wad_ratemod *cm_setup_wad_ratemod(cmop deal, const pool *pip, wad *m, wad_ratemod *prev,
                                  int32_t per, const cfaratemod_rec *rm);

// Applies the chain's nodes to the coupon w_gross_rate, adding each reduction to
// wad_ratemod_total and setting the CM_LIMIT_* flags. The caller clears both first.
void cm_apply_coupon_limits(mb_work *w);

// After a modification moved the coupon away from `old_coupon`: the payment that amortises the
// balance at the new coupon over the term the old payment would have taken at the old one.
void cm_recast_for_ratemod(cmop deal, mb_work *w, double old_coupon);

// Brings the coupon's benefit-program reduction to the total of the programs that qualify at
// `age` (a reduction gives back what no longer qualifies). Returns 1 when the reduction taken
// changed; *recast is 1 when a qualifying program asks for a recast of the payment.
int32_t cm_update_bp_ratered(cmop deal, pool *pip, mb_work *w, wad *m, int32_t age,
                             const void *bp_list, int32_t *recast);

// Takes what is still due of the benefit-program reduction off the coupon (never below 0),
// starting from none taken: the coupon was set afresh.
void cm_take_bp_ratered(mb_work *w);
