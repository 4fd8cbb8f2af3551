// The conversions of a raw record's geographic rows, balloon extensions and annual history into
// the connection's lists and history vectors.
#pragma once

#include <cstdint>

struct mpl;
struct rpi;

// Replaces the geographic list by the raw rows, balances moved to the as-of month; 0.
int32_t pool_geo_rpi_to_mpl(mpl *m, rpi *r);
// Replaces the balloon extensions by the raw rows, counted in mpl_n_balloon_ext.
void pool_balloon_ext_rpi_to_mpl(mpl *m, rpi *r);
// The year's monthly factors (and, with mpl_want_hist, coupons, terms and ages) from the as-of
// month back, for pool history requests (kinds 4 and 31); kind 4 also fills the record's
// missing current values from the as-of month.
void pool_annual_rpi_to_mpl(mpl *m, rpi *r);
