// The student-loan keys of the clustering of a deal's pools (collateral/clustering/cluster_pools.h),
// all exact integers, from the loan's student-loan record (0 without one): whether the loan has
// one; its status, FORCE_RESET_AT_REPAY, ISP, SAP, SAP_REBATE, guarantee mark, PAYM_RESET_WHEN
// and servicing-fee method; per status its index and SAP index codes and whether the loan is
// still to enter the status (positive months to it); its months to repayment and its repayment
// term, each reduced to its integer square root (a negative count, months since repayment
// began, to whole years instead), so that nearby terms share a key while short ones stay apart;
// FFELP; then the string ids of DESCR and SCHOOL_TYPE.
//
// These are the terms that the representative takes from its first member
// (collateral/clustering/student_loan_sums.h) or whose presence decides its status path.
#pragma once

#include <cstdint>

#include "collateral/clustering/cluster_strids.h"
#include "deal/items/student_loan.h"

// The integer keys, by number 0 .. CMO_CLUSTER_STL_NKEYS - 1.
constexpr int32_t CMO_CLUSTER_STL_NKEYS = 1 + 8 + 3 * CMO_STL_NSTATUS + 2 + 1;
int32_t cm_cluster_stl_key(const pool *pip, int32_t k);
// The texts keyed by string id: 0 DESCR, 1 SCHOOL_TYPE.
constexpr int32_t CMO_CLUSTER_STL_NTEXTS = 2;
int32_t cm_cluster_stl_text_key(cmop deal, cluster_strid &ids, const pool *pip, int32_t which);
// A month count's key: its integer square root, or for a negative count its whole years.
int32_t cm_cluster_stl_months_key(int32_t months);
