// The scheduled-factor catch-up of a Ginnie Mae pool: the difference between its face and its
// face at the scheduled factor is paid with the pool's first period.
#pragma once

#include "deal/record/deal.h"

struct mb;
struct pool;

// For a GNMA or GNM2 pool: a = (face - scheduled-factor face) x factor; adds a x PCT_PRINCIPAL
// to period 1's principal, a's month of interest x PCT_INTEREST to period 1's interest (and the
// optimal-interest pair), both to its cash flow, and a to the balance at period 0.
void cm_schedfactor_poolcf(cmop deal, pool *pip, mb *block);
