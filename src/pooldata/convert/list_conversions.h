// The conversions of a raw record's geographic rows and balloon extensions into the
// connection's lists.
#pragma once

#include <cstdint>

struct mpl;
struct rpi;

// Replaces the geographic list by the raw rows, balances moved to the as-of month; 0.
int32_t pool_geo_rpi_to_mpl(mpl *m, rpi *r);
// Replaces the balloon extensions by the raw rows, counted in mpl_n_balloon_ext.
void pool_balloon_ext_rpi_to_mpl(mpl *m, rpi *r);
