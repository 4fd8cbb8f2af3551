// Cash-flow types of pool lines (one of the 50 types of ocmocftype_name_list), floater clamps
// (index-dependent floating blocks turned into fixed-rate blocks at their known
// coupon when the setting ocmomisc_clamp_floaters is on), and two small queries: a name copied
// without its quotes and whether a pay action is an accrual.
#pragma once

#include <cstdint>

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// The cash-flow type names; the index is the code (`pi_cftype`), NULL-terminated.
extern const char *const ocmocftype_name_list[];
enum : int32_t {
  CMO_CF_UNDEFINED = 0, CMO_CF_FIX_10YR = 1, CMO_CF_FIX_40YR = 7, CMO_CF_BLN_5YR = 8,
  CMO_CF_BLN_7YR = 9, CMO_CF_GPM = 30, CMO_CF_TPM = 31, CMO_CF_REMIC = 32, CMO_CF_TREAS_BOND = 33,
  CMO_CF_STEPUP = 34, CMO_CF_BLN_10YR = 39, CMO_CF_BLN_15YR = 40, CMO_CF_BLN_OTHER = 41,
  CMO_CF_CASH = 42, CMO_CF_ARM_UNDEFINED = 45, CMO_CF_SWAP = 46, CMO_CF_ARM_MTA_1YR = 47,
  CMO_CF_STUDENT_LOAN = 48, CMO_CF_WHOLE_BUSINESS = 49,
};

// What the classification reads of a pool line. The pool record carries these facts once the
// collateral parser fills them; until then the caller gathers them.
struct cmo_cftype_pool {
  const char *pnum = "";       // the pool number (messages, FHLMC pool-type prefix)
  int32_t agency = 0;          // 0 GNMA, 1 FNMA, 2 FHLMC, 7 GNM2
  const char *pool_type = "";  // two-character agency pool type
  bool child_deal = false;     // the line stands for a child deal
  bool bond = false;           // it has a bond record
  int8_t asset_kind = 0;       // 8 swap, 9 cash
  bool student_loan = false;   // the loan-feature record has student-loan data
  bool whole_business = false; // ... whole-business data
  int32_t balloon_months = 0;  // 0: no balloon
  int8_t amort_kind = 0;       // 1 GPM, 2 TPM, 4 with a no-amortisation period
  int32_t orig_term = 0;
  int32_t noamort_months = 0;
  bool has_arm = false;
  int32_t arm_index = 0;       // the ARM record's index number
  double cur_balance = 0.0;
  bool from_agency_data = false; // the deal is being built from agency pool data
};

// The pool's cash-flow type; an unknown type of a pool with a positive balance is the fatal
// "Pool# %s in deal %s has an unknown cashflow type (pi_cftype).", with the detail and the
// NO_CHECK hint when `detail` is set; a pool without a positive balance keeps `previous`.
// `no_check` skips the term check of fixed-rate pools.
int32_t cm_fill_cftype(cmop deal, const cmo_cftype_pool &pool, int no_check, int detail,
                       int32_t previous);

// Phase 1 (after the deal file) acts on a top deal only, phase 0 (end of the post-parse set-up)
// on child deals only; nothing when the setting is off.
void cm_clamp_floaters(cmop deal, int32_t phase);
// Copies the source without its leading and trailing blanks and double quotes; a source of
// nothing else leaves the target untouched. Source and target may overlap.
void strcpy_except_quotes(char *target, const char *source);
// 1 when the PAY record is an accrual (its pay type is ACCRUE, 1), else 0.
int cm_pra_accrues(const prp *action);

// The block's coupon as known at its reset for the pay date: the tranche-interest layer's,
// reached through the engine's service table; a program without that layer gets
// "CM_GET_BLOCK_KNOWN_COUPON: known block coupons are not supported yet".
double cm_get_block_known_coupon(cmop deal, blkp block, int32_t paydate);
