/* Small questions about an opened deal: a tranche's used CUSIP, an index's name, and whether
 * pools and collateral groups lie in groups or are independent of each other. Texts point into
 * the deal or its environment and stay valid while the deal is open. */
#ifndef OCMO_QUERIES_H
#define OCMO_QUERIES_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

struct pool;

/* The tranche's used CUSIP ("" when the deal file gives none). */
OCMO_API const char *ocmo_tr_used_cusip(OCMO *handle, int32_t trancheno);
/* The index's name, or its long name when `long_name` is set and it has one; -1 "STEPUP",
 * -999 "DUMMY". */
OCMO_API const char *ocmo_index_name(OCMO *handle, int32_t indexno, int32_t long_name);
/* The index's historical value for the first of the month of `date` (yyyymmdd) moved back by the
 * deal's IDX_DEAL_OFFSET months, from sub-series `subname` (NULL none; compared in upper case; an
 * unknown one reads the index's first sub-series unless `strict` is set). Instead of a value:
 * -1001.0 bad index number or empty index record; -1002.0 no usable history; -1003.0 a sub-name
 * of 30 characters or more, or under `strict` a NULL or unknown one; -1004.0 under `strict` a
 * sub-series without a history of its own; -1005.0 a month before the history; -1006.0 a month
 * after it. The error value is 0.0. */
OCMO_API double ocmo_get_idx_val(OCMO *handle, int32_t indexno, const char *subname,
                                 int32_t date, int32_t strict);
/* 1 when the pool belongs to the group at collateral period 0, else 0. */
OCMO_API int32_t ocmo_pool_is_in_group(OCMO *handle, struct pool *pip, int32_t groupno);
/* 1 when group a is group b or lies inside it (group 0 holds every group), else 0. */
OCMO_API int32_t ocmo_group_is_in_group(OCMO *handle, int32_t a, int32_t b);
/* 1 when the deal declares the two groups independent of each other, else 0. */
OCMO_API int32_t ocmo_independent_groups(OCMO *handle, int32_t a, int32_t b);
/* The one prepayment speed (speed_type 11 SMM to 17 PPC) that takes the listed pools, started
 * from original balance times starting factor n_months ago, to their current factors; 9999999.0
 * when none does or n_months is not above 0. Each pool's starting balance and projected factor
 * are left set. The error value is 0.0. */
OCMO_API double ocmo_prepay_speed(OCMO *handle, int32_t n_months, int32_t speed_type,
                                  struct pool *pools);
/* The pools of the handle's deal that draw cash from the pool (POOL_INFO) anywhere in its tree of
 * child deals, NULL-terminated: the re-securitised pools whose chain of child tranches leads to a
 * tranche that the pool's collateral group backs (all_pools 1: any chain that reaches the pool's
 * deal). A pool of the deal itself gives that pool alone; a pool without a handle an empty list.
 * The list belongs to the library and is overwritten by the next call on the thread; the caller
 * must not free it. The error value is NULL. */
OCMO_API struct pool **ocmo_parent_pips_supported_by_child_pip(OCMO *handle, struct pool *pip,
                                                               int32_t all_pools);

#ifdef __cplusplus
}
#endif

#endif
