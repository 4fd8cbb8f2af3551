// The deal-language text that a reset forecast feeds through the internal-string parser: the
// NEXTSTAGE line of a modified tranche's block, the DRSF_INFO wrappers of trigger targets and
// expense formulas, and the pay rules that bring the collateral balance to its reset value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/ocmo_forecast.h"

// The first day of the month after the reset month (yyyymm00): 20240300 gives 20240401,
// 20241200 gives 20250101.
int32_t cm_drsf_nextstage_date(int32_t reset_date);

// The block-stage line of a tranche modification: "NEXTSTAGE <date>" and the coupon clauses of
// the fields that are set; `floating` says which coupon applies, `index_name` names the index of
// ocmodrfm_tr_float_indexno (NULL when it is not set).
std::string cm_drsf_tranche_line(const ocmodrf_mod_tranche &t, int32_t reset_date, bool floating,
                                 const char *index_name);

// The wrapper texts parsed in place of a trigger target or an expense formula (slot 0 the
// expense formula, k the MISCVAL of index k); `wrapped` is the wrapped expression's text.
std::string cm_drsf_trigger_wrapper_text(int32_t trigno, const char *wrapped);
std::string cm_drsf_expense_wrapper_text(int32_t expno, int32_t slot, const char *wrapped);

// A group that reinvests: its number, its REINVEST_PCT and REINVEST_PRICE variable names ("1"
// when it has no price variable) and its reinvestment template.
struct cm_drsf_reinv_group {
  int32_t g = 0;
  std::string pct, price, templ;
};

// The pay rules of a collateral modification to balance B: a NEGATIVE RECOLLAT of what lies
// above B, then the CALCULATE lines of the amount needed to reach B, each group's share by its
// REINVEST_PCT / REINVEST_PRICE weight and the held part, and one BUY_COLLAT per group. Without
// reinvesting groups the whole amount needed is held.
std::string cm_drsf_collat_rules_text(double B, const std::vector<cm_drsf_reinv_group> &groups);
