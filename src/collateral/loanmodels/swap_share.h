// The share of a swap asset in its reference asset. REF_PCT gives it as the line was written;
// a re-collateralisation by factor (a pool bought or sold in part during the run) multiplies
// the unit scale of the pool's loan work area by the factor, so a swap follows its reference
// at REF_PCT times the share ratio r = the swap's unit scale / the reference's: a swap sold in
// half follows half as much, a reference sold in half is followed at twice its percentage (the
// same amounts as before).
#pragma once

struct pool;
struct wad;

// The unit scale of a loan work area; 1 without one (nothing has scaled it).
double cm_wad_unit_scale(const wad *m);

// r: 0 when the reference's scale is not positive (a reference sold out gives nothing, also to
// a swap sold out as well), else 1 when the two are equal (no rounding in a run that scaled
// neither), else their ratio.
double cm_swap_share_ratio(double swap_scale, double ref_scale);

// Multiplies the unit scale of the work area of the pool's work record on its pool line by the
// re-collateralisation factor; a pool without one has nothing to scale.
void cm_scale_pool_unit_scale(pool *pip, double factor);
