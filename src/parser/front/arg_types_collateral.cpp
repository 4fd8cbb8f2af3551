// Argument types of collateral attributes, valuation and utility functions: the attributes of
// LOAN, POOL and ASSET with the need flags they set and the loan-data items they request,
// collateral vectors and averages, LAGMON arguments, loan-level model items, ratings, present
// values with the class settings they register, day counts and business days, evaluation modes
// and error-check levels. Each type is one case of the dispatch table at the end.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "deal/items/student_loan.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/coll_item_lists.h"
#include "deal/items/group_setup.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/lookups.h"
#include "deal/items/rating_agencies.h"
#include "deal/runstate/treasury_rates.h"
#include "expr/parseval.h"
#include "parser/front/arg_types.h"
#include "parser/front/expr_eval.h"
#include "parser/front/function_args.h"
#include "parser/front/name_classes.h"
#include "parser/reference/holiday_calendars.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/sections/group_refs.h"
#include "symbols/collateral/coll_usage.h"
#include "util/text.h"

namespace {

// ---- Messages ----
constexpr const char *kShiftNotAllowedMsg =
    "ASSET(\"%s\") not allowed to be used in deal with POOL_TO_COLL_SHIFT";
constexpr const char *kContribNotSupportedMsg = "ASSET( CONTRIBUTED_AMT, \"%s\" ) not supported";
constexpr const char *kCusipMsg = " ASSET(\"ASSET_INFO\", \"CUSIP\") is not supported";
constexpr const char *kXrsOrdinalMsg =
    "XRS ordinal %d out of range: allowable range is 1 to OCMO_MAX_GROUP_XRS=%d";
constexpr const char *kSecondParamMsg = "For ASSET(\"%s\") second parameter is not allowed";
constexpr const char *kXrsbalMsg =
    "AVG_COLL(\"XRSBAL\",...) is deprecated.  Use AVG_COLL(\"BAL\",...) on the related XRS "
    "subset group";
constexpr const char *kDelinqMonMsg = "#month delinq can only be from 0,1,2,3,6";
constexpr const char *kDelayMsg = "#month delay can only be from -1 to 11";
constexpr const char *kAvgMonMsg = "#month avg can only be from 1 to 12";
constexpr const char *kAvgPlusDelayMsg = "#month avg plus #month delay must be no more than 12";
constexpr const char *kBadGroupShortMsg = "Bad GROUP name";
constexpr const char *kLagmonNumberMsg =
    "The ### portion of the LAGMON_### string (\"%s\") contains an invalid number or string.  "
    "Valid range is -1 thru 12 (inclusive).";
constexpr const char *kLagmonTimeseriesMsg =
    "\"LAGMON_%s\" is only allowed in TIMESERIES_EVAL function";
constexpr const char *kLagmonInCollMsg = "LAGMON cannot be used within COLL(\"%s\",...)";
constexpr const char *kAddlBvinfoMsg = "unknown ADDL_BVINFO name";
constexpr const char *kNotValidKeywordMsg = "Not a valid keyword ";
constexpr const char *kPvSpreadMsg = "PV_CLASS disc_spread should be numerical";
constexpr const char *kClassForecastPvMsg = "Function CLASS_FORECAST() type\"PV\" not implemented ";
constexpr const char *kPvPrepayTypeMsg =
    "For deal %.200s PV_CLASS allows only NA or PREPAY SCRIPT name as prepay type ";
constexpr const char *kPvBuildTrancheMsg =
    "For deal %.200s PV_CLASS function requires BUILD_TRANCHE mode for class \"%s\" ";
constexpr const char *kForecastBuildTrancheMsg =
    "For deal %.200s CLASS_FORECAST function requires BUILD_TRANCHE mode for class \"%s\" ";
constexpr const char *kBdCenterLabel = "Businessday center name";
constexpr const char *kBdDaysMsg = "Business day count %d out of range (-999 to 999)";
// Three digits is the most that fits below the factor 1000 with which bd_convention joins the
// count to the convention's code.
constexpr int32_t kMaxBdDays = 999;

// Upper bound of the ordinal that the XRS_FRAC attribute takes; the lower bound is 1.
constexpr int32_t kMaxGroupXrs = 10;
// Required levels of the loan-data requests made here.
constexpr int8_t kLoandataLevelAttribute = 3;
constexpr int8_t kLoandataLevelCdoTable = 2;
// Rating agencies are rewritten as this plus the agency's index.
constexpr int32_t kRatingAgencyBase = 10000;
// The leg ALL of PV_HEDGE.
constexpr int32_t kAllLegs = 1001;
// A prepayment unit from this value on names a prepayment script.
constexpr int32_t kPrepayScriptBase = 10000;

// ---- Keyword lists (index = code) ----
constexpr const char *cmo_pool_symnames[] = {
    "simple_start", "ORIGBAL", "PREP_AMT", "PRINC_PREPAY", "CURBAL", "PREVBAL", "PREV_BV",
    "SCHAM_CURBAL", "SCHAM_PREVBAL", "SCHAM_PREP_AMT", "OPTINT", "PRINC_BV", "PRINC_SCHED",
    "SCHEDP", "SCHAM_SCHEDP", "BV", "INT", "PRINC", "LIQUIDATE", "RECOVER", "NET_LOSS",
    "SCHAM_CURPMT", "CURPMT", "DRAW", "DRAWAVAIL", "DEFBAL", "CF", "GROSS_CF", "BLNEXTFEE",
    "PIKBAL", "PIKPMT", "PIKAMT", "PREV_PIKBAL", "NEW_DEF_AMT", "PMT_DELINQ_PRINC",
    "UNREALIZED_WRITEDOWN_ACCUM", "FORB_AMT", "FORB_RECOV", "FORB_ACCUM", "PREV_FORB_ACCUM",
    "UNADVANCED_INTLOSS", "ADVANCED_PRINC", "BANKRUPT_NET_LOSS", "ADDL_BALRED", "ADDL_PMT",
    "INTSHORT_ACCUM", "INTSHORT_CURRENT", "INTSHORT_PAYBACK", "PMT_DELINQ_BAL",
    "PMT_DELINQ_INT_REC", "PMT_DELINQ_PRINC_REC", "PMT_DELINQ_INT", "PRINCSHORT_PAYBACK_AS_INT",
    "PENDING_RECOVER_FROM_DEFBAL", "DEFERINT", "ACCUM_DEFERINT", "N_UNITS", "PREV_N_UNITS",
    "simple_end", "AGE", "NETRATE", "GROSSRATE", "SERVRATE", "ORIGTERM", "PO_PCT", "IO_PCT",
    "BALLOON", "GROUPNO", "STATE", "ORIGLTV", "NETMARGIN", "GROSSMARGIN", "PSA", "RESET_CAP",
    "RESET_FLOOR", "LIFE_CAP", "LIFE_FLOOR", "INDEXVAL", "PREV_INDEXVAL", "SURV_FACTOR",
    "PREV_SURV_FACTOR", "INT_RESET1", "TEASER", "ORIG_GROSSRATE", "XRS_FRAC", "XRS_PO_FRAC",
    "AMB_FRAC", "XRS_IO_FRAC", "BV_FACTOR", "PREV_BV_FACTOR", "TREAS_MATUR", "TREAS_WAL_INT",
    "TREAS_WAL", "TREAS_WAL_OPEN", "PREPAYPENALTY_STATUS", "PREPAYPENALTY_YM_DISCRATE",
    "PREPAYPENALTY_POINTS", "PREPAYPENALTY_YM", "PREPAYPENALTY", "YM", "TOPDEAL_GROUPNO",
    "IN_TOPDEAL_GROUPNO_LIST", "NOI", "DSCR", "REMTERM", "NSINTS", "DAYCOUNT", "CURLTV", "ID", "I",
    "TOPDEAL_I", "PHASE", "MSA", "MATURTERM", "NEXT_INT_RESET", "SERVAMT", "DEALNAME", "INDEXNAME",
    "POOLTYPE", "FREQ", "CALL_PROT_LOCKOUT", "CALL_PROT_YM", "CALL_PROT_POINTS", "CALL_PROT_ALL",
    "AGENCY", "IS_FREDDIE_GOLD", "COUPON_TYPE", "DEAL_CATEGORY", "DEAL_SUBCAT", "DRAWTERM",
    "ACCRUAL_DAYS", "DEFBAL_NOPIK", "PAYDATE", "COMMERCIAL_OP", "ASSET_INFO", "RATING_CODE",
    "PERFBAL", "PERFBAL_NOPIK", "ACCRETED_FACTOR", "IS_REINV", "NON_PERFORMING", "GROSSINT",
    "SCHAM_GROSSINT", "UNSCHAM_GROSSINT", "PREV_DEFBAL", "PREV_PERFBAL", "CPR", "SMM",
    "INIT_RESETPER", "PREFUND_REMTERM", "IS_REREMIC", "MDR", "SDR", "CDR", "SEVERITY",
    "INDEX_MULT", "WAL", "WAL_OPEN", "SHORT", "FOR_REF_ONLY", "AMORT_NONE", "NEXTARM_MO",
    "TREAS_END_LOCKOUT", "TREAS_END_YM", "TREAS_END_POINTS", "TREAS_OPEN", "ACCRUED_UNPAID_INT",
    "REDEEM_WITH_ACCRUEDINT", "NO_WRITEDOWN", "IMPLIED_WRITEDOWN", "INT_RESETPER",
    "PMT_RESETPER", "INIT_RESET_CAP", "CDU_LOANSTAT", "RULE78_YM_FRAC", "RULE78_YM_PREVFRAC",
    "ARM_PREMOD_GROSSRATE", "ARM_PREMOD_NETRATE", "INCOME", "EXPENSE", "INDEXSUBNAME",
    "AMORT_LEVEL_PRINC", "FORB_RESOLVED", "FORB_RECOV_FROM_CURPER", nullptr};
// Attributes accepted together with POOL_TO_COLL_SHIFT. The list is searched by name and its
// positions are not used as codes, so its order is free, unlike that of cmo_pool_symnames.
const char *const cmo_poolsym_expr_shift_ok_list[] = {
    "CURBAL", "PREVBAL", "DEFBAL", "PERFBAL", "DEFBAL_NOPIK", "PERFBAL_NOPIK", "ASSET_INFO",
    "ACCRETED_FACTOR", "AGE", "CF", "COMMERCIAL_OP", "FREQ", "GROSSMARGIN", "GROSSRATE", "INT",
    "INTSHORT_ACCUM", "INTSHORT_CURRENT", "INTSHORT_PAYBACK", "IS_REINV", "MATURTERM", "OPTINT",
    "ORIGBAL", "PAYDATE", "PIKBAL", "PIKPMT", "PIKAMT", "PREV_DEFBAL", "PREV_SURV_FACTOR",
    "RATING_CODE", "REMTERM", "SCHAM_PREVBAL", "ID", "NEW_DEF_AMT", "ACCRUAL_DAYS", "YM",
    "PREPAYPENALTY", "PREPAYPENALTY_POINTS", "PREPAYPENALTY_YM", "GROSS_CF", "RECOVER",
    "LIQUIDATE", "ADDL_AMT", "SURV_FACTOR", "SEVERITY", "PRINC", "IS_REREMIC", "NON_PERFORMING",
    "AGENCY", "PO_PCT", "IO_PCT", "FOR_REF_ONLY", "SHORT", "ORIGTERM", "INDEXNAME", "DEALNAME",
    "MSA", "POOLTYPE", "REDEEM_WITH_ACCRUEDINT", "NO_WRITEDOWN", "IMPLIED_WRITEDOWN",
    "UNREALIZED_WRITEDOWN_ACCUM", "DRAWAVAIL", "XRS_FRAC", "NETMARGIN", "LIFE_FLOOR",
    "PENDING_RECOVER_FROM_DEFBAL", nullptr};
// Attributes accepted after CONTRIBUTED_AMT. As with the shift list, only membership counts; an
// attribute outside it is still parsed and merely reported at the EXTENDED level.
const char *const cmo_poolsym_expr_foragg_ok_list[] = {
    "ORIGBAL", "CURBAL", "PREVBAL", "DEFBAL", "PERFBAL", "DEFBAL_NOPIK", "PERFBAL_NOPIK",
    "PREV_DEFBAL", "PREV_PERFBAL", "PIKBAL", "BV", "PREV_BV", "NEW_DEF_AMT", "SCHAM_PREVBAL",
    "SCHAM_CURBAL", "INT", "PRINC", "CF", "GROSS_CF", "RECOVER", "LIQUIDATE", "GROSSINT",
    "SCHAM_GROSSINT", "UNSCHAM_GROSSINT", "OPTINT", "PIKPMT", "PIKAMT", "SERVAMT",
    "PREPAYPENALTY_POINTS", "PREPAYPENALTY_YM", "PREPAYPENALTY", "YM", "PRINC_BV", "PRINC_SCHED",
    "SCHEDP", "SCHAM_SCHEDP", "PREP_AMT", "PRINC_PREPAY", "SCHAM_PREP_AMT", "INTSHORT_ACCUM",
    "INTSHORT_CURRENT", "INTSHORT_PAYBACK", "PREV_PIKBAL", "UNREALIZED_WRITEDOWN_ACCUM",
    "PENDING_RECOVER_FROM_DEFBAL", nullptr};
// The position is the code written into the expression text and handed to
// cm_setup_parsing_flags_coll. Inserting a name in the middle would renumber every item after it;
// cm_coll_symname turns a code back into its name.
constexpr const char *cmo_coll_symnames[] = {
    "SERVFEE", "PREV_BV", "BV", "PRINC", "INT", "CF", "CURBAL", "P_SCHED", "P_PREPAY", "PREV_BAL",
    "WAL_PRINC", "P_PART_TO_DD", "P_PART_FROM_DD", "PREPAYPENALTY_POINTS", "PREPAYPENALTY_YM",
    "PREPAYPENALTY", "YM", "INTSHORT_FULLPREPAY", "INTSHORT_PARTPREPAY", "CURBAL_PCT",
    "CURBAL_FRAC", "DELINQ_LIQUIDATE", "DELINQ_NET_LOSS", "DELINQ_RECOVER",
    "ADDL_DELINQ_NET_LOSS", "GROSS_CF", "PERFBAL", "DEFBAL", "PERFBAL_NOPIK", "DEFBAL_NOPIK",
    "FACTOR_PAYDATE", "PAYDATE", "INTSHORT_SSRA", "INTSHORT_LOSS", "PREPAYPENALTY_STATUS",
    "NS_INTSHORT_FULL", "NS_INTSHORT_PART", "NS_INTSHORT_SSRA", "NS_INTSHORT", "NEW_DEF_AMT",
    "NEGAM", "LIQUIDATE_ACCUM", "DEFAULT_ACCUM", "INT_REDUCTION", "CASH_REDUCTION", "PURE_IO",
    "PIKBAL", "PIKAMT", "PIKPMT", "PREV_PIKBAL", "PMT_DELINQ_BAL", "PMT_DELINQ_INT_REC",
    "PMT_DELINQ_PRINC_REC", "PMT_DELINQ_INT", "PMT_DELINQ_PRINC", "UNREALIZED_WRITEDOWN_ACCUM",
    "IMPLIED_WRITEDOWN", "SALE_GAINS", "XRS_IO_RATE", "END_XRS_IO_RATE", "FORB_AMT",
    "FORB_RECOV", "FORB_ACCUM", "UNADVANCED_INTLOSS", "ADVANCED_PRINC", "PREV_PERFBAL",
    "COUPONCAPSHORT", "REPAY_COUPONCAPSHORT", "RPL_TREATED_AS_OTHERS", "PRINC_DUE_CURPAID",
    "PRINC_DUE_UNPAID", "ASSET_REINV", "PREV_DEFBAL", "FORB_NEW_DEF_AMT", "DEFERINT",
    "ACCUM_DEFERINT", "N_UNITS", nullptr};
const char *const kContributedAmt[] = {"CONTRIBUTED_AMT", nullptr};
const char *const kIsPopulated[] = {"IS_POPULATED", nullptr};
const char *const cmo_call_prot_result_list[] = {"START_MO", "N_MONTHS", "END_MO", nullptr};
const char *const cmo_treas_round_list[] = {"NEAREST", "CEILING", "INTERPOLATE", "FLOOR",
                                            "INTERPOLATE_UNROUNDED", nullptr};
const char *const kNa[] = {"NA", nullptr};
// Position 0 is the code that t_prepay_unit also writes for NA, so the real units start at 1: SMM
// is 1 and CPR is 2. register_pv_class relies on 0 meaning that no unit was chosen.
const char *const prep_unit_list[] = {"?NO_PREPAY?", "SMM", "CPR", "PSA", "ABS", "MHP",
                                      "HEP", "PPC", "CPY", "CPP", "?VBASE_PREPAY?", nullptr};
const char *const cmo_avg_coll_type_names[] = {"PMT", "BAL", "RATE", "ACTBAL", "PREVRATE", "XRSBAL",
                                               nullptr};
// Runs parallel to cmo_avg_coll_type_names. These are the numbers written into the text, one above
// the list position: PMT is written as 1 and XRSBAL as 6.
const int32_t cmo_avg_coll_type_codes[] = {1, 2, 3, 4, 5, 6};
const char *const cmo_avg_delinq_mon_names[] = {"FC", "REO", "BANKRUPT", "LOSS", nullptr};
// Negative, so that a keyword cannot be confused with a month count in the same argument, which is
// 0 or more: "REO" is written as -2.
const int32_t cmo_avg_delinq_mon_codes[] = {-1, -2, -3, -4};
// For 0 to 12 the position equals the number, which t_lagmon uses without converting it. The entry
// "-1" must stay last, because position 13 is recognised as the one above 12.
const char *const cmo_lagmon_num_list[] = {"0", "1", "2", "3", "4",  "5",  "6",  "7",
                                           "8", "9", "10", "11", "12", "-1", nullptr};
const char *const cmo_loan_arr_symnames[] = {"CURBAL", "PREVBAL",   "SCHED_PMT", "PREP_PMT",
                                             "LIQUIDATE", "RECOVER", "TOT_PMT", nullptr};
const char *const cmo_loan_stl_symnames[] = {
    "STATUS", "NMON_TO_REPAY", "NMON_TO_RESET", "RESET_PERIOD", "INDEXTYPE", "MARGIN", "RATECAP",
    "ISP_PMT", "SAP_INDEXTYPE", "SAP_MARGIN", "SAP_PAY_PERIOD", "SAP_TO_NEXT_PAY", "SAP_PMT",
    "SAP_ACCRUED", "GUAR_PCT", "ACCRUEDINT", "NMON_SINCE_REPAY", "PREV_ACCRUEDINT",
    "NEW_ACCRUEDINT", "CURBAL_PLUS_ACCRUED", "PREVBAL_PLUS_ACCRUED", "ISP_ACCRUED", "ISP_NEW",
    "SAP_NEW", "GUAR_INTPCT", "GUAR_PRNPCT", "DESCR", "SCHOOL_TYPE", "CONS_FEE_RATE",
    "CONS_FEE_AMT", "IN_STATUS", "REPAYMENT_FEE", "BBRR_SHORTFALL", "N_UNITS", nullptr};
// Position 0 is refused by t_loanym together with a failed match, so the first usable name has
// code 1.
const char *const cmo_loanym_list[] = {"????", "MOS_GROSS_INT", "UNKNOWN", nullptr};
const char *const kInit[] = {"INIT", nullptr};
const char *const cmo_loan_rml_symnames[] = {
    "MIP_RATE", "MIP_AMT", "SCHED_PMT", "SCHED_PMT_TERM", "MAX_CLAIM_AMT", "SERV_AMT", "FHA_PUT",
    "PRINCIPAL_LIMIT", "AVAILABLE_LOC", "DRAW_AMT", "INIT_PER_LEN", nullptr};
const char *const cmo_rml_vect_names[] = {"MIP_AMT",  "SERV_AMT", "SCHED_PMT",
                                          "DRAW_AMT", "MAX_CLAIM_AMT", "PRINCIPAL_LIMIT",
                                          "AVAILABLE_LOC", "FHA_PUT", nullptr};
const char *const cmo_stl_vect_names[] = {"ACCUM_DEFERINT", "CAPITALIZEDINT", "CONSFEE",
                                          "ISPPMT",         "SAPPMT",         "REPAYMENT_FEE",
                                          "BBRR_SHORTFALL", "N_UNITS",        "DEFERINT",
                                          nullptr};
const char *const cmo_loan_coll_um_symnames[] = {"GROSSRATE", "NETRATE", "OPTINT", "XRS_IO_RATE",
                                                 "END_XRS_IO_RATE", nullptr};
const char *const cmo_asset_lease_symnames[] = {"IN_LEASE", "REMTERM", "REMOFFTERM", "ORIGTERM",
                                                "OFFTERM",  "CURPMT",  nullptr};
const char *const cmo_forb_method_names[] = {"TOTAL", "AS_LOSS", "AS_NONPBAL", nullptr};
const char *const cmo_forb_recov_type_names[] = {"MATURED", "PREPAID", "LIQUIDATED", "PAIDOFF",
                                                 nullptr};
// Runs parallel to cmo_forb_recov_type_names; the written values are not the positions: PAIDOFF is
// at position 3 but is written as 4.
const int32_t cmo_forb_recov_types[] = {0, 1, 2, 4};
const char *const cmo_addl_bvinfo_types[] = {"BV", "PREV_BV", "BV_FACTOR", "PREV_BV_FACTOR",
                                             nullptr};
const char *const cmo_drsf_info_list[] = {"TRIGGER_TARGETVAL", "EXPENSE_EXPRVAL", nullptr};
const char *const cmo_loan_attr_list[] = {"PROPERTY_TYPE", "OCCUPANCY", "TYPE",
                                          "PURPOSE",       "DOC",       "LIEN", nullptr};
const char *const define_systemvar_features_list[] = {
    "",               "MEGAFULLOK",      "MEGAWWW",        "TERMLOAN",         "PROPERTY_CURBAL",
    "CLASSIC_SUBACCOUNT", "AVG_COLL_ACTBAL", "SSRA_INTSHORT", "COLLAT_ORIGBAL", "PRINC_ALLOC_NEG_OK",
    "LOAN_INTSCHED",  "COVERS_PCOLLECTION", "",            "CDU_DEAL_COMMENT", "PV_HEDGE",
    "COLL_XRS_IO_RATE", nullptr};
const char *const cmo_pv_cf_sub_list[] = {"NA", "AMORT", nullptr};
const char *const cmo_pv_treas_list[] = {"NA",        "TREAS_MATUR",   "TREAS_WAL_INT_WOULDBE_CF",
                                         "TREAS_WAL_WOULDBE_CF", "TREAS_WAL_INT", "TREAS_WAL",
                                         nullptr};
const char *const cmo_pv_round_list[] = {"NA", "NEAREST", "CEILING", "INTERPOLATE",
                                         "INTERPOLATE_UNROUNDED", nullptr};
const char *const cmo_pv_cal_basis_list[] = {"CAL_30360", nullptr};
// One list serves DAYCOUNT, DC_DAYS_DIFF, PV_HEDGE and the present-value basis, so a changed order
// alters the codes of all of them. 30360 is 0, which is why the callers that accept DEFAULT write
// -1 for it.
const char *const blk_daycount_list[] = {"30360",       "ACTUAL360",   "ACTUAL365", "ACTUALACTUAL",
                                         "30365",       "ACTUALCY360", "ACTUALCY365", "VECTOR",
                                         nullptr};
// The positions are tested as numbers elsewhere: 0 (NONE) in daycount_bd_date, and 6 to 9 and 12
// in takes_days. A new convention in the middle would silently move those rules to other names.
const char *const blk_businessday_list[] = {
    "NONE",   "FOLLOWING", "PRECEDING",       "MFOLLOWING", "MFEOM",         "PREV_EOM",
    "ABSOLUTE", "OFFSET",  "CD_OFFSET",       "CD_OFFSET_30360", "EOM_NONE", "EOM_FOLLOWING",
    "FOLLOWING_OFFSET", "COMBINATION", nullptr};
const char *const cmo_class_forecast_list[] = {"PV", "WAL", "TREAS_WAL", nullptr};
const char *const cmo_bop_eop_list[] = {"BOP", "EOP", nullptr};
const char *const cmo_daycount_fcn_names[] = {"METHOD", "DENOM", "NAME", "BD_DATE", nullptr};
const char *const cm_defined_type_list[] = {"none", "MACRO", nullptr};

// Attribute codes of cmo_pool_symnames read by the rules below.
enum : int32_t {
  A_CURBAL = 4, A_PREVBAL = 5, A_DEFBAL = 25, A_PIKBAL = 29, A_FORB_AMT = 36, A_FORB_RECOV = 37,
  A_FORB_ACCUM = 38, A_PREV_FORB_ACCUM = 39, A_UNADVANCED_INTLOSS = 40, A_ADVANCED_PRINC = 41,
  A_N_UNITS = 56, A_ORIGTERM = 63, A_BALLOON = 66, A_STATE = 68, A_NETMARGIN = 70,
  A_XRS_FRAC = 84, A_NOI = 102, A_DSCR = 103, A_REMTERM = 104, A_ID = 108, A_MATURTERM = 113,
  A_INDEXNAME = 117, A_FREQ = 119, A_DEFBAL_NOPIK = 131, A_PAYDATE = 132, A_COMMERCIAL_OP = 133,
  A_ASSET_INFO = 134, A_RATING_CODE = 135, A_PERFBAL = 136, A_PERFBAL_NOPIK = 137,
  A_PREV_DEFBAL = 144, A_PREV_PERFBAL = 145, A_NEXTARM_MO = 161, A_NO_WRITEDOWN = 168,
  A_CDU_LOANSTAT = 173, A_INCOME = 178, A_EXPENSE = 179, A_FORB_RESOLVED = 182,
  A_FORB_RECOV_FROM_CURPER = 183,
};

// A constexpr comparison, because the static_asserts below need one the compiler can evaluate.
constexpr bool same_text(const char *a, const char *b) {
  while (*a && *a == *b) ++a, ++b;
  // The loop stops at the first difference or at the end of a, so the texts are equal only if both
  // characters are then the terminator. "CURBAL" against "CURB" stops at 'A' against the end and
  // gives false.
  return *a == *b;
}
// The codes above are positions in cmo_pool_symnames; the compiler checks them.
static_assert(same_text(cmo_pool_symnames[A_CURBAL], "CURBAL"));
static_assert(same_text(cmo_pool_symnames[A_PREVBAL], "PREVBAL"));
static_assert(same_text(cmo_pool_symnames[A_DEFBAL], "DEFBAL"));
static_assert(same_text(cmo_pool_symnames[A_PIKBAL], "PIKBAL"));
static_assert(same_text(cmo_pool_symnames[A_FORB_AMT], "FORB_AMT"));
static_assert(same_text(cmo_pool_symnames[A_FORB_RECOV], "FORB_RECOV"));
static_assert(same_text(cmo_pool_symnames[A_FORB_ACCUM], "FORB_ACCUM"));
static_assert(same_text(cmo_pool_symnames[A_PREV_FORB_ACCUM], "PREV_FORB_ACCUM"));
static_assert(same_text(cmo_pool_symnames[A_UNADVANCED_INTLOSS], "UNADVANCED_INTLOSS"));
static_assert(same_text(cmo_pool_symnames[A_ADVANCED_PRINC], "ADVANCED_PRINC"));
static_assert(same_text(cmo_pool_symnames[A_N_UNITS], "N_UNITS"));
static_assert(same_text(cmo_pool_symnames[A_ORIGTERM], "ORIGTERM"));
static_assert(same_text(cmo_pool_symnames[A_BALLOON], "BALLOON"));
static_assert(same_text(cmo_pool_symnames[A_STATE], "STATE"));
static_assert(same_text(cmo_pool_symnames[A_NETMARGIN], "NETMARGIN"));
static_assert(same_text(cmo_pool_symnames[A_XRS_FRAC], "XRS_FRAC"));
static_assert(same_text(cmo_pool_symnames[A_NOI], "NOI"));
static_assert(same_text(cmo_pool_symnames[A_DSCR], "DSCR"));
static_assert(same_text(cmo_pool_symnames[A_REMTERM], "REMTERM"));
static_assert(same_text(cmo_pool_symnames[A_ID], "ID"));
static_assert(same_text(cmo_pool_symnames[A_MATURTERM], "MATURTERM"));
static_assert(same_text(cmo_pool_symnames[A_INDEXNAME], "INDEXNAME"));
static_assert(same_text(cmo_pool_symnames[A_FREQ], "FREQ"));
static_assert(same_text(cmo_pool_symnames[A_DEFBAL_NOPIK], "DEFBAL_NOPIK"));
static_assert(same_text(cmo_pool_symnames[A_PAYDATE], "PAYDATE"));
static_assert(same_text(cmo_pool_symnames[A_COMMERCIAL_OP], "COMMERCIAL_OP"));
static_assert(same_text(cmo_pool_symnames[A_ASSET_INFO], "ASSET_INFO"));
static_assert(same_text(cmo_pool_symnames[A_RATING_CODE], "RATING_CODE"));
static_assert(same_text(cmo_pool_symnames[A_PERFBAL], "PERFBAL"));
static_assert(same_text(cmo_pool_symnames[A_PERFBAL_NOPIK], "PERFBAL_NOPIK"));
static_assert(same_text(cmo_pool_symnames[A_PREV_DEFBAL], "PREV_DEFBAL"));
static_assert(same_text(cmo_pool_symnames[A_PREV_PERFBAL], "PREV_PERFBAL"));
static_assert(same_text(cmo_pool_symnames[A_NEXTARM_MO], "NEXTARM_MO"));
static_assert(same_text(cmo_pool_symnames[A_NO_WRITEDOWN], "NO_WRITEDOWN"));
static_assert(same_text(cmo_pool_symnames[A_CDU_LOANSTAT], "CDU_LOANSTAT"));
static_assert(same_text(cmo_pool_symnames[A_INCOME], "INCOME"));
static_assert(same_text(cmo_pool_symnames[A_EXPENSE], "EXPENSE"));
static_assert(same_text(cmo_pool_symnames[A_FORB_RESOLVED], "FORB_RESOLVED"));
static_assert(same_text(cmo_pool_symnames[A_FORB_RECOV_FROM_CURPER], "FORB_RECOV_FROM_CURPER"));

// Compares only as many characters as the prefix has, so one call covers a family of attributes,
// such as all names that begin with TREAS_.
bool starts_with(const char *s, const char *prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Next part of a multi-argument type: requires "," and reads the type.
int32_t next(cmop deal, int32_t type, int must) {
  pars_exact_char(deal, ',');
  return cm_pars_args(deal, type, must);
}

// The keyword as a whole word at the cursor (see pars_maybe_token).
bool maybe_keyword(cmop deal, const char *keyword) { return pars_maybe_token(deal, keyword); }

// Goes up a single step: the matriarch when the deal has one, otherwise the deal itself. Some
// usage marks are kept there so that a child deal's expression is noticed at the parent.
cmop top_deal(cmop deal) { return deal->matriarch ? deal->matriarch : deal; }

// A group at the cursor by number or quoted name, replaced by its number; negative: none.
int32_t group_arg(cmop deal) {
  pars_skip_blanks(deal);
  // Taken after the blanks, so that exactly the group's text is replaced. On a negative result
  // nothing is rewritten and the caller decides about the message.
  char *const at = deal->rec_cursor;
  const int32_t g = cm_pars_group_if_any(deal);
  if (g >= 0) cm_replace_arg(deal, at, &deal->rec_cursor, g);
  return g;
}

// ---- Expression arguments (31) ----

int32_t t_expr(cmop deal, int32_t type, int, char *start) {
  cm_arg_expr(deal, start);
  return type;
}

// ---- Loan, pool and asset attributes (4) and their followers (14, 46, 15, 120, 125) ----

void set_attribute_flags(cmop deal, int32_t a, const char *name) {
  // The marks record which loan data the parsed expressions read. They are only switched on here,
  // so parsing an attribute twice does no harm, and a new attribute that reads such data needs its
  // mark set here as well.
  cmo_items &it = deal->items;
  if (a == A_NOI || a == A_DSCR) it.uses_loan_noi_dscr = 1;
  // These are prefixes of the names: "SCHAM_GROSSI" matches SCHAM_GROSSINT and "UNSCHAM_GROS"
  // matches UNSCHAM_GROSSINT. GROSSRATE and GROSSMARGIN do not match "GROSSINT" and leave the mark
  // alone.
  if (starts_with(name, "GROSSINT") || starts_with(name, "ACCRUAL_DAYS") ||
      starts_with(name, "SCHAM_GROSSI") || starts_with(name, "UNSCHAM_GROS"))
    it.uses_loan_grossint = 1;
  if (a == A_FREQ) it.uses_loan_freq = 1;
  if (a == A_PAYDATE) it.uses_loan_paydate = 1;
  if (a == A_NO_WRITEDOWN) it.uses_loan_no_writedown = 1;
  if (a == A_INDEXNAME || a == A_NETMARGIN) it.uses_loan_index = 1;
  if (a == A_CDU_LOANSTAT) it.uses_loan_cdu_loanstat = 1;
  if (a == A_REMTERM || a == A_BALLOON || a == A_MATURTERM || a == A_ORIGTERM)
    it.uses_loan_terms = 1;
  if (a == A_PREVBAL || a == A_PERFBAL || a == A_PERFBAL_NOPIK || a == A_PIKBAL || a == A_CURBAL ||
      a == A_DEFBAL || a == A_DEFBAL_NOPIK || a == A_PREV_DEFBAL || a == A_PREV_PERFBAL)
    it.uses_loan_balances = 1;
  if (a == A_UNADVANCED_INTLOSS) it.coll_need_flags |= CMO_COLL_SYM_UNADVANCED_INTLOSS;
  if (a == A_ADVANCED_PRINC) it.coll_need_flags |= CMO_COLL_SYM_ADVANCED_PRINC;
  // Bit 1 of the mask stands for the unit count; t_loan_attr sets bit 2 of the same field, hence
  // the OR.
  if (a == A_N_UNITS) it.loan_need_flags |= 1;
}

// A string of the deal's allocation context, released on every way out.
struct owned_text {
  cmop deal;
  char *text;
  ~owned_text() { orvexsys_free(text, 0, &deal->ctx); }
};

// The item name of ASSET_INFO and COMMERCIAL_OP: registered as a loan-data request that an
// attribute reads and rewritten as the request's index; an optional IS_POPULATED becomes 1.
int32_t asset_info_arguments(cmop deal) {
  pars_exact_char(deal, ',');
  pars_skip_blanks(deal);
  // Remembered before the name is read, because the index written afterwards has to cover the
  // whole text with both its quotes.
  char *const at = deal->rec_cursor;
  const owned_text name{deal, pars_string2(deal, '"')};
  // Only a graded message: when cm_graded_errdief returns, CUSIP is registered like every other
  // item name.
  if (std::strcmp(name.text, "CUSIP") == 0)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", kCusipMsg);
  const int32_t index = cmo_add_req_loandata(deal, name.text, kLoandataLevelAttribute);
  // The entry is looked up by index after the request was made, and the mark is skipped when no
  // entry comes back.
  if (cmo_loandata_entry *e = cmo_loandata_entry_of(deal, index))
    e->ld_flags |= CMO_LD_READ_BY_ATTRIBUTE;
  cm_replace_arg(deal, at, &deal->rec_cursor, index);
  cmo_items &it = deal->items;
  // The item name may itself be a rating agency's code. The agency table is consulted only until
  // the mark is set, since one hit is enough for the whole deal; a name it does not know is not an
  // error here.
  if (!it.uses_rating_codes) {
    cm_load_rating_agency_idl_info_TS(nullptr, deal);
    int32_t agency = -1;
    if (cm_get_rating_agencyp_choice_TS(nullptr, deal, name.text, &agency, 0, nullptr, nullptr))
      it.uses_rating_codes = 1;
  }
  if (pars_maybe_char(deal, ',')) {
    static const int32_t kOne[] = {1};
    pars_skip_blanks(deal);
    cm_arg_bare_keyword(deal, 1, deal->rec_cursor, kIsPopulated, CMO_KW_WHOLE, kOne);
  }
  return 0;
}

// The attribute's own further arguments; CMO_ARG_FAIL when one failed.
int32_t attribute_arguments(cmop deal, int32_t a, const char *name, int must) {
  // The attribute selects the types that follow: state codes (14), a rating (90), Treasury
  // rounding (15) or a call-protection result (46). next() demands the comma, so these arguments
  // cannot be left out.
  if (a == A_STATE) return next(deal, 14, must);
  if (a == A_RATING_CODE) return next(deal, 90, must);
  if (a == A_COMMERCIAL_OP || a == A_ASSET_INFO) return asset_info_arguments(deal);
  if (starts_with(name, "TREAS_")) {
    deal->items.treas_refs_used = 1;
    return next(deal, 15, must);
  }
  if (starts_with(name, "CALL_PROT_")) return next(deal, 46, must);
  if (a == A_XRS_FRAC) {
    pars_exact_char(deal, ',');
    const int32_t n = pars_longint(deal);
    // The ordinal is checked but stays in the text as written: 1 to 10 pass, 0 and 11 raise the
    // message.
    if (n < 1 || n > kMaxGroupXrs) cm_errdief(deal, 0, kXrsOrdinalMsg, n, kMaxGroupXrs);
    return 0;
  }
  if (a == A_FORB_AMT || a == A_FORB_RECOV || a == A_FORB_ACCUM || a == A_PREV_FORB_ACCUM ||
      a == A_FORB_RECOV_FROM_CURPER || a == A_FORB_RESOLVED) {
    deal->items.coll_need_flags |= CMO_COLL_SYM_FORBEARANCE;
    // Both followers are optional but ordered: the method comes first, and the recovery kind is
    // looked for only with FORB_RECOV and FORB_RESOLVED. ASSET("FORB_RECOV","TOTAL","PAIDOFF")
    // thus has its last two arguments rewritten as 0 and 4.
    if (cm_arg_failed(cm_arg_optional(deal, 120, must))) return CMO_ARG_FAIL;
    if ((a == A_FORB_RECOV || a == A_FORB_RESOLVED) &&
        cm_arg_failed(cm_arg_optional(deal, 125, must)))
      return CMO_ARG_FAIL;
    return 0;
  }
  if (a == A_NEXTARM_MO) {
    // The number is required, and it stays in the text unchanged.
    pars_exact_char(deal, ',');
    pars_longint(deal);
    return 0;
  }
  if (a == A_ID) cm_add_to_vref_loan_ids(deal);
  // Any number of quoted strings may follow these two attributes; they are stepped over and not
  // looked up here.
  if (a == A_INCOME || a == A_EXPENSE) {
    while (pars_maybe_char(deal, ',')) cm_skip_past_end_of_quoted_string(deal);
  }
  return 0;
}

// Handles an attribute call in fixed order: an optional CONTRIBUTED_AMT, the attribute name
// rewritten as its code, the checks and usage marks, then the attribute's own arguments and one
// last expression. The name comes first because its code decides all the rest.
int32_t t_loan(cmop deal, int32_t, int must, char *start) {
  bool contributed = false;
  pars_skip_blanks(deal);
  if (pars_peek_len(deal, "CONTRIBUTED_AMT")) {
    static const int32_t kCode[] = {ARG_CONTRIBUTED_AMT};
    cm_arg_bare_keyword(deal, 1, start, kContributedAmt, CMO_KW_PREFIX, kCode);
    pars_exact_char(deal, ',');
    // The start moves behind the rewritten CONTRIBUTED_AMT and its comma. Otherwise replacing the
    // attribute name, which covers everything from start to the cursor, would wipe out that code.
    start = deal->rec_cursor;
    contributed = true;
  }
  const int32_t a = cm_arg_quoted_keyword(deal, must, start, cmo_pool_symnames, CMO_KW_WHOLE);
  if (a < 0) return CMO_ARG_FAIL;
  const char *name = cmo_pool_symnames[a];
  // Both list searches are made only when EXTENDED checking applies to the deal; the usage marks
  // below do not depend on it.
  if (cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) {
    if (cmpclist(name, cmo_poolsym_expr_shift_ok_list) < 0) {
      // Remembered even when no shift has been declared so far, while the message needs the
      // declaration. The field holds one code, so a later attribute outside the list replaces it.
      deal->items.shift_bad_attr = a;
      if (deal->items.pool_to_coll_shift_declared)
        cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kShiftNotAllowedMsg, name);
    }
    if (contributed && cmpclist(name, cmo_poolsym_expr_foragg_ok_list) < 0)
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kContribNotSupportedMsg, name);
  }
  set_attribute_flags(deal, a, name);
  if (cm_arg_failed(attribute_arguments(deal, a, name, must))) return CMO_ARG_FAIL;
  // Only peeks, because cm_arg_optional reads the comma itself. The expression is parsed first in
  // every case, and then reported for all attributes but INDEXNAME.
  if (pars_peek_char(deal, ',')) {
    if (cm_arg_failed(cm_arg_optional(deal, 31, must))) return CMO_ARG_FAIL;
    if (a != A_INDEXNAME) cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kSecondParamMsg, name);
  }
  return 0;
}

int32_t t_states(cmop deal, int32_t type, int, char *) {
  // At least one state is required; each comma after it must be followed by another state, so the
  // list runs to the end of the arguments.
  cm_pars_state_arg(deal);
  while (pars_maybe_char(deal, ',')) cm_pars_state_arg(deal);
  return type;
}

// ---- Keyword-only types ----

constexpr cmo_keyword_type kKeywordTypes[] = {
    {8, cmo_pv_cf_list, CMO_KW_PREFIX, nullptr, -1},
    {9, cmo_pv_cf_sub_list, CMO_KW_PREFIX, nullptr, -1},
    {11, cmo_pv_round_list, CMO_KW_WHOLE, nullptr, -1},
    {15, cmo_treas_round_list, CMO_KW_WHOLE, nullptr, -1},
    {46, cmo_call_prot_result_list, CMO_KW_PREFIX, nullptr, -1},
    {47, cmo_loan_arr_symnames, CMO_KW_WHOLE, nullptr, 0},
    {75, cmo_bop_eop_list, CMO_KW_PREFIX, nullptr, -1},
    {98, cm_defined_type_list, CMO_KW_WHOLE, nullptr, -1},
    {120, cmo_forb_method_names, CMO_KW_WHOLE, nullptr, 0},
    {122, cmo_addl_bvinfo_types, CMO_KW_WHOLE, nullptr, 0},
    {125, cmo_forb_recov_type_names, CMO_KW_WHOLE, cmo_forb_recov_types, 0},
};

int32_t t_keyword(cmop deal, int32_t type, int must, char *start) {
  // Shared by all plain keyword types. The table row decides the result: type 47 gives 0, while
  // type 8, whose row has -1 as result, gives back 8.
  return cm_arg_keyword_type(deal, type, must, start, kKeywordTypes);
}

// ---- Collateral vectors (5, 17 to 20, 24 to 28, 43, 56) ----

int32_t t_coll_p(cmop deal, int32_t type, int must, char *start) {
  const int32_t code = cm_arg_quoted_keyword(deal, must, start, coll_p_list, CMO_KW_PREFIX);
  if (code < 0) return CMO_ARG_FAIL;
  // The test is on the position in coll_p_list, so that list's order matters here.
  if (code == 12) deal->items.uses_rec_prevloss = 1;
  return type;
}

int32_t t_coll_i(cmop deal, int32_t type, int must, char *start) {
  const int32_t code = cm_arg_quoted_keyword(deal, must, start, coll_i_list, CMO_KW_PREFIX);
  if (code < 0) return CMO_ARG_FAIL;
  // Set on the parent deal when there is one; t_unmodified sets the same mark in the same place.
  if (code == 1) top_deal(deal)->items.uses_coll_coupon = 1;
  return type;
}

int32_t t_coll_misc(cmop deal, int32_t type, int must, char *start) {
  // One handler for two types: 18 reads a principal item through t_coll_p and 27 an interest item
  // through t_coll_i, so the marks of those items are set as well. An optional argument of type 3
  // may follow either.
  const int32_t r = type == 18 ? t_coll_p(deal, 17, must, start) : t_coll_i(deal, 26, must, start);
  if (cm_arg_failed(r) || cm_arg_failed(cm_arg_optional(deal, 3, must))) return CMO_ARG_FAIL;
  return 0;
}

int32_t t_xrs_frac(cmop deal, int32_t, int must, char *start) {
  if (cm_arg_failed(t_coll_p(deal, 17, must, start))) return CMO_ARG_FAIL;
  pars_exact_char(deal, ',');
  pars_longint(deal);
  return cm_arg_failed(cm_arg_optional(deal, 3, must)) ? CMO_ARG_FAIL : 0;
}

// Without prepayment scripts (their records come with the script language) only NA and the
// prepayment units are accepted.
int32_t t_prepay_unit(cmop deal, int32_t type, int must, char *start) {
  pars_exact_char(deal, '"');
  int32_t code;
  // NA is not in the unit list and is tried first. The quotes are read by hand because both
  // alternatives share them, and the replacement from start covers them too: "CPR" becomes 2 and
  // "NA" becomes 0.
  if (maybe_keyword(deal, "NA")) {
    code = 0;
  } else {
    code = pars_ith_name_from_list2(deal, prep_unit_list, 0, must, CMO_KW_PREFIX, -1);
    if (code < 0) return CMO_ARG_FAIL;
  }
  pars_exact_char(deal, '"');
  cm_replace_arg(deal, start, &deal->rec_cursor, code);
  return type;
}

int32_t t_prepay_speed(cmop deal, int32_t, int must, char *start) {
  if (cm_arg_failed(t_prepay_unit(deal, 19, must, start))) return CMO_ARG_FAIL;
  pars_exact_char(deal, ',');
  pars_skip_blanks(deal);
  // The speed is not evaluated or checked here; one token is stepped over and stays in the text.
  skip_past_end_of_tkn(deal);
  return cm_arg_failed(cm_arg_optional(deal, 3, must)) ? CMO_ARG_FAIL : 0;
}

int32_t t_avg_item(cmop deal, int32_t type, int must, char *start) {
  const int32_t code = cm_arg_quoted_keyword(deal, must, start, cmo_avg_coll_type_names,
                                             CMO_KW_PREFIX, cmo_avg_coll_type_codes);
  if (code < 0) return CMO_ARG_FAIL;
  // The returned code is the list position and not the mapped number: XRSBAL is position 5
  // although 6 is written to the text. Comparing with the written number would never report it.
  if (code == 5) cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, "%s", kXrsbalMsg);
  return type;
}

int32_t t_delinq_months(cmop deal, int32_t type, int must, char *start) {
  int32_t value;
  // A number stays as written and must be 0, 1, 2, 3 or 6. A quoted keyword is replaced by its
  // negative number, and value repeats that mapping because the helper returns the list position.
  if (!pars_peek_char(deal, '"')) {
    value = pars_longint(deal);
    if (value != 0 && value != 1 && value != 2 && value != 3 && value != 6)
      return cm_arg_fail(deal, must, "%s", kDelinqMonMsg);
  } else {
    const int32_t code = cm_arg_quoted_keyword(deal, must, start, cmo_avg_delinq_mon_names,
                                               CMO_KW_PREFIX, cmo_avg_delinq_mon_codes);
    if (code < 0) return CMO_ARG_FAIL;
    value = cmo_avg_delinq_mon_codes[code];
  }
  // Only a real month count switches the averages on; 0 and the keyword values -1 to -4 do not.
  // The mark goes to the deal and to its parent.
  if (value > 0) {
    deal->items.uses_delinq_avg = 1;
    top_deal(deal)->items.uses_delinq_avg = 1;
  }
  return type;
}

// AVG_COLL: the group's averaged-history marks are set here; the history vectors themselves are
// sized by the collateral set-up from these marks.
int32_t t_avg_coll(cmop deal, int32_t, int must, char *start) {
  // The order is item, delay, delinquency months, averaging months, then an optional group and one
  // more number. A failed part ends the handling at once, but parts read before it have already
  // been rewritten in the text.
  if (cm_arg_failed(t_avg_item(deal, 24, must, start))) return CMO_ARG_FAIL;
  pars_exact_char(deal, ',');
  const int32_t delay = pars_longint(deal);
  if (delay < -1 || delay > 11) return cm_arg_fail(deal, must, "%s", kDelayMsg);
  if (cm_arg_failed(next(deal, 25, must))) return CMO_ARG_FAIL;
  pars_exact_char(deal, ',');
  const int32_t months = pars_longint(deal);
  if (months < 1 || months > 12) return cm_arg_fail(deal, must, "%s", kAvgMonMsg);
  // Delay and averaging window together may reach back 12 months at most: delay 3 with 10 months
  // makes 13 and is refused, while delay -1 with 12 months makes 11 and passes.
  if (delay + months > 12) return cm_arg_fail(deal, must, "%s", kAvgPlusDelayMsg);
  if (!pars_maybe_char(deal, ',')) return 0;
  const int32_t g = group_arg(deal);
  if (g < 0) return cm_arg_fail(deal, must, "%s", CMO_BAD_GROUP_MSG);
  group *gr = cm_resolve_groupno(deal, g);
  // The group is marked only when a further number follows it. Without that number the call is
  // still accepted, but no history is requested here.
  if (gr && pars_maybe_char(deal, ',')) {
    pars_longint(deal);
    gr->avg_hist_used = 1;
    deal->items.coll_hist_flags |= 8;
  }
  return 0;
}

int32_t t_lagmon(cmop deal, int32_t type, int must, char *start) {
  pars_skip_blanks(deal);
  // With must 0 the type declines without a message unless the text opens with "LAGMON_ in quotes.
  // t_coll and t_coll_student depend on this: they try LAGMON first and then read the same
  // argument as another type.
  if (!must && (deal->rec_cursor[0] != '"' || std::strncmp(deal->rec_cursor + 1, "LAGMON_", 7)))
    return CMO_ARG_FAIL;
  pars_exact_char(deal, '"');
  pars_exact(deal, "LAGMON_");
  char *const num = deal->rec_cursor;
  const int32_t code = pars_ith_name_from_list2(deal, cmo_lagmon_num_list, 0, 0, CMO_KW_WHOLE, -1);
  if (code < 0) {
    // Raised whatever must is: once LAGMON_ has been read, a wrong number is reported and not left
    // for another type to try.
    cm_errdief(deal, 0, kLagmonNumberMsg, start);
    return CMO_ARG_FAIL;
  }
  int32_t lag = code;
  if (code <= 12) {
    // Keeps the largest lag seen in the deal, so a smaller one read later does not lower it.
    if (code > deal->items.max_lagmon) deal->items.max_lagmon = code;
  } else {
    // Mode 2 is in force only while t_eval_mode parses the expression of type 94, so LAGMON_-1
    // anywhere else is reported at MODERATE. The written number is copied out of the line for the
    // message.
    if (deal->items.expr_eval_mode != 2) {
      const std::string written(num, static_cast<size_t>(deal->rec_cursor - num));
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kLagmonTimeseriesMsg, written.c_str());
    }
    lag = -1;
  }
  pars_exact_char(deal, '"');
  // The lag is written in a range of its own, apart from ordinary small numbers: lag 0 gives 9001,
  // lag 12 gives 9013, and lag -1 gives 9500 + 1 = 9501.
  cm_replace_arg(deal, start, &deal->rec_cursor, lag >= 0 ? 9001 + lag : 9500 - lag);
  return type;
}

// COLL: LAGMON is allowed with every item until the collateral symbols say otherwise per item.
// The usage of the item is recorded while a deal file (not the post-parse phase) or an
// expression set through the interface is parsed; a LAGMON after an item that takes none is
// reported at MODERATE.
int32_t t_coll(cmop deal, int32_t, int must, char *start) {
  const int32_t code = cm_arg_quoted_keyword(deal, must, start, cmo_coll_symnames, CMO_KW_WHOLE);
  if (code < 0) return CMO_ARG_FAIL;
  // Starts as allowed, so when the usage is not recorded, a LAGMON argument passes without a
  // message.
  int32_t lagmon_ok = 1;
  if ((deal->cur_filename && deal->parse_status != CMO_PARSED) ||
      deal->parse_status == CMO_PARSE_INTERFACE_EXPR)
    cm_setup_parsing_flags_coll(deal, code, &lagmon_ok);
  if (pars_maybe_char(deal, ',')) {
    // The first argument after the item is tried as LAGMON with must 0 and, if that declines, read
    // as type 3 from the same place. All later arguments are of type 3, so LAGMON can stand only
    // directly behind the item.
    const bool lagmon = !cm_arg_failed(cm_pars_args(deal, 56, 0));
    if (lagmon && !lagmon_ok)
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kLagmonInCollMsg, cmo_coll_symnames[code]);
    if (!lagmon && cm_arg_failed(cm_pars_args(deal, 3, must))) return CMO_ARG_FAIL;
    while (pars_maybe_char(deal, ','))
      if (cm_arg_failed(cm_pars_args(deal, 3, must))) return CMO_ARG_FAIL;
  }
  return 0;
}

// ---- Loan-level models and other loan items ----

int32_t t_loan_student(cmop deal, int32_t, int must, char *start) {
  const int32_t code =
      cm_arg_quoted_keyword(deal, must, start, cmo_loan_stl_symnames, CMO_KW_WHOLE);
  if (code < 0) return CMO_ARG_FAIL;
  // Position 30 is IN_STATUS, the only item here with arguments of its own. It needs at least one
  // status.
  if (code != 30) return 0;
  if (cm_arg_failed(next(deal, 110, must))) return CMO_ARG_FAIL;
  // Only the first status is rewritten here. When another comma follows, CMO_ARGS_STOP is returned
  // with the cursor still in front of that comma; otherwise the call ends with 0.
  return pars_peek_char(deal, ',') ? CMO_ARGS_STOP : 0;
}

int32_t t_stl_status(cmop deal, int32_t type, int must, char *start) {
  pars_exact_char(deal, '"');
  int32_t code = 99;
  // REPAY_EXCLUDE_IBR is tried before the status list and is written as 99, a value given here and
  // not a list position.
  if (!pars_maybe_len(deal, "REPAY_EXCLUDE_IBR")) {
    code = pars_ith_name_from_list2(deal, stl_status_list, 0, must, CMO_KW_WHOLE, -1);
    if (code < 0) return CMO_ARG_FAIL;
  }
  pars_exact_char(deal, '"');
  cm_replace_arg(deal, start, &deal->rec_cursor, code);
  return type;
}

int32_t t_loanym(cmop deal, int32_t, int must, char *start) {
  const int32_t code = cm_arg_quoted_keyword(deal, must, start, cmo_loanym_list, CMO_KW_PREFIX);
  // Refuses a failed match and position 0 alike; only positions 1 and 2 go on.
  if (code <= 0) return CMO_ARG_FAIL;
  if (code == 1) {
    pars_exact_char(deal, ',');
    pars_skip_blanks(deal);
    skip_past_end_of_tkn(deal);
    // A second value left out is filled in: ",1." is inserted at the cursor, where the replaced
    // span is empty, and the cursor moves past its three characters. The rewritten call therefore
    // carries both values whichever way it was written.
    if (!pars_maybe_char(deal, ',')) {
      cm_pars_replace_tknp(deal, deal->rec_cursor, deal->rec_cursor, ",1.", 3);
      deal->rec_cursor += 3;
    } else {
      pars_skip_blanks(deal);
      skip_past_end_of_tkn(deal);
    }
  }
  return 0;
}

int32_t t_loan_rmtg(cmop deal, int32_t, int must, char *start) {
  pars_skip_blanks(deal);
  if (pars_peek_len(deal, "INIT")) {
    static const int32_t kOne[] = {1};
    cm_arg_bare_keyword(deal, 1, start, kInit, CMO_KW_PREFIX, kOne);
    pars_exact_char(deal, ',');
    // As in t_loan, the start moves behind the rewritten INIT, so that replacing the item name
    // leaves that 1 in place.
    start = deal->rec_cursor;
  }
  return cm_arg_quoted_keyword(deal, must, start, cmo_loan_rml_symnames, CMO_KW_WHOLE) < 0
             ? CMO_ARG_FAIL
             : 0;
}

int32_t t_coll_rmtg(cmop deal, int32_t, int must, char *start) {
  if (cm_arg_quoted_keyword(deal, must, start, cmo_rml_vect_names, CMO_KW_WHOLE) < 0)
    return CMO_ARG_FAIL;
  return cm_arg_failed(cm_arg_optional(deal, 3, must)) ? CMO_ARG_FAIL : 0;
}

int32_t t_coll_student(cmop deal, int32_t, int must, char *start) {
  if (cm_arg_quoted_keyword(deal, must, start, cmo_stl_vect_names, CMO_KW_WHOLE) < 0)
    return CMO_ARG_FAIL;
  if (!pars_maybe_char(deal, ',')) return 0;
  // The argument after the item may be LAGMON, tried silently, with an optional type 3 argument
  // behind it. If it is not LAGMON, it has to be a type 3 argument itself and nothing more is
  // read.
  if (!cm_arg_failed(cm_pars_args(deal, 56, 0)))
    return cm_arg_failed(cm_arg_optional(deal, 3, must)) ? CMO_ARG_FAIL : 0;
  return cm_arg_failed(cm_pars_args(deal, 3, must)) ? CMO_ARG_FAIL : 0;
}

int32_t t_unmodified(cmop deal, int32_t type, int must, char *start) {
  const int32_t code =
      cm_arg_quoted_keyword(deal, must, start, cmo_loan_coll_um_symnames, CMO_KW_WHOLE);
  if (code < 0) return CMO_ARG_FAIL;
  cmo_items &it = deal->items;
  // Expressions parsed in the debugger are checked and rewritten as usual but leave the usage
  // marks of the deal unchanged.
  const bool flags_on = !it.in_debugger;
  if (type == 111 && flags_on) {
    it.coll_need_flags |= CMO_COLL_SYM_UNMODIFIED;
    top_deal(deal)->items.uses_coll_coupon = 1;
  }
  // The two loan forms end here. What follows concerns the collateral forms 112 and 114, which may
  // name a group.
  if (type == 111 || type == 113) return 0;
  if (flags_on) {
    // Positions 3 and 4 are XRS_IO_RATE and END_XRS_IO_RATE. The second sets both flags, so asking
    // for the end rate also requests the plain one.
    if (code == 3) it.coll_need_flags |= CMO_COLL_SYM_XRS_IO_RATE;
    if (code == 4)
      it.coll_need_flags |= CMO_COLL_SYM_XRS_IO_RATE | CMO_COLL_SYM_END_XRS_IO_RATE;
  }
  // Group 0 is used when no group is given, and it is then the one marked for type 112.
  int32_t g = 0;
  if (pars_maybe_char(deal, ',')) {
    g = group_arg(deal);
    if (g < 0) return cm_arg_fail(deal, must, "%s", CMO_BAD_GROUP_MSG);
  }
  if (type == 112 && flags_on) {
    it.coll_need_flags |= CMO_COLL_SYM_UNMODIFIED;
    top_deal(deal)->items.uses_coll_coupon = 1;
    it.uses_coll_um = 1;
    if (group *gr = cm_resolve_groupno(deal, g)) gr->um_used = 1;
  }
  return 0;
}

int32_t t_asset_lease(cmop deal, int32_t, int must, char *start) {
  if (cm_arg_quoted_keyword(deal, must, start, cmo_asset_lease_symnames, CMO_KW_WHOLE) < 0)
    return CMO_ARG_FAIL;
  // A quoted string after the item is optional; it stays in the text and is not looked up here.
  if (pars_maybe_char(deal, ',')) cm_skip_past_end_of_quoted_string(deal);
  return 0;
}

// The deal's additional book-value table comes with DEFINE ADDL_BVINFO; without one every name
// is unknown.
int32_t t_addl_bvinfo_name(cmop deal, int32_t, int must, char *) {
  pars_exact_char(deal, '"');
  return cm_arg_fail(deal, must, "%s", kAddlBvinfoMsg);
}

int32_t t_addl_bvinfo(cmop deal, int32_t type, int must, char *start) {
  if (cm_arg_failed(t_addl_bvinfo_name(deal, 121, must, start)) ||
      cm_arg_failed(next(deal, 122, must)))
    return CMO_ARG_FAIL;
  if (type == 124 && pars_maybe_char(deal, ',') && group_arg(deal) < 0)
    return cm_arg_fail(deal, must, "%s", kBadGroupShortMsg);
  return 0;
}

int32_t t_drsf_info(cmop deal, int32_t, int must, char *start) {
  // A quoted argument must be one of the listed names and is rewritten as its code. Anything else
  // is left untouched, and in both cases CMO_ARGS_STOP is returned with the rest unread.
  if (pars_peek_char(deal, '"') &&
      cm_arg_quoted_keyword(deal, must, start, cmo_drsf_info_list, CMO_KW_WHOLE) < 0)
    return CMO_ARG_FAIL;
  return CMO_ARGS_STOP;
}

int32_t t_loan_attr(cmop deal, int32_t, int must, char *start) {
  if (cm_arg_quoted_keyword(deal, must, start, cmo_loan_attr_list, CMO_KW_WHOLE) < 0)
    return CMO_ARG_FAIL;
  deal->items.loan_need_flags |= 2;
  return 0;
}

int32_t t_feature(cmop deal, int32_t type, int, char *start) {
  pars_exact_char(deal, '"');
  int32_t code = pars_ith_name_from_list2(deal, define_systemvar_features_list, 0, 0,
                                          CMO_KW_WHOLE, -1);
  // A name outside the list is not an error: the word is read and dropped, and the call is
  // rewritten with 0. An expression can therefore ask about a feature that this program does not
  // know.
  if (code < 1) {
    code = 0;
    cm_pars_word(deal, nullptr, 200, 0);
  }
  pars_exact_char(deal, '"');
  cm_replace_arg(deal, start, &deal->rec_cursor, code);
  return type;
}

// ---- Present values and other valuation functions ----

int32_t t_treas_choice(cmop deal, int32_t type, int must, char *start) {
  const int32_t code = cm_arg_quoted_keyword(deal, must, start, cmo_pv_treas_list, CMO_KW_PREFIX);
  if (code < 0) return CMO_ARG_FAIL;
  // NA has code 0 and needs no Treasury data; every other choice marks it as used.
  if (code != 0) deal->items.treas_refs_used = 1;
  return type;
}

int32_t t_pv_basis(cmop deal, int32_t type, int must, char *start) {
  pars_exact_char(deal, '"');
  int32_t code = pars_ith_name_from_list2(deal, cmo_pv_cal_basis_list, 0, 0, CMO_KW_PREFIX, -1);
  if (code < 0) {
    code = pars_ith_name_from_list2(deal, blk_daycount_list, 0, must, CMO_KW_PREFIX, -1);
    if (code < 0) return CMO_ARG_FAIL;
  } else {
    // CAL_30360 is written as 0, which is also the position of 30360 in blk_daycount_list, so both
    // spellings give the same basis. The calendar list is tried silently first; only the second
    // search may raise a message.
    code = 0;
  }
  pars_exact_char(deal, '"');
  cm_replace_arg(deal, start, &deal->rec_cursor, code);
  return type;
}

int32_t t_pv_pool(cmop deal, int32_t, int must, char *start) {
  if (cm_arg_failed(cm_pars_args(deal, 8, must)) || cm_arg_failed(next(deal, 9, must)) ||
      cm_arg_failed(next(deal, 31, must)) || cm_arg_failed(next(deal, 31, must)))
    return CMO_ARG_FAIL;
  (void)start;
  // Each row is one optional step, with the type that follows the comma and, if not 0, a second
  // type that then becomes mandatory. The steps are positional, and the first missing comma ends
  // them: the prepayment unit with its speed is reachable only after all the others.
  const int32_t parts[][2] = {{13, 0}, {31, 31}, {13, 0}, {31, 0}, {19, 31}};
  for (const auto &p : parts) {
    if (!pars_maybe_char(deal, ',')) break;
    if (cm_arg_failed(cm_pars_args(deal, p[0], must))) return CMO_ARG_FAIL;
    if (p[1] && cm_arg_failed(next(deal, p[1], must))) return CMO_ARG_FAIL;
  }
  deal->items.uses_pv_pool = 1;
  return 0;
}

// Reads the numbers a call's arguments were rewritten to, from its argument start; the cursor
// goes back where it was on every way out.
class read_back {
public:
  // The parsed values exist only as numbers in the rewritten text, so they are read again from
  // there. first() expects the cursor on a number, and next() demands a comma before each further
  // one.
  read_back(cmop deal, char *start) : deal_(deal), saved_(deal->rec_cursor) {
    deal->rec_cursor = start;
  }
  ~read_back() { deal_->rec_cursor = saved_; }
  // A copy would put the cursor back a second time, possibly after parsing had moved on.
  read_back(const read_back &) = delete;
  read_back &operator=(const read_back &) = delete;
  int32_t first() { return pars_longint(deal_); }
  int32_t next() {
    pars_exact_char(deal_, ',');
    return pars_longint(deal_);
  }

private:
  cmop deal_;
  char *saved_;
};

// The class of a class argument rewritten as minus its number.
classp class_read_back(cmop deal, int32_t value) {
  // A class given as a number stays as written and may be any integer, the smallest included,
  // whose negation does not exist: it is reported as written.
  if (value >= 0 || value < -deal->items.cmo_nclasses) {
    cm_class_errdieno(deal, value == INT32_MIN ? value : -value);
    return nullptr;
  }
  return cmo_classno_p(deal, -value);
}

// Present values of a class are computed from the cash flows of its class tranche, which only a
// class built as a tranche has.
void require_class_tranche(cmop deal, classp cls, const char *fmt) {
  // The lookup works on a private copy of the class name, and a negative result means that there
  // is no such tranche.
  std::string name = cm_longname(&cls->class_name);
  if (get_tranche_int_choice(deal, name.data()) < 0)
    cm_errdief(deal, 0, fmt, deal->deal_name.c_str(), cm_longname(&cls->class_name));
}

// Registers the class present-value settings of a PV_CLASS call whose arguments from `start`
// are rewritten: the cash-flow type's slot, and for the WOULDBE_CF Treasury choices also slot 0.
void register_pv_class(cmop deal, int32_t type, char *start, bool prepay) {
  // The prepayment values keep 0 when the call has no prepayment part, so unit 0 stands both for
  // an absent part and for NA.
  int32_t cls_value, cftype, treas, unit = 0, speed_index = 0;
  {
    read_back r(deal, start);
    cls_value = r.first();
    cftype = r.next();
    treas = r.next();
    if (prepay) {
      // Rounding and discount spread are read only to step over them, since the values can be
      // reached in order alone. The inner block ends after the last one and so puts the cursor
      // back before messages are raised or expressions evaluated.
      r.next(); // rounding
      r.next(); // discount spread
      unit = r.next();
      speed_index = r.next();
    }
  }
  classp cls = class_read_back(deal, cls_value);
  if (!cls) return;
  // Units 1 to 9999 are refused, for example CPR with code 2; NA passes with 0.
  if (unit != 0 && unit < kPrepayScriptBase)
    cm_errdief(deal, 0, kPvPrepayTypeMsg, deal->deal_name.c_str());
  // Prepayment scripts are the only units besides NA; their records come with the script
  // language, and a setting without its script would price at the wrong speed.
  if (unit >= kPrepayScriptBase) cm_arg_unavailable(deal, type, "the prepayment scripts");
  // The speed argument was rewritten as an index into arg_expr_tab. It is evaluated once, during
  // parsing, and the resulting number is what the class setting gets.
  const double speed = prepay ? cm_eval_expr(deal, deal->items.arg_expr_tab[speed_index]) : 0.0;
  require_class_tranche(deal, cls, kPvBuildTrancheMsg);
  cmo_set_class_pvcf(deal, cls, cftype, nullptr, speed);
  // Positions 2 and 3 of cmo_pv_treas_list are the two WOULDBE_CF choices. They need the cash
  // flows of type 0 besides the type named in the call.
  if (treas == 2 || treas == 3) cmo_set_class_pvcf(deal, cls, 0, nullptr, speed);
}

// PV_CLASS, PV_CLASS_GENERIC, PV_CLASS_PENALTY: class, cash-flow type, Treasury choice,
// rounding, discount spread and an optional prepayment unit and speed.
int32_t t_pv_class(cmop deal, int32_t type, int must, char *start) {
  if (cm_arg_failed(cm_pars_args(deal, 1, must)) || cm_arg_failed(next(deal, 8, must)) ||
      cm_arg_failed(next(deal, 10, must)) || cm_arg_failed(next(deal, 11, must)))
    return CMO_ARG_FAIL;
  pars_exact_char(deal, ',');
  // The discount spread should be an expression. A quoted one is reported at SERIOUS, when must is
  // set, and then still read as type 12.
  if (!pars_peek_char(deal, '"')) {
    if (cm_arg_failed(cm_pars_args(deal, 31, must))) return CMO_ARG_FAIL;
  } else {
    if (must) cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", kPvSpreadMsg);
    if (cm_arg_failed(cm_pars_args(deal, 12, must))) return CMO_ARG_FAIL;
  }
  if (type == 101) deal->items.uses_pv_class_generic = 1;
  bool prepay = false;
  if (pars_maybe_char(deal, ',')) {
    // The prepayment unit and its speed come as a pair: once the comma after the spread is there,
    // both are required.
    if (cm_arg_failed(cm_pars_args(deal, 19, must)) || cm_arg_failed(next(deal, 31, must)))
      return CMO_ARG_FAIL;
    deal->items.uses_pv_class_prepay = 1;
    prepay = true;
  }
  // Has to come last, because it reads the numbers that the argument types above have written from
  // start on; an argument not yet rewritten would not read back as a number.
  register_pv_class(deal, type, start, prepay);
  return 0;
}

int32_t t_forecast_kind(cmop deal, int32_t type, int must, char *start) {
  const int32_t code =
      cm_arg_quoted_keyword(deal, must, start, cmo_class_forecast_list, CMO_KW_PREFIX);
  if (code < 0) return CMO_ARG_FAIL;
  // Position 2 is TREAS_WAL, the one forecast kind that needs Treasury rates.
  if (code == 2) deal->items.treas_refs_used = 1;
  return type;
}

int32_t t_class_forecast(cmop deal, int32_t, int must, char *start) {
  if (cm_arg_failed(cm_pars_args(deal, 1, must)) || cm_arg_failed(next(deal, 8, must)) ||
      cm_arg_failed(next(deal, 92, must)) || cm_arg_failed(next(deal, 11, must)))
    return CMO_ARG_FAIL;
  int32_t cls_value, cftype, kind;
  {
    read_back r(deal, start);
    cls_value = r.first();
    cftype = r.next();
    kind = r.next();
  }
  classp cls = class_read_back(deal, cls_value);
  // Unlike PV_CLASS, where the registration just ends, an unknown class makes this call fail.
  if (!cls) return CMO_ARG_FAIL;
  require_class_tranche(deal, cls, kForecastBuildTrancheMsg);
  // Kind 0 is PV, which is refused after the class has been checked, so a wrong class is reported
  // first.
  if (kind == 0) {
    cm_errdief(deal, 0, "%s", kClassForecastPvMsg);
    return CMO_ARG_FAIL;
  }
  // Registers the class under its cash-flow type with speed 0, since this function takes no
  // prepayment arguments.
  cmo_set_class_pvcf(deal, cls, cftype, nullptr, 0.0);
  return 0;
}

int32_t t_treas(cmop deal, int32_t, int must, char *) {
  // Set before the arguments are read, so the mark stays even if one of them fails.
  deal->items.treas_refs_used = 1;
  if (cm_arg_failed(cm_pars_args(deal, 31, must)) || cm_arg_failed(next(deal, 15, must)))
    return CMO_ARG_FAIL;
  return 0;
}

int32_t t_daycount_or_default(cmop deal, int32_t type, int must, char *start) {
  pars_exact_char(deal, '"');
  // DEFAULT keeps -1, which cannot clash with a list position; a named day count is written as its
  // position, 0 for 30360.
  int32_t code = -1;
  if (!pars_maybe_len(deal, "DEFAULT")) {
    code = pars_ith_name_from_list2(deal, blk_daycount_list, 0, must, CMO_KW_WHOLE, -1);
    if (code < 0) return CMO_ARG_FAIL;
  }
  pars_exact_char(deal, '"');
  cm_replace_arg(deal, start, &deal->rec_cursor, code);
  return type;
}

int32_t t_xirr(cmop deal, int32_t, int must, char *) {
  // Reads an argument of type 2, BOP or EOP, and an optional day count. CMO_ARGS_STOP is then
  // returned with the cursor behind them, leaving what follows unread.
  if (cm_arg_failed(cm_pars_args(deal, 2, must)) || cm_arg_failed(next(deal, 75, must)) ||
      cm_arg_failed(cm_arg_optional(deal, 115, must)))
    return CMO_ARG_FAIL;
  deal->items.uses_xirr = 1;
  return CMO_ARGS_STOP;
}

// ---- Business days of DAYCOUNT and PV_HEDGE ----

// Conventions that take a day count n after them: ABSOLUTE, OFFSET, CD_OFFSET, CD_OFFSET_30360
// and FOLLOWING_OFFSET.
bool takes_days(int32_t convention) {
  return (convention >= 6 && convention <= 9) || convention == 12;
}

// A bare business-day convention at the cursor, with its day count where it takes one, rewritten
// as the convention's code or as code * 1000 + n; with `signed_days` an n below 0 gives
// -(code * 1000 - n) instead, so that the sign survives. The convention's code, or CMO_ARG_FAIL.
int32_t bd_convention(cmop deal, int must, bool signed_days) {
  pars_skip_blanks(deal);
  char *const at = deal->rec_cursor;
  const int32_t code =
      pars_ith_name_from_list2(deal, blk_businessday_list, 0, must, CMO_KW_PREFIX, -1);
  if (code < 0) return CMO_ARG_FAIL;
  int32_t value = code;
  if (takes_days(code)) {
    pars_exact_char(deal, ',');
    const int32_t n = pars_longint(deal);
    // The count shares the value with the convention: beyond three digits it would read back
    // as another convention (or overflow).
    if (n < -kMaxBdDays || n > kMaxBdDays) return cm_arg_fail(deal, must, kBdDaysMsg, n);
    // The code fills the thousands and the count the lower three digits: CD_OFFSET is 8, so 5 days
    // give 8005. With signed_days, -5 gives -(8000 + 5) = -8005, from which both parts can be
    // recovered.
    value = signed_days && n < 0 ? -(code * 1000 - n) : code * 1000 + n;
  }
  cm_replace_arg(deal, at, &deal->rec_cursor, value);
  // Returns the bare convention and not the combined value, so that a caller can compare it with 0
  // for NONE.
  return code;
}

// A business-day centre name at the cursor.
std::string centre_name(cmop deal) {
  cmo_itemname field;
  cm_pars_item_name(deal, &field, 20, CMO_KEEP_NONE, kBdCenterLabel);
  return field.text;
}

// The centre's calendar, loaded with its holidays when the environment has it not yet.
bdcalendar *setup_centre(cmop deal, const char *name) {
  return cm_setup_bdcenter_TS(nullptr, deal, name, SETUP_BDCENTER_ALLOW_NEW);
}

// The bare word DEFAULT at the cursor, rewritten as `value`; false (nothing read) without it.
bool maybe_default(cmop deal, int32_t value) {
  pars_skip_blanks(deal);
  char *const at = deal->rec_cursor;
  if (!maybe_keyword(deal, "DEFAULT")) return false;
  // The caller picks the value: PV_HEDGE uses -1 where 0 is a valid code and 0 for the centre.
  cm_replace_arg(deal, at, &deal->rec_cursor, value);
  return true;
}

// The BD_DATE form of DAYCOUNT after its kind: the date, an optional convention and an optional
// centre (the deal's own without one), which is set up unless the convention is NONE.
int32_t daycount_bd_date(cmop deal, int must) {
  if (cm_arg_failed(cm_pars_args(deal, 31, must))) return CMO_ARG_FAIL;
  // -1 means that no convention was written, which is different from NONE with code 0: only NONE
  // skips setting up the centre.
  int32_t convention = -1;
  if (pars_maybe_char(deal, ',')) {
    convention = bd_convention(deal, must, true);
    if (cm_arg_failed(convention)) return CMO_ARG_FAIL;
  }
  const std::string centre =
      pars_maybe_char(deal, ',') ? centre_name(deal) : std::string(cm_deal_bdcenter(deal));
  if (convention != 0) setup_centre(deal, centre.c_str());
  return 0;
}

// The optional business-day parts of PV_HEDGE after its expression, each starting with ",":
// day count, convention, centre and two expressions, each of which may be DEFAULT.
int32_t pv_hedge_options(cmop deal, int must) {
  // The options are positional, so a missing comma ends them without error. To give a later option
  // while keeping an earlier one at its default, the earlier one must be written as DEFAULT.
  if (!pars_maybe_char(deal, ',')) return 0;
  if (!maybe_default(deal, -1) &&
      cm_arg_bare_keyword(deal, must, deal->rec_cursor, blk_daycount_list, CMO_KW_WHOLE) < 0)
    return CMO_ARG_FAIL;
  if (!pars_maybe_char(deal, ',')) return 0;
  if (!maybe_default(deal, -1) && cm_arg_failed(bd_convention(deal, must, false)))
    return CMO_ARG_FAIL;
  if (!pars_maybe_char(deal, ',')) return 0;
  if (maybe_default(deal, 0)) {
    // DEFAULT is rewritten as 0, but the deal's own centre is still set up, so that its calendar
    // gets loaded.
    setup_centre(deal, cm_deal_bdcenter(deal));
  } else {
    char *const at = deal->rec_cursor;
    const std::string centre = centre_name(deal);
    // The calendar must exist before the text is replaced, because its number is what gets
    // written; without a calendar 0 is written.
    const bdcalendar *cal = setup_centre(deal, centre.c_str());
    cm_replace_arg(deal, at, &deal->rec_cursor, cal ? cal->number : 0);
  }
  // Two more expressions may follow. Either can be DEFAULT, written as -1, and the second is
  // reachable only through the first.
  for (int i = 0; i < 2; ++i) {
    if (!pars_maybe_char(deal, ',')) return 0;
    if (!maybe_default(deal, -1) && cm_arg_failed(cm_pars_args(deal, 31, must)))
      return CMO_ARG_FAIL;
  }
  return 0;
}

// PV_HEDGE: cash-flow type, hedge, leg (ALL, a quoted leg of the hedge, or left as written), an
// expression and the business-day options.
int32_t t_pv_hedge(cmop deal, int32_t type, int must, char *) {
  deal->items.uses_pv_hedge = 1;
  if (cm_arg_failed(cm_pars_args(deal, 8, must)) || cm_arg_failed(next(deal, 83, must)))
    return CMO_ARG_FAIL;
  pars_exact_char(deal, ',');
  pars_skip_blanks(deal);
  char *const leg = deal->rec_cursor;
  if (maybe_keyword(deal, "ALL")) {
    // ALL is written as 1001. A quoted leg goes through type 85, and any other token is stepped
    // over and stays as written.
    cm_replace_arg(deal, leg, &deal->rec_cursor, kAllLegs);
  } else if (pars_peek_char(deal, '"')) {
    if (cm_arg_failed(cm_pars_args(deal, 85, must))) return CMO_ARG_FAIL;
  } else {
    skip_past_end_of_tkn(deal);
  }
  if (cm_arg_failed(next(deal, 31, must)) || cm_arg_failed(pv_hedge_options(deal, must)))
    return CMO_ARG_FAIL;
  // The current hedge is cleared once all arguments are read, so it does not carry over into the
  // next call.
  deal->items.records.cur_hedge = nullptr;
  return type;
}

// ---- Day counts, evaluation modes and other utility functions ----

int32_t t_daycount(cmop deal, int32_t, int must, char *start) {
  pars_exact_char(deal, '"');
  // Tried silently, because the first argument may also be a day count with the kind left out;
  // that case is dealt with in the else branch.
  int32_t kind = pars_ith_name_from_list2(deal, cmo_daycount_fcn_names, 0, 0, CMO_KW_PREFIX, -1);
  if (kind >= 0) {
    pars_exact_char(deal, '"');
    cm_replace_arg(deal, start, &deal->rec_cursor, kind);
    pars_exact_char(deal, ',');
  } else {
    // The opening quote has already been read, so the cursor goes back to the start. The word is
    // matched once just to prove that it is a day count, and then read again below.
    deal->rec_cursor = start;
    pars_exact_char(deal, '"');
    if (pars_ith_name_from_list2(deal, blk_daycount_list, 0, 0, CMO_KW_PREFIX, -1) < 0)
      return cm_arg_fail(deal, must, "%s", kNotValidKeywordMsg);
    deal->rec_cursor = start;
    // Supplies the missing kind NAME: DAYCOUNT("ACTUAL360") turns into 2,"ACTUAL360" and, after
    // the keyword below is replaced, into 2,1. The cursor skips the two inserted characters.
    cm_pars_replace_tknp(deal, start, start, "2,", 2);
    deal->rec_cursor = start + 2;
    kind = 2;
  }
  if (kind == 2) {
    return cm_arg_quoted_keyword(deal, must, deal->rec_cursor, blk_daycount_list,
                                 CMO_KW_PREFIX) < 0
               ? CMO_ARG_FAIL
               : 0;
  }
  if (kind == 3) return daycount_bd_date(deal, must);
  // What remains is METHOD (0) or DENOM (1), and both take an argument of type 74.
  return cm_arg_failed(cm_pars_args(deal, 74, must)) ? CMO_ARG_FAIL : 0;
}

int32_t t_eval_mode(cmop deal, int32_t type, int, char *start) {
  // The mode applies only to the expression parsed in this call. The earlier mode is kept because
  // such calls can be nested.
  const uint8_t saved = deal->items.expr_eval_mode;
  deal->items.expr_eval_mode = type == 93 ? 1 : 2;
  // Puts the old mode back when the function is left in any way, an exception included. Without
  // it, t_lagmon would go on accepting LAGMON_-1 after the time-series expression has ended.
  struct restore {
    cmop d;
    uint8_t m;
    ~restore() { d->items.expr_eval_mode = m; }
  } r{deal, saved};
  const int32_t index = cm_arg_expr(deal, start);
  // cm_arg_expr gives an index, so the parsed expression is fetched from arg_expr_tab before it is
  // tied to this deal.
  parseval_set_sysp(deal->items.arg_expr_tab[index], deal, &deal->ctx);
  return 0;
}

int32_t t_dc_days_diff(cmop deal, int32_t, int must, char *start) {
  if (!pars_peek_char(deal, '"')) {
    // A missing day count is inserted as -1. The cursor then goes to start + 2, that is behind
    // "-1" and onto the inserted comma, so the text looks the same as after a day count that was
    // really written.
    cm_pars_replace_tknp(deal, start, start, "-1,", 3);
    deal->rec_cursor = start + 2;
    return CMO_ARGS_STOP;
  }
  return cm_arg_quoted_keyword(deal, must, start, blk_daycount_list, CMO_KW_WHOLE) < 0
             ? CMO_ARG_FAIL
             : CMO_ARGS_STOP;
}

int32_t t_pass_thru_rate(cmop deal, int32_t, int must, char *) {
  return cm_arg_failed(cm_pars_args(deal, 3, must)) ? CMO_ARG_FAIL : CMO_ARGS_STOP;
}

int32_t t_defined(cmop deal, int32_t, int must, char *) {
  if (cm_arg_failed(cm_pars_args(deal, 98, must))) return CMO_ARG_FAIL;
  pars_exact_char(deal, ',');
  pars_skip_blanks(deal);
  // The name after the kind is only stepped over; whether it is defined is not decided here.
  cm_skip_past_end_of_quoted_string(deal);
  return 0;
}

int32_t t_errchk_level(cmop deal, int32_t type, int must, char *start) {
  // The level's name is replaced through cm_errchk_level_vals, so the text holds the level's value
  // and not its place in the list.
  return cm_arg_bare_keyword(deal, must, start, cm_errchk_level_names, CMO_KW_WHOLE,
                             cm_errchk_level_vals) < 0
             ? CMO_ARG_FAIL
             : type;
}

int32_t t_errchk(cmop deal, int32_t, int must, char *) {
  // Needs a level and two expressions; further arguments are left unread, as CMO_ARGS_STOP is
  // returned.
  if (cm_arg_failed(cm_pars_args(deal, 99, must)) || cm_arg_failed(next(deal, 31, must)) ||
      cm_arg_failed(next(deal, 31, must)))
    return CMO_ARG_FAIL;
  return CMO_ARGS_STOP;
}

// ---- Ratings (62, 63, 90) and loan data of CDO tables (70) ----

// The quoted rating agency at the cursor: its index, or -1 when the word names none (a failure
// without a message whatever `must` is: the agency table is the judge of codes). The agency's
// code is registered as a loan-data request, whose index goes to *request.
int32_t quoted_agency(cmop deal, int32_t *request) {
  pars_exact_char(deal, '"');
  // Room for the 20 characters that cm_pars_word may read, plus the terminator.
  char code[21];
  if (cm_pars_word(deal, code, 20, 0) < 0) return -1;
  int32_t index = -1;
  if (!cm_get_rating_agencyp_choice_TS(nullptr, deal, code, &index, 0, nullptr, nullptr))
    return -1;
  pars_exact_char(deal, '"');
  *request = cmo_add_req_loandata(deal, code, kLoandataLevelAttribute);
  return index;
}

int32_t t_rating_agency(cmop deal, int32_t type, int, char *start) {
  deal->items.uses_rating_codes = 1;
  int32_t request = -1;
  const int32_t index = quoted_agency(deal, &request);
  if (index < 0) return CMO_ARG_FAIL;
  // An agency with index 3 is written as 10003, which keeps agencies apart from small numbers in
  // the same place.
  cm_replace_arg(deal, start, &deal->rec_cursor, kRatingAgencyBase + index);
  // Both types share the handling: 63 stops with its remaining arguments unread, while 62 gives
  // back its own code.
  return type == 63 ? CMO_ARGS_STOP : type;
}

// The rating of RATING_CODE: an additional rating name or a rating agency, either registered as
// a loan-data request whose index replaces the quoted text.
int32_t t_rating_code(cmop deal, int32_t type, int, char *start) {
  deal->items.uses_rating_codes = 1;
  pars_exact_char(deal, '"');
  const char *const *names = cm_rating_addl_copnames(nullptr, deal);
  // The additional rating names are tried first and silently; only a word that matches none of
  // them is looked up as an agency.
  const int32_t code = pars_ith_name_from_list2(deal, names, 0, 0, CMO_KW_PREFIX, -1);
  int32_t request = -1;
  if (code >= 0) {
    pars_exact_char(deal, '"');
    request = cmo_add_req_loandata(deal, names[code], kLoandataLevelAttribute);
  } else {
    // Back to the start, because quoted_agency reads the opening quote itself and this one has
    // already been consumed.
    deal->rec_cursor = start;
    if (quoted_agency(deal, &request) < 0) return CMO_ARG_FAIL;
  }
  cm_replace_arg(deal, start, &deal->rec_cursor, request);
  return type;
}

int32_t t_cdotest_wavg(cmop deal, int32_t, int must, char *) {
  for (int i = 0; i < 4; ++i) {
    if (i > 0) pars_exact_char(deal, ',');
    const owned_text text{deal, pars_string2(deal, '"')};
    // Four quoted strings are required and all stay in the text. Only the fourth names a loan-data
    // item, requested at the CDO table level. Each string is released at the end of its own turn,
    // after that request is made.
    if (i == 3) cmo_add_req_loandata(deal, text.text, kLoandataLevelCdoTable);
  }
  if (cm_arg_failed(cm_arg_optional(deal, 3, must)) ||
      cm_arg_failed(cm_arg_optional(deal, 31, must)))
    return CMO_ARG_FAIL;
  return 0;
}

// ---- Types whose records later parts of the engine build ----

} // namespace

const char *cm_pool_symname(int32_t code) {
  // The terminating null entry is not counted, so the code just behind the last name gives "" and
  // not a null pointer.
  const int32_t n = static_cast<int32_t>(std::size(cmo_pool_symnames)) - 1; // without the NULL
  return code >= 0 && code < n ? cmo_pool_symnames[code] : "";
}

const char *cm_coll_symname(int32_t code) {
  const int32_t n = static_cast<int32_t>(std::size(cmo_coll_symnames)) - 1;
  return code >= 0 && code < n ? cmo_coll_symnames[code] : "";
}

// Links each argument type to its handler. A type served by t_keyword also needs a row in
// kKeywordTypes, otherwise it fails, and handlers listed for several types tell them apart by the
// type they receive. The entry with a null handler must stay last, as it marks the end.
const cmo_arg_case cmo_arg_cases_collateral[] = {
    {4, t_loan},              // LOAN, POOL, ASSET
    {5, t_xrs_frac},          // XRS_FRAC
    {6, t_pv_pool},           // PV_POOL, SCHAM_PV_POOL
    {7, t_pv_class},          // PV_CLASS
    {8, t_keyword},           // cash-flow type
    {9, t_keyword},           // cash-flow subtype
    {10, t_treas_choice},     // Treasury choice
    {11, t_keyword},          // rounding
    {13, t_pv_basis},         // day-count basis
    {14, t_states},           // state codes
    {15, t_keyword},          // Treasury rounding
    {17, t_coll_p},           // collateral principal item
    {18, t_coll_misc},        // COLL_P_MISC
    {19, t_prepay_unit},      // prepayment unit
    {20, t_prepay_speed},     // PREPAY_SPEED
    {24, t_avg_item},         // averaged collateral item
    {25, t_delinq_months},    // delinquency months
    {26, t_coll_i},           // collateral interest item
    {27, t_coll_misc},        // COLL_I_MISC
    {28, t_coll},             // COLL
    {31, t_expr},             // expression argument
    {38, t_treas},            // TREAS
    {43, t_avg_coll},         // AVG_COLL
    {44, t_daycount},         // DAYCOUNT
    {46, t_keyword},          // call-protection result
    {47, t_keyword},          // LOAN_ARREARAGE
    {48, t_loan_student},     // LOAN_STUDENT
    {56, t_lagmon},           // LAGMON argument
    {62, t_rating_agency},    // rating agency
    {63, t_rating_agency},    // RATING_CODE
    {70, t_cdotest_wavg},     // CDOTEST_WAVG_WITH_IDL
    {75, t_keyword},          // BOP or EOP
    {76, t_xirr},             // XIRR
    {77, t_class_forecast},   // CLASS_FORECAST
    {88, t_feature},          // FEATURE
    {90, t_rating_code},      // rating code
    {92, t_forecast_kind},    // forecast kind
    {93, t_eval_mode},        // PMT2PMT_EVAL
    {94, t_eval_mode},        // TIMESERIES_EVAL
    {95, t_dc_days_diff},     // DC_DAYS_DIFF
    {96, t_pass_thru_rate},   // PASS_THRU_RATE
    {97, t_defined},          // DEFINED
    {98, t_keyword},          // definition kind
    {99, t_errchk_level},     // error-check level
    {100, t_errchk},          // ERRCHK
    {101, t_pv_class},        // PV_CLASS_GENERIC
    {102, t_pv_class},        // PV_CLASS_PENALTY
    {105, t_loanym},          // LOANYM
    {106, t_loan_rmtg},       // LOAN_RMTG
    {107, t_coll_rmtg},       // COLL_RMTG
    {108, t_coll_student},    // COLL_STUDENT
    {109, t_pv_hedge},        // PV_HEDGE
    {110, t_stl_status},      // student-loan status
    {111, t_unmodified},      // LOAN_UNMODIFIED
    {112, t_unmodified},      // COLL_UNMODIFIED
    {113, t_unmodified},      // LOAN_MODIFIED
    {114, t_unmodified},      // COLL_MODIFIED
    {115, t_daycount_or_default}, // day count or DEFAULT
    {119, t_asset_lease},     // ASSET_LEASE, ASSET_NEXT_LEASE
    {120, t_keyword},         // forbearance method
    {121, t_addl_bvinfo_name}, // additional book-value name
    {122, t_keyword},         // book-value kind
    {123, t_addl_bvinfo},     // LOAN_ADDL_BVINFO
    {124, t_addl_bvinfo},     // COLL_ADDL_BVINFO
    {125, t_keyword},         // forbearance recovery kind
    {126, t_drsf_info},       // DRSF_INFO
    {127, t_loan_attr},       // LOAN_ATTR
    {0, nullptr},
};
