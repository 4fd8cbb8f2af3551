// The handler slot of every pool keyword code (see parser/collateral/pool_keyword_line.h). The
// keyword families not built yet keep an empty slot, which the dispatcher reports as not
// supported yet with the keyword's name.
#include "deal/items/pool_keyword_table.h"
#include "parser/collateral/identity_keywords.h"
#include "parser/collateral/arm_keywords.h"
#include "parser/collateral/loan_field_keywords.h"
#include "parser/collateral/pool_basic_terms.h"
#include "parser/collateral/shape_keywords.h"
#include "parser/collateral/accrual_keywords.h"
#include "parser/collateral/loan_feature_keywords.h"
#include "parser/collateral/swap_reference_keywords.h"
#include "parser/collateral/pool_keyword_line.h"
#include "parser/collateral/prefund_keywords.h"
#include "parser/collateral/servicing_features.h"
#include "parser/collateral/servicing_keywords.h"

namespace {

// The slots by code, filled from the table of built handlers below.
struct slot_table {
  // Indexed directly by keyword code. The empty initialiser sets each slot to NULL before the
  // constructor body runs, and a code without a row keeps that NULL, which is the sign for a
  // keyword that has no handler. The initialiser is also needed for kSlots to be a compile-time
  // constant, as an unset slot would have no defined value.
  cm_pool_kw_handler slots[CMO_PK_NKEYWORDS] = {};
  // Runs during compilation because kSlots is constexpr. The table is therefore complete before
  // any start-up code executes, no registration call is needed, and there is no dependence on the
  // order in which source files are initialised.
  constexpr slot_table() {
    // Pairs a code with its handler so that rows can be grouped by family and written in any
    // order. A bare list of handlers would have to follow the numbering of the codes, and a code
    // inserted in the middle would shift each handler after it to the wrong keyword.
    struct entry {
      // Must lie from 0 to CMO_PK_NKEYWORDS - 1. A code outside that range would write past the
      // array, which is not permitted in a constant expression, so the mistake stops the build and
      // does not corrupt memory at run time.
      int32_t code;
      // The handler is passed the code as its third argument, which lets one function serve
      // several keywords and still tell them apart: WALA, ISSUE and AGE all lead to cm_kw_wala.
      cm_pool_kw_handler handler;
    };
    // A new keyword needs a row here and its handler's header included above. Alternative
    // spellings need a row each, as with GROUP and CLASS or with FULL, MEGA and GIANT; without its
    // own row a spelling stays NULL even if its twin is handled. A row only says who handles a
    // keyword, not where it may appear: the permitted-keyword lists hold that, and a keyword can
    // have a slot here and still be absent from the list for a given kind of line.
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
        // Servicing, calendar and penalty keywords.
        {CMO_PK_YM_FLAG, cm_kw_prepay_penalty},
        {CMO_PK_PREPAY_FLAG, cm_kw_prepay_penalty},
        {CMO_PK_YM_FORMULA, cm_kw_prepay_penalty},
        {CMO_PK_PREPAY_LOCKOUT_WHEN, cm_kw_prepay_penalty},
        {CMO_PK_PREPAY_LIMIT, cm_kw_prepay_penalty},
        {CMO_PK_VAR_SCHEDCF, cm_kw_servicing},
        {CMO_PK_MASTER_SERV, cm_kw_servicing},
        {CMO_PK_TRUSTEE, cm_kw_servicing},
        {CMO_PK_ACCRUAL_LAG, cm_kw_servicing},
        {CMO_PK_LOANVAL, cm_kw_servicing},
        {CMO_PK_INIT_SURV_FACTOR, cm_kw_servicing},
        {CMO_PK_FREQ, cm_kw_freq},
        {CMO_PK_DAYCOUNT, cm_kw_daycount},
        {CMO_PK_PAY_DAY, cm_kw_pay_day},
        {CMO_PK_COMMERCIAL_OP, cm_kw_loandata_list},
        {CMO_PK_ASSET_INFO, cm_kw_loandata_list},
        // Prefund, draw and TBA keywords.
        {CMO_PK_DRAW_TERM, cm_kw_draw_term},
        {CMO_PK_MAX_DRAW, cm_kw_max_draw},
        {CMO_PK_CUR_DRAW, cm_kw_cur_draw},
        {CMO_PK_TBA, cm_kw_tba},
        // Servicing feature keywords.
        {CMO_PK_XLINK, cm_kw_xlink},
        {CMO_PK_INTRATESWAP, cm_kw_loan_formula},
        {CMO_PK_ADDL_BALRED, cm_kw_loan_formula},
        {CMO_PK_ADDL_PMT, cm_kw_loan_formula},
        {CMO_PK_DEFAULT_LOCKOUT_WHEN, cm_kw_lockout},
        {CMO_PK_DRAW_LOCKOUT_WHEN, cm_kw_lockout},
        {CMO_PK_NON_PERFORMING, cm_kw_non_performing},
        {CMO_PK_CASH_SUBACCOUNT_FRAC, cm_kw_cash_subaccount_frac},
        {CMO_PK_FOR_REF_ONLY, cm_kw_reference_kind},
        {CMO_PK_SHORT, cm_kw_reference_kind},
        {CMO_PK_REDEEM_WITH_ACCRUEDINT, cm_kw_serv_flag},
        {CMO_PK_EXTENDED_PENALTY_PERIOD, cm_kw_serv_flag},
        {CMO_PK_PENALTIES_ON_BALLOON_AMT, cm_kw_serv_flag},
        {CMO_PK_CLUSTER_INDEPENDENT, cm_kw_serv_flag},
        {CMO_PK_REF_ID, cm_kw_ref_id},
        {CMO_PK_SPECIAL_SERVICING_FEE_RATE, cm_kw_special_servfee_rate},
        {CMO_PK_N_UNITS, cm_kw_n_units},
        // identity and sharing
        {CMO_PK_FULL, cm_kw_mega},
        {CMO_PK_MEGA, cm_kw_mega},
        {CMO_PK_GIANT, cm_kw_mega},
        {CMO_PK_IO, cm_kw_io_po},
        {CMO_PK_PO, cm_kw_io_po},
        {CMO_PK_PCT, cm_kw_pct},
        {CMO_PK_FALSE, cm_kw_ignored},
        {CMO_PK_TRUE, cm_kw_ignored},
        {CMO_PK_XEND, cm_kw_ignored},
        {CMO_PK_CLASS, cm_kw_group},
        {CMO_PK_GROUP, cm_kw_group},
        {CMO_PK_NO_CHECK, cm_kw_no_check},
        {CMO_PK_CATEGORY, cm_kw_category},
        {CMO_PK_USERSTR, cm_kw_userstr},
        {CMO_PK_STATE, cm_kw_state},
        {CMO_PK_MSA, cm_kw_msa},
        {CMO_PK_LTV, cm_kw_ltv},
        {CMO_PK_CPR, cm_kw_prepay_history},
        {CMO_PK_PSA, cm_kw_prepay_history},
        {CMO_PK_MHP, cm_kw_prepay_history},
        {CMO_PK_REINV_DAYS, cm_kw_pool_amount},
        {CMO_PK_INIT_BV, cm_kw_pool_amount},
        {CMO_PK_BVCAP, cm_kw_pool_amount},
        {CMO_PK_PREPAY_GROUP, cm_kw_pool_amount},
        {CMO_PK_ACTFACTOR, cm_kw_actfactor},
        // balloon and payment shape
        {CMO_PK_BALLOON, cm_kw_balloon},
        {CMO_PK_GPM, cm_kw_gpm_tpm},
        {CMO_PK_TPM, cm_kw_gpm_tpm},
        {CMO_PK_CURPMT, cm_kw_curpmt},
        {CMO_PK_LOANSTAT, cm_kw_loanstat},
        {CMO_PK_AMORT, cm_kw_amort},
        {CMO_PK_STEPUP, cm_kw_stepup},
        // ARM step and term keywords
        {CMO_PK_ARM, cm_kw_arm},
        {CMO_PK_NEXTARM, cm_kw_arm_stage},
        {CMO_PK_NEXTSTAGE, cm_kw_arm_stage},
        {CMO_PK_CONV, cm_kw_arm_flag},
        {CMO_PK_TEASER, cm_kw_arm_flag},
        {CMO_PK_NEXTRATE, cm_kw_arm_rate},
        {CMO_PK_NEXT_NETRATE, cm_kw_arm_rate},
        {CMO_PK_ORIGRATE, cm_kw_arm_rate},
        {CMO_PK_ORIG_GROSSRATE, cm_kw_arm_rate},
        {CMO_PK_PMTCAP, cm_kw_arm_number},
        {CMO_PK_PMTFLOOR, cm_kw_arm_number},
        {CMO_PK_INIT_PERCAP, cm_kw_arm_number},
        {CMO_PK_MINPMT_PCT, cm_kw_arm_number},
        {CMO_PK_ROUNDRATE, cm_kw_arm_integer},
        {CMO_PK_RECAST, cm_kw_arm_integer},
        {CMO_PK_INIT_RECAST, cm_kw_arm_integer},
        {CMO_PK_INIT_RESETPER, cm_kw_arm_integer},
        {CMO_PK_INDEX_NAME, cm_kw_arm_term},
        {CMO_PK_GROSS_MARGIN, cm_kw_arm_term},
        {CMO_PK_NEXT_INTRESET, cm_kw_arm_term},
        {CMO_PK_INTRESET_FREQ, cm_kw_arm_term},
        {CMO_PK_NEXT_PMTRESET, cm_kw_arm_term},
        {CMO_PK_PMTRESET_FREQ, cm_kw_arm_term},
        {CMO_PK_LIFE_CAP, cm_kw_arm_term},
        {CMO_PK_LIFE_FLOOR, cm_kw_arm_term},
        {CMO_PK_INTRESET_CAP, cm_kw_arm_term},
        {CMO_PK_INTRESET_FLOOR, cm_kw_arm_term},
        {CMO_PK_FLRRESET, cm_kw_arm_term},
        {CMO_PK_MAX_NEGAM, cm_kw_arm_term},
        {CMO_PK_LOOKBACK, cm_kw_arm_term},
        {CMO_PK_SUBPOOL, cm_kw_subpool},
        {CMO_PK_INDEXVAL, cm_kw_indexval},
        {CMO_PK_ROUNDING, cm_kw_rounding},
        {CMO_PK_NEGAM_LIMIT_ACTION, cm_kw_negam_limit_action},
        {CMO_PK_NEXT_AMORT, cm_kw_next_amort},
        {CMO_PK_ARM_PREMOD_WAC, cm_kw_arm_premod},
        {CMO_PK_ARM_PREMOD_SERVFEE, cm_kw_arm_premod},
        // loan features: prefunding, arrearage, deferred interest, forbearance
        {CMO_PK_PREFUND, cm_kw_prefund},
        {CMO_PK_ARREARAGE, cm_kw_arrearage},
        {CMO_PK_DEFERINT, cm_kw_deferint},
        {CMO_PK_FORBEARANCE_AMOUNT, cm_kw_forbearance_amount},
        {CMO_PK_PIK, cm_kw_pik},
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
        {CMO_PK_STUDENT_LOAN, cm_kw_student_loan},
        {CMO_PK_REVERSE_MORTGAGE, cm_kw_reverse_mortgage},
        {CMO_PK_BENEFIT_PROGRAM, cm_kw_benefit_program},
        // Reference keywords of derivative lines.
        {CMO_PK_REF_PNUM, cm_kw_swap_reference},
        {CMO_PK_REF_ASSET, cm_kw_swap_reference},
        {CMO_PK_REF_PCT, cm_kw_swap_reference},
    };
    // Copies each row to the slot of its code. Nothing detects a code listed twice: the later row
    // silently replaces the earlier one, so a second WAC row further down would take that keyword
    // away from cm_kw_wac. Search the rows for the code before adding one. Apart from such
    // duplicates the order of rows does not matter.
    for (const entry &e : built) slots[e.code] = e.handler;
  }
};
// The single instance, private to this source file. It has static storage, so the pointer
// published below stays valid for the whole run, and as a constant it cannot have handlers swapped
// in while the program runs.
constexpr slot_table kSlots;

} // namespace

// Publishes the array as a plain pointer, which loses its length: a reader must keep the code from
// 0 to CMO_PK_NKEYWORDS - 1 itself and test the slot for NULL before calling it. The extern
// declaration in pool_keyword_line.h must stay visible here, because a const pointer at namespace
// scope otherwise has internal linkage and other source files could not link to it.
const cm_pool_kw_handler *const cmo_pool_keyword_slots = kSlots.slots;
