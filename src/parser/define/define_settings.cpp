// DEFINE SETTINGS (see parser/define/define_settings.h).
#include "parser/define/define_settings.h"

#include <cstring>
#include <string>

#include "api/ocmo_parse_control.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/cdo_tests.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/map_legend.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/threads/thread_access.h"
#include "parser/collateral/pool_cash_services.h"
#include "parser/driver/deal_header.h"
#include "parser/features/daycount_rates.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/front/number_or_expr.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/sections/group_refs.h"

// Reads one DEFINE SETTINGS record and stores what it asks for in the deal. The keyword's position
// in a sorted list is its code; plain_flag maps the codes of simple switches to the byte to set,
// and run_setting handles the codes that read a value, touch several fields or check for
// conflicts. The values are spread over many sub-records of the deal and, for some keywords, over
// group records. Graded errors may return, so code after them must leave the deal in a usable
// state.
const char CMO_MSG_SETTINGS_REINV_OFF_AFTER_ON[] =
    "Turning of CASHFLOW REINVESTMENT which is already turned on by explicit CDI statement";
const char CMO_MSG_SETTINGS_REINV_ON_AFTER_OFF[] =
    "Turning on CASHFLOW REINVESTMENT which is already turned of by explicit CDI statement";
const char CMO_MSG_SETTINGS_BAD_CDOTEST[] = "bad CDOTEST name for CDOTEST_IGNORE_PRINC_ACCOUNT: %s";
const char CMO_MSG_SETTINGS_REINV_CONFLICT[] =
    "For deal %.200s DEFINE SETTINGS CF_REINV_TYPE could not be combined with DEFINE SETTINGS "
    "CF_REINV_NDAYS ";
const char CMO_MSG_SETTINGS_CS_METHOD_TWICE[] =
    "Multiple definitions of credit support methodology";
const char CMO_MSG_SETTINGS_GROUP_CS_METHOD_TWICE[] =
    "Multiple definitions of group credit support methodology";
const char CMO_MSG_SETTINGS_CLASS_VECTSIZE_LATE[] =
    "MAX_CLASS_VECTSIZE must be set early in CDI before any class definitions";
const char CMO_MSG_SETTINGS_PAID_DOWN_TWICE[] =
    "For deal %.200s duplicated TRANCHE_PAID_DOWN_WHEN_DEFAULT ";
const char CMO_MSG_SETTINGS_FORB_RECOVERY[] =
    "Incorrect SETTINGS TREAT_FORBEARANCE_RECOVERY_AS. Allowed only RPL or REGULAR_RECOVERY ";
const char CMO_MSG_SETTINGS_MAP_LEGEND_TWICE[] =
    "For deal %.200s duplicated USE_ASSET_INFO_MAP_LEGEND ";
const char CMO_MSG_SETTINGS_XRS_CONFLICT[] =
    "XRS_INTEREST_SEQUENTIAL setting cannot be used with USE_MODIFIED_NETRATE_FOR_XRS";
const char CMO_MSG_SETTINGS_WTR_LATE[] =
    "settings WATERFALL_REPORT_ENABLED must be defined before payrule section";

namespace {

// An enumerator's value is the position of its keyword in settings_keyword_list, so a new keyword
// goes into both lists at the same place.
enum : int32_t {
  ST_ACCEPT_USER_CF_REINV_RATE,
  ST_ACTUALACTUAL_DENOM_METHOD,
  ST_ALLOW_BANKRUPTCY_FORECASTING,
  ST_ALLOW_GRP_ADDLCF_FORECASTING,
  ST_CASHFLOW_REINVESTMENT_ALLOWED,
  ST_CDOTEST_IGNORE_PRINC_ACCOUNT,
  ST_CDU_USES_ASOF_DATE,
  ST_CF_REINV_DAYCOUNT,
  ST_CF_REINV_NDAYS,
  ST_CF_REINV_TYPE,
  ST_CLASSIC_SUBACCOUNT,
  ST_CLUSTER_INDEPENDENT,
  ST_CMOVER_COMPATIBLE,
  ST_CREATE_XRS_GROUPS,
  ST_CREDIT_SUPPORT_OCY,
  ST_CREDIT_SUPPORT_PRORATA_BY_GROUP_LOSS,
  ST_CREDIT_SUPPORT_REPORTING,
  ST_CURRENCY_KEYWORD_ON_SUBSET_GROUP_IS_INFO_ONLY,
  ST_CUSTOM_ALLOC_NEGAM_AMOUNT,
  ST_DEAL_HANDLES_NEGAM,
  ST_DEAL_HAS_PREPAY_PENALTIES,
  ST_DEAL_HAS_PROPLEVEL_DEP,
  ST_DEAL_REQUIRE_PMT2PMT_MODE,
  ST_EXCLUDE_NONPERF_FROM_SUPPORT_BASIS,
  ST_GROUP_DIRECTED_CHILD_IMPLIED_WRITEDOWN,
  ST_INCLUDE_NOTIONAL_IN_SUPPORT_BASIS,
  ST_INCLUDE_PREPAY_PENALTY,
  ST_INFLATE_BP_SERVFEE,
  ST_INFLATE_PER_UNIT_SERVFEE,
  ST_LOSSSEV_GROSS_RECOV_INTLOSS_AFTER_PRINC,
  ST_MAX_CLASS_VECTSIZE,
  ST_MPI_DEPTH,
  ST_NEGAM_AS_NEGATIVE_SCHEDP,
  ST_NEGAM_NOT_EXPECTED,
  ST_NEGAM_PRINC_ONLY,
  ST_NO_FORECAST_FROM_INFO_ONLY_CDU,
  ST_NO_MPI,
  ST_NO_OVERRIDE_ASSET,
  ST_NO_OVERRIDE_REGULAR_ASSET,
  ST_PAYRULE_WRITEDOWN_PRORATA_ASIS,
  ST_RM_COVER_PAYMENTS_BY_RULES,
  ST_SHELF_FOR_LOANATTR,
  ST_STL_INTERIM_STATUS_NOT_ELIGIBLE_FOR_BENEFITS,
  ST_STL_INTERIM_STATUS_NO_EXTEND_MATURITY,
  ST_STL_SCHOOL_DROPOUT_KEEP_MATURITY,
  ST_TRANCHE_PAID_DOWN_WHEN_DEFAULT,
  ST_TREAT_EXCESS_LOSS_AS_NEGATIVE_RECOVERY,
  ST_TREAT_FORBEARANCE_AS_INCLUDED_IN_BALANCE,
  ST_TREAT_FORBEARANCE_AS_REALIZED_LOSS,
  ST_TREAT_FORBEARANCE_RECOVERY_AS,
  ST_TREAT_MINMAX_POINTS_AS_YM,
  ST_TREAT_NEGLIQ_AS_RPL,
  ST_TREAT_NEGLOSS_AS_RPL,
  ST_TRUNCATE_FIRST_PAYMENT,
  ST_USE_ASSET_INFO_MAP_LEGEND,
  ST_USE_MODIFIED_NETRATE_FOR_XRS,
  ST_USE_OPTIMIZED_PARSING_RULES,
  ST_USE_OPTIMIZED_PARSING_RULES_IN_CHILD,
  ST_USE_OPTIMIZED_PARSING_RULES_THIS_DEAL,
  ST_USE_PNOTE_MAIN_AS_COLLAT,
  ST_USE_UNMODIFIED_COUPON_FOR_OPTINT,
  ST_USE_UNMODIFIED_NETRATE_FOR_XRS_WAC_IO,
  ST_WATERFALL_REPORT_ENABLED,
  ST_XRS_INTEREST_SEQUENTIAL,
  ST_ZZZTMP_AVG_COLL_USED_IN_BLOCKSTAGE_WHEN,
  // Must stay last: its value is the number of keywords, which the lookup and
  // CMO_N_SETTINGS_KEYWORDS use.
  ST_COUNT,
};

} // namespace

// Sorted in byte order, as the sorted lookup mode needs. The underscore sorts after capital
// letters, which is why STL_INTERIM_STATUS_NOT_... stands before STL_INTERIM_STATUS_NO_...; a
// keyword out of place could be missed.
const char *const settings_keyword_list[] = {
    "ACCEPT_USER_CF_REINV_RATE",                     // ST_ACCEPT_USER_CF_REINV_RATE
    "ACTUALACTUAL_DENOM_METHOD",                     // ST_ACTUALACTUAL_DENOM_METHOD
    "ALLOW_BANKRUPTCY_FORECASTING",                  // ST_ALLOW_BANKRUPTCY_FORECASTING
    "ALLOW_GRP_ADDLCF_FORECASTING",                  // ST_ALLOW_GRP_ADDLCF_FORECASTING
    "CASHFLOW_REINVESTMENT_ALLOWED",                 // ST_CASHFLOW_REINVESTMENT_ALLOWED
    "CDOTEST_IGNORE_PRINC_ACCOUNT",                  // ST_CDOTEST_IGNORE_PRINC_ACCOUNT
    "CDU_USES_ASOF_DATE",                            // ST_CDU_USES_ASOF_DATE
    "CF_REINV_DAYCOUNT",                             // ST_CF_REINV_DAYCOUNT
    "CF_REINV_NDAYS",                                // ST_CF_REINV_NDAYS
    "CF_REINV_TYPE",                                 // ST_CF_REINV_TYPE
    "CLASSIC_SUBACCOUNT",                            // ST_CLASSIC_SUBACCOUNT
    "CLUSTER_INDEPENDENT",                           // ST_CLUSTER_INDEPENDENT
    "CMOVER_COMPATIBLE",                             // ST_CMOVER_COMPATIBLE
    "CREATE_XRS_GROUPS",                             // ST_CREATE_XRS_GROUPS
    "CREDIT_SUPPORT_OCY",                            // ST_CREDIT_SUPPORT_OCY
    "CREDIT_SUPPORT_PRORATA_BY_GROUP_LOSS",          // ST_CREDIT_SUPPORT_PRORATA_BY_GROUP_LOSS
    "CREDIT_SUPPORT_REPORTING",                      // ST_CREDIT_SUPPORT_REPORTING
    "CURRENCY_KEYWORD_ON_SUBSET_GROUP_IS_INFO_ONLY", // ST_CURRENCY_KEYWORD_ON_SUBSET_GROUP_IS_INFO_ONLY
    "CUSTOM_ALLOC_NEGAM_AMOUNT",                     // ST_CUSTOM_ALLOC_NEGAM_AMOUNT
    "DEAL_HANDLES_NEGAM",                            // ST_DEAL_HANDLES_NEGAM
    "DEAL_HAS_PREPAY_PENALTIES",                     // ST_DEAL_HAS_PREPAY_PENALTIES
    "DEAL_HAS_PROPLEVEL_DEP",                        // ST_DEAL_HAS_PROPLEVEL_DEP
    "DEAL_REQUIRE_PMT2PMT_MODE",                     // ST_DEAL_REQUIRE_PMT2PMT_MODE
    "EXCLUDE_NONPERF_FROM_SUPPORT_BASIS",            // ST_EXCLUDE_NONPERF_FROM_SUPPORT_BASIS
    "GROUP_DIRECTED_CHILD_IMPLIED_WRITEDOWN",        // ST_GROUP_DIRECTED_CHILD_IMPLIED_WRITEDOWN
    "INCLUDE_NOTIONAL_IN_SUPPORT_BASIS",             // ST_INCLUDE_NOTIONAL_IN_SUPPORT_BASIS
    "INCLUDE_PREPAY_PENALTY",                        // ST_INCLUDE_PREPAY_PENALTY
    "INFLATE_BP_SERVFEE",                            // ST_INFLATE_BP_SERVFEE
    "INFLATE_PER_UNIT_SERVFEE",                      // ST_INFLATE_PER_UNIT_SERVFEE
    "LOSSSEV_GROSS_RECOV_INTLOSS_AFTER_PRINC",       // ST_LOSSSEV_GROSS_RECOV_INTLOSS_AFTER_PRINC
    "MAX_CLASS_VECTSIZE",                            // ST_MAX_CLASS_VECTSIZE
    "MPI_DEPTH",                                     // ST_MPI_DEPTH
    "NEGAM_AS_NEGATIVE_SCHEDP",                      // ST_NEGAM_AS_NEGATIVE_SCHEDP
    "NEGAM_NOT_EXPECTED",                            // ST_NEGAM_NOT_EXPECTED
    "NEGAM_PRINC_ONLY",                              // ST_NEGAM_PRINC_ONLY
    "NO_FORECAST_FROM_INFO_ONLY_CDU",                // ST_NO_FORECAST_FROM_INFO_ONLY_CDU
    "NO_MPI",                                        // ST_NO_MPI
    "NO_OVERRIDE_ASSET",                             // ST_NO_OVERRIDE_ASSET
    "NO_OVERRIDE_REGULAR_ASSET",                     // ST_NO_OVERRIDE_REGULAR_ASSET
    "PAYRULE_WRITEDOWN_PRORATA_ASIS",                // ST_PAYRULE_WRITEDOWN_PRORATA_ASIS
    "RM_COVER_PAYMENTS_BY_RULES",                    // ST_RM_COVER_PAYMENTS_BY_RULES
    "SHELF_FOR_LOANATTR",                            // ST_SHELF_FOR_LOANATTR
    "STL_INTERIM_STATUS_NOT_ELIGIBLE_FOR_BENEFITS", // ST_STL_INTERIM_STATUS_NOT_ELIGIBLE_FOR_BENEFITS
    "STL_INTERIM_STATUS_NO_EXTEND_MATURITY",        // ST_STL_INTERIM_STATUS_NO_EXTEND_MATURITY
    "STL_SCHOOL_DROPOUT_KEEP_MATURITY",             // ST_STL_SCHOOL_DROPOUT_KEEP_MATURITY
    "TRANCHE_PAID_DOWN_WHEN_DEFAULT",               // ST_TRANCHE_PAID_DOWN_WHEN_DEFAULT
    "TREAT_EXCESS_LOSS_AS_NEGATIVE_RECOVERY",       // ST_TREAT_EXCESS_LOSS_AS_NEGATIVE_RECOVERY
    "TREAT_FORBEARANCE_AS_INCLUDED_IN_BALANCE",     // ST_TREAT_FORBEARANCE_AS_INCLUDED_IN_BALANCE
    "TREAT_FORBEARANCE_AS_REALIZED_LOSS",           // ST_TREAT_FORBEARANCE_AS_REALIZED_LOSS
    "TREAT_FORBEARANCE_RECOVERY_AS",                // ST_TREAT_FORBEARANCE_RECOVERY_AS
    "TREAT_MINMAX_POINTS_AS_YM",                    // ST_TREAT_MINMAX_POINTS_AS_YM
    "TREAT_NEGLIQ_AS_RPL",                          // ST_TREAT_NEGLIQ_AS_RPL
    "TREAT_NEGLOSS_AS_RPL",                         // ST_TREAT_NEGLOSS_AS_RPL
    "TRUNCATE_FIRST_PAYMENT",                       // ST_TRUNCATE_FIRST_PAYMENT
    "USE_ASSET_INFO_MAP_LEGEND",                    // ST_USE_ASSET_INFO_MAP_LEGEND
    "USE_MODIFIED_NETRATE_FOR_XRS",                 // ST_USE_MODIFIED_NETRATE_FOR_XRS
    "USE_OPTIMIZED_PARSING_RULES",                  // ST_USE_OPTIMIZED_PARSING_RULES
    "USE_OPTIMIZED_PARSING_RULES_IN_CHILD",         // ST_USE_OPTIMIZED_PARSING_RULES_IN_CHILD
    "USE_OPTIMIZED_PARSING_RULES_THIS_DEAL",        // ST_USE_OPTIMIZED_PARSING_RULES_THIS_DEAL
    "USE_PNOTE_MAIN_AS_COLLAT",                     // ST_USE_PNOTE_MAIN_AS_COLLAT
    "USE_UNMODIFIED_COUPON_FOR_OPTINT",             // ST_USE_UNMODIFIED_COUPON_FOR_OPTINT
    "USE_UNMODIFIED_NETRATE_FOR_XRS_WAC_IO",        // ST_USE_UNMODIFIED_NETRATE_FOR_XRS_WAC_IO
    "WATERFALL_REPORT_ENABLED",                     // ST_WATERFALL_REPORT_ENABLED
    "XRS_INTEREST_SEQUENTIAL",                      // ST_XRS_INTEREST_SEQUENTIAL
    "ZZZTMP_AVG_COLL_USED_IN_BLOCKSTAGE_WHEN",      // ST_ZZZTMP_AVG_COLL_USED_IN_BLOCKSTAGE_WHEN
    nullptr,
};
// The closing nullptr of the list is not counted.
const int32_t CMO_N_SETTINGS_KEYWORDS = ST_COUNT;

namespace {

constexpr int32_t kModerate = CMO_ERRCHK_MODERATE;
constexpr int32_t kExtended = CMO_ERRCHK_EXTENDED;
// Matching modes for pars_ith_name_from_list2. The short value lists below use the plain
// whole-word mode, since they are not in alphabetical order; the keyword list uses the sorted one.
constexpr int32_t kWholeWord = 2;
constexpr int32_t kSortedWholeWord = 3;
// The longest shelf name of SHELF_FOR_LOANATTR.
constexpr int32_t kShelfNameMax = 30;
// The truncation date of TRUNCATE_FIRST_PAYMENT without FROM.
constexpr int32_t kTruncateAlways = 99999999;
// Codes of the settings methodology of the credit-support model.
constexpr int8_t kCsOcy = -3;
constexpr int8_t kCsProrataByGroupLoss = -4;
// Group negative-amortisation treatments.
constexpr int32_t kNegamAsNegativeSchedp = 1;
constexpr int32_t kNegamNotExpected = 2;
// Forbearance treatments (TREAT_FORBEARANCE_AS_...).
constexpr uint8_t kForbRealizedLoss = 1;
constexpr uint8_t kForbIncludedInBalance = 2;
// The MPI option bit NO_MPI clears.
constexpr uint8_t kMpiOptionBit = 2;
// The bit of the alternate-collateral option word that asks for map legends.
constexpr int32_t kMapLegendOption = 1;
// The CDO tests whose principal account may be ignored: MD_AVG_DEBT_RATING,
// MD_AVG_DEBT_RATING_NP, FT_AVG_DEBT_RATING, FT_AVG_DEBT_RATING_NP.
constexpr int32_t kIgnorablePrincTests[] = {1, 5, 8, 9};

// The position is stored as the group's reinvestment type, ALL as 0 up to NONE as 3, so reordering
// the names would change stored codes.
const char *const kReinvTypes[] = {"ALL", "INTEREST_ONLY", "PRINCIPAL_ONLY", "NONE", nullptr};
// The position is stored as the step of the inflation record: EVEN 0, YEAREND 1.
const char *const kInflationSteps[] = {"EVEN", "YEAREND", nullptr};
const char *const kInflationBases[] = {"DEALORIG", "FORECASTPER", nullptr};
// The positions are the case labels in truncate_first_payment.
const char *const kStudentLoanTruncations[] = {"ISP", "SAP", "CONSFEE", nullptr};

// The group record of a number read from the record; a number without one is reported. NULL
// when the error came back.
group *settings_group(cmop deal, int32_t groupno) {
  // A negative number is taken as one whose error was already reported, so it is not reported
  // again.
  if (groupno < 0) return nullptr;
  // The upper bound is tested before the lookup, so with a top group of 3, group 4 is reported
  // without asking for its record.
  group *g = groupno <= deal->top_groupno ? cm_group_at(deal, groupno) : nullptr;
  if (!g) cm_group_errdieno(deal, groupno);
  return g;
}

// The keywords that only switch a flag on: the flag, or NULL for a keyword with a value.
uint8_t *plain_flag(cmop deal, int32_t code) {
  cmo_settings_fields &s = deal->settings;
  // Returns an address instead of setting the flag, so that cm_pars_define_settings does the one
  // store for these keywords. A new on-only keyword needs just a case here; one that reads a value
  // belongs in run_setting, because nothing after the keyword is read for a plain flag.
  switch (code) {
  case ST_ALLOW_BANKRUPTCY_FORECASTING: return &s.allow_bankruptcy_forecasting;
  case ST_CDU_USES_ASOF_DATE: return &deal->clock.cdu_uses_asof_date;
  case ST_CLASSIC_SUBACCOUNT: return &deal->items.rules.run.classic_subaccount;
  case ST_CLUSTER_INDEPENDENT: return &s.cluster_independent;
  case ST_CREATE_XRS_GROUPS: return &deal->pseudo.cmo_create_xrs_groups;
  case ST_CURRENCY_KEYWORD_ON_SUBSET_GROUP_IS_INFO_ONLY:
    return &deal->run.subset_currency_info_only;
  case ST_CUSTOM_ALLOC_NEGAM_AMOUNT: return &deal->items.rules.classes.custom_alloc_negam_amount;
  case ST_DEAL_HANDLES_NEGAM: return &s.deal_handles_negam;
  case ST_DEAL_HAS_PREPAY_PENALTIES: return &s.deal_has_prepay_penalties;
  case ST_DEAL_HAS_PROPLEVEL_DEP: return &s.deal_has_proplevel_dep;
  case ST_DEAL_REQUIRE_PMT2PMT_MODE: return &s.deal_require_pmt2pmt_mode;
  case ST_EXCLUDE_NONPERF_FROM_SUPPORT_BASIS: return &s.exclude_nonperf_from_support_basis;
  case ST_GROUP_DIRECTED_CHILD_IMPLIED_WRITEDOWN: return &s.group_directed_child_implied_writedown;
  case ST_INCLUDE_NOTIONAL_IN_SUPPORT_BASIS: return &s.include_notional_in_support_basis;
  case ST_LOSSSEV_GROSS_RECOV_INTLOSS_AFTER_PRINC:
    return &s.losssev_gross_recov_intloss_after_princ;
  case ST_NEGAM_PRINC_ONLY: return &deal->items.rules.run.negam_princ_only;
  case ST_PAYRULE_WRITEDOWN_PRORATA_ASIS: return &deal->items.rules.classes.writedown_prorata_asis;
  case ST_RM_COVER_PAYMENTS_BY_RULES: return &s.rm_cover_payments_by_rules;
  case ST_STL_INTERIM_STATUS_NOT_ELIGIBLE_FOR_BENEFITS:
    return &s.stl_interim_status_not_eligible_for_benefits;
  case ST_STL_INTERIM_STATUS_NO_EXTEND_MATURITY: return &s.stl_interim_status_no_extend_maturity;
  case ST_STL_SCHOOL_DROPOUT_KEEP_MATURITY: return &s.stl_school_dropout_keep_maturity;
  case ST_TREAT_EXCESS_LOSS_AS_NEGATIVE_RECOVERY: return &s.treat_excess_loss_as_negative_recovery;
  case ST_TREAT_MINMAX_POINTS_AS_YM: return &s.treat_minmax_points_as_ym;
  case ST_ZZZTMP_AVG_COLL_USED_IN_BLOCKSTAGE_WHEN:
    return &s.zzztmp_avg_coll_used_in_blockstage_when;
  // NULL sends the code on to run_setting.
  default: return nullptr;
  }
}

// YES 1, NO 2; 0 after a refused word that came back.
uint8_t yes1_no2(cmop deal) {
  const int32_t yes = pars_yes_no(deal);
  // NO is stored as 2 so that it stays distinct from 0, the result for a refused word.
  return yes < 0 ? 0 : static_cast<uint8_t>(yes ? 1 : 2);
}

// Stores the new mode even after a conflict is reported, provided that the graded error returns,
// so the later statement wins.
void cashflow_reinvestment_allowed(cmop deal) {
  const int32_t yes = pars_yes_no(deal);
  if (yes < 0) return;
  const int8_t state = deal->hdr.cmo_cf_reinv_mode;
  if (!yes) {
    // This is an ordered comparison: the modes from CMO_REINV_IMPLICIT_BY_RECORD upward count as
    // already on, so the order of the mode constants matters here.
    if (state >= CMO_REINV_IMPLICIT_BY_RECORD)
      cm_graded_errdief(deal, kExtended, "%s", CMO_MSG_SETTINGS_REINV_OFF_AFTER_ON);
    cm_set_cf_reinv_mode(deal, CMO_REINV_SETTING_OFF);
    return;
  }
  // Just an earlier explicit NO conflicts with YES; from other modes reinvestment is switched on
  // without a message.
  if (state == CMO_REINV_SETTING_OFF)
    cm_graded_errdief(deal, kExtended, "%s", CMO_MSG_SETTINGS_REINV_ON_AFTER_OFF);
  cm_set_cf_reinv_mode(deal, CMO_REINV_SETTING_ON);
}

// The code of a CDO test name in the deal's list (the built-in names when the deal has none
// made yet); -1 when no entry bears it.
int32_t cdotest_code(cmop deal, const std::string &name) {
  const cmo_item_records &r = deal->items.records;
  // Once the deal has its own list, the built-in names are no longer consulted, and the position
  // in the deal's list is the code.
  if (r.cdotest_names) {
    // Empty slots are passed over without shifting the codes: a name in slot 5 has code 5 even
    // when slot 4 is empty.
    for (int32_t i = 0; i < r.n_cdotest_names; ++i)
      if (r.cdotest_names[i] && name == r.cdotest_names[i]) return i;
    return -1;
  }
  for (int32_t i = 0; i < CMO_N_BUILTIN_CDOTESTS; ++i)
    if (name == lcl_cdotest_name_list[i]) return i;
  return -1;
}

// Accepts a quoted test name, turns it into a code with cdotest_code and marks that test in the
// deal's flag array. Names outside kIgnorablePrincTests are refused, even when they are real
// tests.
void cdotest_ignore_princ_account(cmop deal) {
  pars_skip_blanks(deal);
  char *copy = nullptr;
  cm_pars_quoted_string(deal, &copy, 1, 0, "DEFINE SETTINGS", "CDOTEST_IGNORE_PRINC_ACCOUNT");
  const std::string name = copy ? copy : "";
  // The parser's copy is released before the error below, which may not return; the message uses
  // the string's own text.
  orvexsys_free(copy, 0, &deal->ctx);
  const int32_t code = cdotest_code(deal, name);
  bool ignorable = false;
  // An unknown name has code -1, which is not in the list, so it fails the same test as a known
  // but unsuitable one. It also keeps -1 from being used as an array index below.
  for (int32_t c : kIgnorablePrincTests) ignorable = ignorable || c == code;
  if (!ignorable) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SETTINGS_BAD_CDOTEST, name.c_str());
    return;
  }
  // The code is one of 1, 5, 8 and 9 here, so it is a valid position as long as the array has at
  // least ten entries.
  if (deal->cdotest_flags) deal->cdotest_flags[code] = CMO_CDOTEST_IGNORE_PRINC_ACCOUNT;
}

void cf_reinv_daycount(cmop deal) {
  pars_skip_blanks(deal);
  deal->settings.cf_reinv_daycount = cmo_pars_daycount(deal, nullptr, 1, nullptr);
}

// CF_REINV_NDAYS and CF_REINV_TYPE exclude each other; both values are stored before the check.
void reinv_conflict(cmop deal) {
  cm_graded_errdief(deal, kModerate, CMO_MSG_SETTINGS_REINV_CONFLICT, deal->deal_name.c_str());
}

void cf_reinv_ndays(cmop deal) {
  const int32_t n = pars_longint(deal);
  // Stored plus one so that 0 can mean not given: a written 0 becomes 1 and a written 2 becomes 3.
  // Readers must subtract one, and cf_reinv_type tests for a value above 0.
  cm_collat_run(deal).cf_reinv_ndays = n + 1;
  if (deal->items.cf_reinv_type_set) reinv_conflict(deal);
}

// Reads an optional group and then the type. Without GROUP the type goes to group 0.
void cf_reinv_type(cmop deal) {
  pars_skip_blanks(deal);
  const int32_t groupno = pars_maybe_word(deal, "GROUP") ? cm_pars_group(deal) : 0;
  pars_skip_blanks(deal);
  const int32_t code = pars_ith_name_from_list2(deal, kReinvTypes, 0, 1, kWholeWord, -1);
  group *g = settings_group(deal, groupno);
  // Both parts must be good before anything is stored, so a refused record does not set
  // cf_reinv_type_set and cannot cause a later conflict with CF_REINV_NDAYS.
  if (code < 0 || !g) return;
  deal->items.cf_reinv_type_set = 1;
  g->gp_cf_reinv_type = static_cast<int8_t>(code);
  // The run record may not exist yet, which means that no day count was given. Testing in both
  // functions catches the conflict in either order of the two settings.
  if (deal->collrun && deal->collrun->cf_reinv_ndays > 0) reinv_conflict(deal);
}

// CREDIT_SUPPORT_OCY and CREDIT_SUPPORT_PRORATA_BY_GROUP_LOSS: deal-wide, or for every group
// listed after GROUP. A methodology set twice is reported only for a deal without parent deal.
void credit_support_method(cmop deal, int8_t method) {
  pars_skip_blanks(deal);
  const bool report = !deal->parent;
  if (!pars_maybe_word(deal, "GROUP")) {
    int8_t &m = deal->credit_model.cmo_credit_support_method;
    // 0 means that no method was chosen. The same method given twice is reported too, and the new
    // one is stored afterwards if the error returns.
    if (report && m != 0)
      cm_graded_errdief(deal, kExtended, "%s", CMO_MSG_SETTINGS_CS_METHOD_TWICE);
    m = method;
    return;
  }
  // At least one group is required after GROUP, hence the test at the end. In a list of groups 1
  // and 2, both get the method; a bad number ends the loop but leaves the groups before it set.
  do {
    group *g = settings_group(deal, cm_pars_group(deal));
    if (!g) return;
    if (report && g->gp_cs_method != 0)
      cm_graded_errdief(deal, kExtended, "%s", CMO_MSG_SETTINGS_GROUP_CS_METHOD_TWICE);
    g->gp_cs_method = method;
  } while (pars_data_remains(deal));
}

// Requires LIMITED or FULL. A refused word leaves the earlier choice in place.
void credit_support_reporting(cmop deal) {
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "LIMITED")) {
    deal->credit_model.cmo_credit_support_reporting_limited = 1;
    return;
  }
  if (pars_exact(deal, "FULL")) deal->credit_model.cmo_credit_support_reporting_limited = 0;
}

// Two fields carry this setting and are written together: the settings flag, and the deal's own
// field with the code that marks the setting as its source.
void include_prepay_penalty(cmop deal) {
  deal->settings.include_prepay_penalty = 1;
  deal->include_prepaypenalty = CMO_SETTINGS_PREPAY_PENALTY_WORD;
}

// Reads a number or expression, then the step word and then an optional base word, into the record
// for basis-point or per-unit fees that the caller passes.
void inflate_servfee(cmop deal, cmo_servfee_inflation &f) {
  pars_skip_blanks(deal);
  free_expr_unlink(f.expr);
  // Cleared at once so that the record does not keep a freed pointer if reading the new expression
  // ends in an error.
  f.expr = nullptr;
  double rate = 0.0;
  f.expr = cm_pars_num_or_expr(deal, &rate);
  // The record holds either an expression or a constant: with an expression the rate is 0,
  // otherwise expr is NULL and the rate is the number read.
  f.rate = f.expr ? 0.0 : rate;
  f.given = 1;
  pars_skip_blanks(deal);
  const int32_t step = pars_ith_name_from_list2(deal, kInflationSteps, 0, 1, kWholeWord, -1);
  // The rate is already stored and marked as given at this point; a refused step word leaves the
  // step and base as they were.
  if (step < 0) return;
  f.step = static_cast<uint8_t>(step);
  pars_skip_blanks(deal);
  const int32_t base = pars_ith_name_from_list2(deal, kInflationBases, 0, 0, kWholeWord, -1);
  if (base == 1) f.base = 1;
}

void max_class_vectsize(cmop deal) {
  const int32_t n = pars_longint(deal);
  int32_t &limit = deal->items.cmo_class_limit;
  // A limit other than 0 means that it is already fixed, so a second MAX_CLASS_VECTSIZE is refused
  // as well and the first value stays.
  if (limit != 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_SETTINGS_CLASS_VECTSIZE_LATE);
    return;
  }
  limit = n;
}

// NEGAM_AS_NEGATIVE_SCHEDP and NEGAM_NOT_EXPECTED share one field of the group, so for the same
// group the later one replaces the earlier.
void negam_treatment(cmop deal, int32_t mode) {
  pars_skip_blanks(deal);
  if (group *g = settings_group(deal, cm_pars_maybe_group(deal))) g->gp_negam_mode = mode;
}

void no_forecast_from_info_only_cdu(cmop deal) {
  pars_skip_blanks(deal);
  // Storing 0 for FALSE is not the same as leaving the setting out:
  // cm_no_forecast_from_info_only_cdu works out a default when nothing was given.
  deal->settings.no_forecast_from_info_only_cdu = pars_maybe_word(deal, "FALSE") ? 0 : 1;
}

// In the deal file and the latest update file the last record wins; while older update files
// are replayed the name the latest one gave stays.
void shelf_for_loanattr(cmop deal) {
  pars_skip_blanks(deal);
  // One byte more than the longest name, for the closing NUL.
  char name[kShelfNameMax + 1];
  if (pars_name_expand(deal, name, ' ', 1, kShelfNameMax, "SHELF_FOR_LOANATTR") < 1) return;
  std::string &shelf = deal->settings.shelf_for_loanattr;
  // Clearing here lets the next line store the new name. When the two dates differ, the name is
  // stored just if there is none yet.
  if (deal->clock.cdu_date == deal->clock.latest_cdu_date) shelf.clear();
  if (shelf.empty()) shelf = name;
}

// Holds one expression for the deal; a second definition replaces the first after the duplicate is
// reported.
void tranche_paid_down_when_default(cmop deal) {
  exprp &when = deal->settings.tranche_paid_down_when_default;
  // The old expression is freed and its pointer cleared before the report, because the report may
  // not return and the deal would otherwise keep a dangling pointer.
  if (when) {
    free_expr_unlink(when);
    when = nullptr;
    cm_graded_errdief(deal, kModerate, CMO_MSG_SETTINGS_PAID_DOWN_TWICE, deal->deal_name.c_str());
  }
  pars_skip_blanks(deal);
  // The expression is optimised unless the deal has switched rule optimisation off.
  when = cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 1);
  cm_pars_end_expr(deal);
}

// Both forbearance treatment fields: the loan parsers' default and the one the rules read.
void forbearance_treatment(cmop deal, uint8_t treatment) {
  deal->coll.forb_default_treatment = treatment;
  deal->store.forb_setting = treatment;
}

void forbearance_recovery(cmop deal) {
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "RPL")) {
    deal->coll.forb_recovery_rpl = 1;
    return;
  }
  if (pars_maybe_word(deal, "REGULAR_RECOVERY")) return;
  // Reached for a word that is neither RPL nor REGULAR_RECOVERY; the recovery field is not
  // changed.
  cm_graded_errdief(deal, kExtended, "%s", CMO_MSG_SETTINGS_FORB_RECOVERY);
}

// TRUNCATE_FIRST_PAYMENT [ISP | SAP | CONSFEE] [FROM date] [EXCLUDE DEFAULTS]; EXCLUDE belongs
// to the plain form only.
void truncate_first_payment(cmop deal) {
  pars_skip_blanks(deal);
  // Gives 0 to 2 for a student-loan part and -1 for the plain form, which then takes the default
  // case below.
  const int32_t kind =
      pars_ith_name_from_list2(deal, kStudentLoanTruncations, 0, 0, kWholeWord, -1);
  // This stays the date when FROM is missing, for the plain form and for the three parts alike.
  int32_t date = kTruncateAlways;
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "FROM")) {
    pars_skip_blanks(deal);
    date = pars_date_chk_errlevel(deal, CMO_ERRCHK_FATAL);
  }
  cmo_settings_fields &s = deal->settings;
  // The three parts return here, each with its own date, so the plain truncation date and EXCLUDE
  // are not touched for them. ISP FROM a date sets truncate_isp_date alone.
  switch (kind) {
  case 0: s.truncate_isp_date = date; return;
  case 1: s.truncate_sap_date = date; return;
  case 2: s.truncate_consfee_date = date; return;
  default: break;
  }
  deal->run.truncate_first_pmt = date;
  pars_skip_blanks(deal);
  // After EXCLUDE the word DEFAULTS is required; a record without EXCLUDE skips that test.
  if (pars_maybe_word(deal, "EXCLUDE") && pars_exact_word(deal, "DEFAULTS"))
    deal->run.truncate_excl_defaults = 1;
}

void use_asset_info_map_legend(cmop deal) {
  std::string &legend = deal->loandata.map_legend;
  if (!legend.empty()) {
    // The old legend is dropped before the duplicate is reported; if the report returns, the new
    // text takes its place.
    legend.clear();
    cm_graded_errdief(deal, kModerate, CMO_MSG_SETTINGS_MAP_LEGEND_TWICE, deal->deal_name.c_str());
  }
  pars_skip_blanks(deal);
  char *copy = nullptr;
  cm_pars_quoted_string(deal, &copy, 1, 1, "parsing USE_ASSET_INFO_MAP_LEGEND ", "");
  // The text is copied before the parser's buffer is released; a missing copy leaves an empty
  // legend.
  legend = copy ? copy : "";
  orvexsys_free(copy, 0, &deal->ctx);
  const OCMOMISC_ALTERCOLLAT *altc = deal->cmo_altercollatp;
  if (altc && (altc->altc_reremic_info_from & kMapLegendOption))
    cm_load_maplegnd_idl(nullptr, deal);
}

// The two XRS settings exclude each other.
void xrs_setting(cmop deal, uint8_t &flag, uint8_t other) {
  // Just the rival setting is tested, so repeating the same keyword is accepted. On a conflict the
  // first of the two settings stays on.
  if (other) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_SETTINGS_XRS_CONFLICT);
    return;
  }
  flag = 1;
}

// The optimised-parsing bits, and the library's parse control that reads them, installed in the
// deal's settings copy when the caller installed no function there.
void optimized_parsing(cmop deal, uint8_t bit) {
  // The bits are added, so the setting for children and the one for this deal can be on together,
  // in either order.
  deal->settings.optimized_parsing |= bit;
  // The qualified name picks the altu member of the base cmo_lasting, which the function is
  // installed in; it may be NULL.
  cmo_altu_settings *own = deal->cmo_lasting::altu;
  // A parse control that is already installed is kept; the bit is stored nevertheless.
  if (own && !own->altu_parse_control_fcn)
    own->altu_parse_control_fcn =
        reinterpret_cast<ocmo_callback_fcn>(&ocmo_use_optimized_parse_control_fcn);
}

// The choice is recorded in the settings, the feature bits, the run fields of this deal and of its
// top deal, and group 0. These copies are written together; changing one alone would let their
// readers disagree.
void use_unmodified_coupon_for_optint(cmop deal) {
  deal->settings.use_unmodified_coupon_for_optint = 1;
  deal->store.coll_feature_bits |= CMO_FEATURE_UNMODIFIED_RATE;
  // The top deal is marked too, so that code holding just that record sees the choice made in a
  // child deal.
  cm_thread_get_matriarch_cmop(deal)->run.use_unmodified_coupon_for_optint = 1;
  deal->run.use_unmodified_coupon_for_optint = 1;
  if (group *g = settings_group(deal, 0)) g->gp_unmodified_coupon_for_optint = 1;
}

// Sets the same feature bit as USE_UNMODIFIED_COUPON_FOR_OPTINT, so that bit alone does not tell
// which of the two settings was given.
void use_unmodified_netrate_for_xrs_wac_io(cmop deal) {
  deal->pseudo.cmo_use_unmodified_netrate_for_xrs_wac_io = 1;
  deal->store.coll_feature_bits |= CMO_FEATURE_UNMODIFIED_RATE;
}

// Ignored once a payment-rule section has been read.
void waterfall_report_enabled(cmop deal) {
  // A late setting is reported and, if the error returns, dropped; an earlier value of the flag
  // stays.
  if (deal->hdr.payrules_seen) {
    cm_graded_errdief(deal, kModerate, "%s", CMO_MSG_SETTINGS_WTR_LATE);
    return;
  }
  deal->items.rules.wtr.report_enabled = 1;
}

// The keywords with a value, or with more to do than a flag.
void run_setting(cmop deal, int32_t code) {
  cmo_settings_fields &s = deal->settings;
  cmo_pseudo_fields &p = deal->pseudo;
  // Handles the codes for which plain_flag gave NULL. The cursor stands after the keyword, and
  // each handler reads its own value from there.
  switch (code) {
  case ST_ACCEPT_USER_CF_REINV_RATE: s.accept_user_cf_reinv_rate = yes1_no2(deal); return;
  // The braces give m a scope of its own; without them the later case labels would jump over its
  // initialisation, which C++ does not allow.
  case ST_ACTUALACTUAL_DENOM_METHOD: {
    pars_skip_blanks(deal);
    const int32_t m = pars_ith_name_from_list2(deal, actualactual_denom_list, 0, 1, kWholeWord, -1);
    // The position in actualactual_denom_list is the stored method, so that list's order fixes the
    // codes. A refused word leaves the method unchanged.
    if (m >= 0) deal->conv.actualactual_denom_method = static_cast<uint8_t>(m);
    return;
  }
  case ST_ALLOW_GRP_ADDLCF_FORECASTING:
    pars_skip_blanks(deal);
    // The word RPL is required after this keyword; without it the flag is not set.
    if (pars_exact(deal, "RPL")) s.allow_grp_addlcf_forecasting = 1;
    return;
  case ST_CASHFLOW_REINVESTMENT_ALLOWED: cashflow_reinvestment_allowed(deal); return;
  case ST_CDOTEST_IGNORE_PRINC_ACCOUNT: cdotest_ignore_princ_account(deal); return;
  case ST_CF_REINV_DAYCOUNT: cf_reinv_daycount(deal); return;
  case ST_CF_REINV_NDAYS: cf_reinv_ndays(deal); return;
  case ST_CF_REINV_TYPE: cf_reinv_type(deal); return;
  case ST_CMOVER_COMPATIBLE: cm_test_deal_incompatible_with_old_subs(deal); return;
  case ST_CREDIT_SUPPORT_OCY: credit_support_method(deal, kCsOcy); return;
  case ST_CREDIT_SUPPORT_PRORATA_BY_GROUP_LOSS:
    credit_support_method(deal, kCsProrataByGroupLoss);
    return;
  case ST_CREDIT_SUPPORT_REPORTING: credit_support_reporting(deal); return;
  case ST_INCLUDE_PREPAY_PENALTY: include_prepay_penalty(deal); return;
  case ST_INFLATE_BP_SERVFEE: inflate_servfee(deal, s.inflate_bp_servfee); return;
  case ST_INFLATE_PER_UNIT_SERVFEE: inflate_servfee(deal, s.inflate_per_unit_servfee); return;
  case ST_MAX_CLASS_VECTSIZE: max_class_vectsize(deal); return;
  // The low eight bits are kept to fit the field: 255 is stored as 255 and 256 as 0.
  case ST_MPI_DEPTH: s.mpi_depth = static_cast<uint8_t>(pars_longint(deal) & 0xff); return;
  case ST_NEGAM_AS_NEGATIVE_SCHEDP: negam_treatment(deal, kNegamAsNegativeSchedp); return;
  case ST_NEGAM_NOT_EXPECTED: negam_treatment(deal, kNegamNotExpected); return;
  case ST_NO_FORECAST_FROM_INFO_ONLY_CDU: no_forecast_from_info_only_cdu(deal); return;
  // Clears one bit and keeps the others: options 3 become 1. The cast is there because ~ works on
  // an int.
  case ST_NO_MPI: s.mpi_options &= static_cast<uint8_t>(~kMpiOptionBit); return;
  // This keyword and the next share one field, 1 for assets in general and 2 for regular assets,
  // so the later record replaces the earlier.
  case ST_NO_OVERRIDE_ASSET: s.no_override_asset = 1; return;
  case ST_NO_OVERRIDE_REGULAR_ASSET: s.no_override_asset = 2; return;
  case ST_SHELF_FOR_LOANATTR: shelf_for_loanattr(deal); return;
  case ST_TRANCHE_PAID_DOWN_WHEN_DEFAULT: tranche_paid_down_when_default(deal); return;
  case ST_TREAT_FORBEARANCE_AS_INCLUDED_IN_BALANCE:
    forbearance_treatment(deal, kForbIncludedInBalance);
    return;
  case ST_TREAT_FORBEARANCE_AS_REALIZED_LOSS:
    forbearance_treatment(deal, kForbRealizedLoss);
    return;
  case ST_TREAT_FORBEARANCE_RECOVERY_AS: forbearance_recovery(deal); return;
  // Shares its field with TREAT_NEGLOSS_AS_RPL, 2 here and 1 there; the later of the two wins.
  case ST_TREAT_NEGLIQ_AS_RPL: s.negloss_as_rpl = 2; return;
  case ST_TREAT_NEGLOSS_AS_RPL: s.negloss_as_rpl = 1; return;
  case ST_TRUNCATE_FIRST_PAYMENT: truncate_first_payment(deal); return;
  case ST_USE_ASSET_INFO_MAP_LEGEND: use_asset_info_map_legend(deal); return;
  case ST_USE_MODIFIED_NETRATE_FOR_XRS:
    // The first argument is the flag to set and the second the rival's current value;
    // XRS_INTEREST_SEQUENTIAL below passes the same pair the other way round, so the conflict is
    // found in either order.
    xrs_setting(deal, p.cmo_use_modified_netrate_for_xrs, p.cmo_xrs_interest_sequential);
    return;
  // These two keywords have the same effect: both set the bit for child deals and leave the one
  // for this deal alone.
  case ST_USE_OPTIMIZED_PARSING_RULES:
  case ST_USE_OPTIMIZED_PARSING_RULES_IN_CHILD:
    optimized_parsing(deal, CMO_OPTIMIZED_PARSE_CHILDREN);
    return;
  case ST_USE_OPTIMIZED_PARSING_RULES_THIS_DEAL:
    optimized_parsing(deal, CMO_OPTIMIZED_PARSE_THIS_DEAL);
    return;
  case ST_USE_PNOTE_MAIN_AS_COLLAT: s.use_pnote_main_as_collat = yes1_no2(deal); return;
  case ST_USE_UNMODIFIED_COUPON_FOR_OPTINT: use_unmodified_coupon_for_optint(deal); return;
  case ST_USE_UNMODIFIED_NETRATE_FOR_XRS_WAC_IO:
    use_unmodified_netrate_for_xrs_wac_io(deal);
    return;
  case ST_WATERFALL_REPORT_ENABLED: waterfall_report_enabled(deal); return;
  case ST_XRS_INTEREST_SEQUENTIAL:
    xrs_setting(deal, p.cmo_xrs_interest_sequential, p.cmo_use_modified_netrate_for_xrs);
    return;
  default: return;
  }
}

} // namespace

void cm_pars_define_settings(cmop deal) {
  pars_skip_blanks(deal);
  // The list position that comes back is the ST_ code, since the list and the enum have the same
  // order.
  const int32_t code =
      pars_ith_name_from_list2(deal, settings_keyword_list, ST_COUNT, 1, kSortedWholeWord, -1);
  // An unknown keyword whose error came back changes nothing in the deal.
  if (code < 0) return;
  // The flag is tried first; a keyword handled here does not reach run_setting.
  if (uint8_t *flag = plain_flag(deal, code)) {
    *flag = 1;
    return;
  }
  run_setting(deal, code);
}

int cm_no_forecast_from_info_only_cdu(const cmo *deal) {
  const int8_t given = deal->settings.no_forecast_from_info_only_cdu;
  // An explicit setting decides for this deal, whatever its parents have.
  if (given != CMO_SETTING_NOT_GIVEN) return given;
  // Without a setting the answer depends on the depth: 1 for a deal without a parent and for its
  // direct children, 0 for deals nested deeper. The first test also keeps a missing parent from
  // being followed.
  return !deal->parent || !deal->parent->parent ? 1 : 0;
}
