// The handlers of the pool keywords that say what a pool is and how much of it the deal holds:
// FULL, MEGA and GIANT; IO, PO and PCT; the ignored FALSE, TRUE and XEND; CLASS and GROUP;
// NO_CHECK; CATEGORY; USERSTR, STATE and MSA; LTV; the prepayment histories CPR, PSA and MHP;
// REINV_DAYS, INIT_BV, BVCAP, PREPAY_GROUP; ACTFACTOR.
#pragma once

#include <cstdint>

#include "deal/items/pools.h" // CMO_POOL_CAT_TERMLOAN
#include "parser/collateral/pool_keyword_line.h"

// Asset categories by code (index = pi_category), NULL-terminated.
extern const char *const pool_category_namelist[];

extern const char CMO_MSG_NON_GROUND_AFTER_PARSE[]; // "Loan %.100s with non-GROUND group ..."
extern const char CMO_MSG_TERMLOAN_AFTER_REMTERM[]; // "For deal %.200s loan %s CATEGORY ..."
extern const char CMO_MSG_MSA_LABEL[];              // "Invalid loan MSA"
extern const char CMO_MSG_USERSTR_LABEL[];          // "Loan's USERSTR"

// The bit of the line's cash-flow-type flags that NO_CHECK raises.
constexpr int32_t CMO_CFTYPE_FLAG_NO_CHECK = 1;

void cm_kw_mega(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_io_po(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_pct(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_ignored(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_group(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_no_check(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_category(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_userstr(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_state(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_msa(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_ltv(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_prepay_history(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_pool_amount(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_actfactor(cmop deal, cm_pool_kw_line &l, int32_t code);
