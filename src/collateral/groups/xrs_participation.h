// How a pool period reaches its rate-band (XRS) and WAC IO groups: the band fractions and
// pre-modification coupon of the call, and the weight, participation factor and IO ratio of a
// rate-band or WAC IO entry of the target list (collateral/groups/pool_post_state.h).
#pragma once

struct cmo_pool_post;
struct cmo_post_target;

// The fraction vector in use for the call (the pool's, or one recomputed for the period's
// coupon when modified rates count for the bands), whether its fractions hold as stated, and
// the pre-modification coupon. The vector goes into the pool block's temporary fraction
// pointer, which the period-end hand-off releases (one that a call stopped by an error left
// there goes first). A recomputation also updates the target list: band groups in which the
// pool has a share at the period's coupon join it, those in which it has none leave it. Only
// for a pool with band fractions.
void cm_post_xrs_fractions(cmo_pool_post &st);

// A WAC IO entry: no weight; the share of the interest above the group's strip rate as its
// factor and that share of the strip as the ratio of its notional balance. The strip becomes the
// group's own for the rest of the call. False when the entry is passed over.
bool cm_post_wacio_entry(cmo_pool_post &st, cmo_post_target &t, double &w);
// A rate-band entry: the pool's fraction in the band as its weight, and the share of the
// pool's interest up to the band's strip rate as its factor. False when passed over.
bool cm_post_band_entry(cmo_pool_post &st, cmo_post_target &t, double &w);
