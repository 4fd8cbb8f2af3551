// The pools of a deal tree, counted and reported one by one.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

struct pool;

// A re-securitisation parsed top deal only: it names child deals whose collateral was not read.
bool cm_deal_collat_not_parsed(const cmo *deal);

// The caller's pool callback: (handle, deal name, pool, running pool index from 1, 0, 0).
using cmoi_pool_count_fcn = void (*)(OCMO *handle, const char *deal_name, pool *p, int32_t index,
                                     int32_t zero1, int32_t zero2);

// The number of pools of the deal tree: a pool that stands for a child deal counts as that
// deal's pools, each child deal once per call. With a callback every pool counted is reported to
// it with the name of its own deal and its running index over the tree, under the
// caller-callback bracket (an error it raises with ocmo_raise_errdie is raised afterwards); the
// pool-identifier table builder also gets the pools that stand for child deals, with the index
// unchanged. A re-securitisation parsed top deal only is refused: "OCMO_COUNT_NPOOLS: Not allowed
// for re-remic deal %.200s with ocmomisc_pars_topdeal_only=%d " (it adds 0 when the refusal comes
// back).
int32_t cmoi_count_npools(cmop deal, OCMO *handle, cmoi_pool_count_fcn fcn);
