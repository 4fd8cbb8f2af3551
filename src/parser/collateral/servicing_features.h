// The handlers of the servicing feature keywords of collateral lines: loan formulas (INTRATESWAP,
// DEFAULT_LOCKOUT_WHEN, DRAW_LOCKOUT_WHEN, ADDL_BALRED, ADDL_PMT), flags (REDEEM_WITH_ACCRUEDINT,
// EXTENDED_PENALTY_PERIOD, PENALTIES_ON_BALLOON_AMT, CLUSTER_INDEPENDENT), the reference and
// short positions (FOR_REF_ONLY, SHORT), the swap references (REF_PNUM, REF_ASSET, REF_PCT),
// XLINK, REF_ID, NON_PERFORMING, CASH_SUBACCOUNT_FRAC, SPECIAL_SERVICING_FEE_RATE and N_UNITS.
// Nearly all of them write the pool's servicing record.
#pragma once

#include <cstdint>

#include "parser/collateral/pool_keyword_line.h"

// Message text: "CM_REF_ID duplicated".
extern const char CMO_MSG_REF_ID_TWICE[];

// Word lists (NULL-terminated): the non-performing types after their two placeholder entries
// (DEFAULTED 2, DEFERRING 3) and the cash sub-accounts (INTEREST 0, PRINCIPAL 1).
extern const char *const asset_nonperforming_type_list[];
extern const char *const cash_subaccount_list[];

// Codes of the loan's non-performing type.
constexpr int32_t CMO_NONPERF_PLAIN = 1;
constexpr int32_t CMO_NONPERF_DEFAULTED = 2;
constexpr int32_t CMO_NONPERF_DEFERRING = 3;
// Reference kinds of a line.
constexpr int8_t CMO_REF_ONLY = 1;
constexpr int8_t CMO_REF_SHORT = 2;
// Bit values of the servicing record's flags set by these keywords alone.
constexpr uint32_t CMO_SERV_FORMULA_USES_INDEX = 0x8;

void cm_kw_reference_kind(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_loan_formula(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_lockout(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_serv_flag(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_xlink(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_ref_id(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_non_performing(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_cash_subaccount_frac(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_special_servfee_rate(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_n_units(cmop deal, cm_pool_kw_line &l, int32_t code);
