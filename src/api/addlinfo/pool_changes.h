// The pool and loan requests that change a loan: its arrearage record, a split into parts (and
// the merge back), and the standardized-variable vectors it carries.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

// OCMOADDLINFO_SET_PIARR_INFO on the request's pool.
int cm_addlinfo_set_piarr_info(cmop deal, OCMO_ADDL_INFO *info, pool *pip);
// OCMOADDLINFO_SPLIT_PI on the request's pool: `no` 0 splits, 1 merges back.
int cm_addlinfo_split_pi(cmop deal, OCMO_ADDL_INFO *info, pool *pip, int32_t no);
// OCMOADDLINFO_PI_STDVAR_VECT: `no` 0 attaches a vector to a pool, 1 drops one (from every pool
// of the deal without a pool). Takes the pool rule itself, since dropping needs no pool.
int cm_addlinfo_pi_stdvar_vect(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t no);
