// The handler slot of every pool keyword code (see parser/collateral/pool_keyword_line.h). The
// keyword families not built yet keep an empty slot, which the dispatcher reports as not
// supported yet with the keyword's name.
#include "deal/items/pool_keyword_table.h"
#include "parser/collateral/pool_basic_terms.h"
#include "parser/collateral/accrual_keywords.h"
#include "parser/collateral/loan_feature_keywords.h"
#include "parser/collateral/swap_reference_keywords.h"
#include "parser/collateral/pool_keyword_line.h"

namespace {

// The slots by code, filled from the table of built handlers below.
struct slot_table {
  cm_pool_kw_handler slots[CMO_PK_NKEYWORDS] = {};
  constexpr slot_table() {
    struct entry {
      int32_t code;
      cm_pool_kw_handler handler;
    };
    const entry built[] = {
        {CMO_PK_ID, cm_kw_id},
        {CMO_PK_AGENCY, cm_kw_agency},
        {CMO_PK_TYPE, cm_kw_type},
        {CMO_PK_WAC, cm_kw_wac},
        {CMO_PK_COUPON, cm_kw_wac},
        {CMO_PK_ORIGBAL, cm_kw_origbal},
        {CMO_PK_FACTOR, cm_kw_factor},
        {CMO_PK_SERVFEE, cm_kw_servfee},
        {CMO_PK_REMTERM, cm_kw_remterm},
        {CMO_PK_MATURITY, cm_kw_remterm},
        {CMO_PK_WALA, cm_kw_wala},
        {CMO_PK_ISSUE, cm_kw_wala},
        {CMO_PK_AGE, cm_kw_wala},
        {CMO_PK_ORIGTERM, cm_kw_origterm},
        {CMO_PK_MIN_ORIGTERM, cm_kw_min_origterm},
        {CMO_PK_CFMAX, cm_kw_cfmax},
        // Accrual, payment-date and currency keywords.
        {CMO_PK_FIRST_ACCRUAL_DAYS, cm_kw_first_accrual_days},
        {CMO_PK_FIRSTN_ACCRUAL_DAYS, cm_kw_firstn_accrual_days},
        {CMO_PK_ACCRUAL_START_DATE, cm_kw_accrual_start_date},
        {CMO_PK_FIRST_ACCRUEDINT_DAYS_AT_PRICING, cm_kw_first_accruedint_days_at_pricing},
        {CMO_PK_NEXT_PAYDATE, cm_kw_next_paydate},
        {CMO_PK_FIRST_PAYDATE, cm_kw_next_paydate},
        {CMO_PK_ORIG_BALLOON, cm_kw_orig_balloon},
        {CMO_PK_BUSINESS_CENTER, cm_kw_business_center},
        {CMO_PK_CURRENCY, cm_kw_currency},
        {CMO_PK_ACCRETED_FACTOR, cm_kw_accreted_factor},
        // Loan feature and descriptive keywords.
        {CMO_PK_PHASEVAL, cm_kw_phaseval},
        {CMO_PK_STANDARD_HYPERAM, cm_kw_standard_hyperam},
        {CMO_PK_ADDRESS, cm_kw_address},
        {CMO_PK_CITY, cm_kw_city},
        {CMO_PK_XPREFUND, cm_kw_xprefund},
        {CMO_PK_LOAN_ATTR, cm_kw_loan_attr},
        // Reference keywords of derivative lines.
        {CMO_PK_REF_PNUM, cm_kw_swap_reference},
        {CMO_PK_REF_ASSET, cm_kw_swap_reference},
        {CMO_PK_REF_PCT, cm_kw_swap_reference},
    };
    for (const entry &e : built) slots[e.code] = e.handler;
  }
};
constexpr slot_table kSlots;

} // namespace

const cm_pool_kw_handler *const cmo_pool_keyword_slots = kSlots.slots;
