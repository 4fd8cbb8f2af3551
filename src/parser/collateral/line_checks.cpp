// Collateral line checks and deal term maxima.
#include "parser/collateral/line_checks.h"

#include <algorithm>
#include <string>

#include "api/ocmo_parse_control.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/loan_data.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"
#include "deal/threads/thread_access.h"
#include "parser/collateral/extended_agency_data.h"
#include "parser/collateral/pending_errors.h"
#include "parser/collateral/partial_groups.h"
#include "parser/collateral/pool_delay_days.h"
#include "parser/collateral/pool_line_values.h"
#include "parser/collateral/pool_liveness.h"
#include "parser/features/loan_dates.h"
#include "parser/features/student_loan_terms.h"
#include "parser/front/tolerance_values.h"
#include "parser/records/deal_texts.h"
#include "util/calendar.h"

const char CMO_MSG_UNMODIFIED_ARM[] =
    "For deal %.200s loan %s ARM not allowed for deal that uses UNMODIFIED loan info";
const char CMO_MSG_ZERO_ORIGBAL[] = "Loan %s has zero origbal but non-zero factor";
const char CMO_MSG_REMTERM_MAX[] =
    "For deal %.200s loan %s remaining term %d exceeds max limit: %d";
const char CMO_MSG_REMTERM_ALLOWED[] =
    "For deal %.200s loan %s remaining term %d exceeds allowed max %d";
const char CMO_MSG_REVMORT_PCT[] = "For deal %.200s REVERSE_MORTGAGE loan %s different PCT "
                                   "principal and interest are not supported";
const char CMO_MSG_BAD_CDU_WALA[] = "Bad CDU wala of %d for loan %s, expected %d from REAL_COLLAT";
const char CMO_MSG_NEGAM_NO_RULES[] =
    "Loan %s can negam ( reset freq = %d, %d, N till reset = %d, %d, pmt cap = %.f ) but there "
    "are no payrules to handle the negam - possibly an error.";

namespace {

// Bits of the settings that the checks test.
constexpr int32_t kClearArmParamsBit = 4096;
constexpr int32_t kExtendedAgencyDataBit = 16;
constexpr uint8_t kAmortSchedule = 3;      // pi_amort_type of AMORT SCHEDULE
constexpr uint8_t kGtpmPrefunded = 4;      // pi_gtpm_kind of a prefunded loan
constexpr int32_t kStructuringOrigbalOne = 2; // the structuring mode that gives origbal 1.0
// The TOLERANCE NEGAM value from which negative amortisation needs no rules, and the payment
// cap from which a loan is taken not to amortise negatively in earnest.
constexpr double kNegamToleranceAll = 100.0;
constexpr double kNegamPmtCapLimit = 50.0;

// A REAL_COLLAT deal file is read and an update file is to follow (its lines will restate the
// pools).
bool update_follows(const cmo *deal) {
  return deal->hdr.real_collat && deal->rec_file_kind == CMO_PARSE_DEAL_FILE &&
         deal->coll.latest_cdu_found;
}

// The agencies whose extended data an agency pool-data file gives.
bool has_extended_agency_data(int32_t agency) {
  return agency == 0 || agency == 1 || agency == 2 || agency == 7 || agency == 94 || agency == 95;
}

// A deal whose formulas read the UNMODIFIED loan information of a group takes no indexed
// ARM loan into that group (the ARM terms of the modification would not be seen there).
void unmodified_groups(cmop deal, pool *pip) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_MODERATE) || !deal->items.uses_coll_um) return;
  if (!pip->pi_armp || pip->pi_armp->piarm_index_code < 0) return;
  for (int32_t g = 0; g <= deal->top_groupno; ++g) {
    const group *gr = deal->v_groups ? deal->v_groups[g] : nullptr;
    if (!gr || !gr->um_used || !cm_pool_is_in_group_collatper(deal, pip, g, -1)) continue;
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_UNMODIFIED_ARM, deal->deal_name.c_str(),
                      pip->pi_pnum);
    return;
  }
}

// A reverse mortgage pays principal and interest at one percentage; a second one is
// replaced by the first.
void reverse_mortgage_pct(cmop deal, pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (!s || !s->cmpiserv_pirmlp || pip->pi_pct == pip->pi_int_pct) return;
  if (pip->pi_factor != 0)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_REVMORT_PCT, deal->deal_name.c_str(),
                      pip->pi_pnum);
  pip->pi_int_pct = pip->pi_pct;
}

// An update line of a scheduled loan must age from the deal file's age; the line's age
// is only reported, not changed.
void scheduled_update_age(cmop deal, const cm_line_check_args &a) {
  pool *pip = a.pip;
  if (!a.prev_pip || pip->pi_amort_type != kAmortSchedule) return;
  if (pip->pi_pars_wala == CMO_PI_UNSET_INT) pip->pi_pars_wala = 0;
  const int32_t expected = a.prev_pip->pi_pars_wala + deal->clock.startper - 1;
  if (pip->pi_pars_wala == expected || pip->pi_factor <= 0) return;
  cm_graded_errdief(deal, cm_loan_update_check_level(deal), CMO_MSG_BAD_CDU_WALA,
                    pip->pi_pars_wala, pip->pi_pnum, expected);
}

bool partial_mode_counts(const cmo *deal, int32_t groupno) {
  return !cm_partial_groups_in_force(deal) || groupno == 0 ||
         cm_group_in_partial_groups_list(deal, groupno);
}

// Live mega pools are counted; mega pools and R lines are offered for conversion into a
// reference to their underlying deal. Returns true when one was converted.
bool mega_and_r_lines(cmop deal, const cm_line_check_args &a) {
  pool *pip = a.pip;
  const bool mega = pip->pi_mega == 1 && a.with_phase;
  if (!mega && a.line_kind != 'R') return false;
  if (mega && cm_pool_live_tail(pip) && partial_mode_counts(deal, pip->pi_groupno)) {
    ++deal->coll.n_live_megas;
    cm_thread_get_matriarch_cmop(deal)->coll.has_live_megas = 1;
  }
  return cm_convert_mega_to_reremic(deal, pip, a.line_kind, 1) != 0;
}

// The library's optimised parse control saves the extended agency data of a deal it averages
// below a top deal opened with sample collateral (mode 1 over mode 3 or 7).
bool optimized_parse_skips_agency_data(cmop deal) {
  const cmo_altu_settings *own = deal->cmo_lasting::altu;
  const auto optimized = reinterpret_cast<ocmo_callback_fcn>(&ocmo_use_optimized_parse_control_fcn);
  if (!own || own->altu_parse_control_fcn != optimized) return false;
  const int mode = deal->open_mode;
  return cm_thread_get_matriarch_cmop(deal)->open_mode == 1 && (mode == 3 || mode == 7);
}

// The extended agency data of an agency pool, when the settings ask for them.
void extended_agency_data(cmop deal, const cm_line_check_args &a) {
  const OCMOMISC_ALTEROPT *o = deal->alteropt;
  if (!o || !(o->alto_use_mbspool_addl_files & kExtendedAgencyDataBit)) return;
  if (!a.is_new || update_follows(deal) || optimized_parse_skips_agency_data(deal)) return;
  if (has_extended_agency_data(a.pip->pi_agency)) cm_pars_extended_agency_data(deal, a.pip);
}

// A loan that can amortise negatively in a deal without rules for negative
// amortisation is reported, unless the deal's NEGAM tolerance takes all of it.
void negam_without_rules(cmop deal, const pool *pip) {
  const pi_arm *arm = pip->pi_armp;
  if (!arm || !arm->piarm_negam || arm->piarm_pmt_cap >= kNegamPmtCapLimit) return;
  if (!cm_errchk_applies(deal, CMO_ERRCHK_LIGHT) || pip->pi_factor <= 0) return;
  if (deal->sect.cmo_has_negam_alloc || deal->hdr.not_at_trading_accuracy_mark) return;
  if (cm_deal_tolerance(deal, CMO_TOL_NEGAM) >= kNegamToleranceAll) return;
  cm_graded_errdief(deal, CMO_ERRCHK_LIGHT, CMO_MSG_NEGAM_NO_RULES, pip->pi_pnum,
                    arm->piarm_intreset_freq, arm->piarm_pmtreset_freq, arm->piarm_ntill_intreset,
                    arm->piarm_ntill_pmtreset, arm->piarm_pmt_cap);
}

// ARM step records that the settings clear, and the first ARM pool of the deal,
// which sets the groups up again.
void arm_records(cmop deal, pool *pip) {
  const OCMOMISC_ALTERCOLLAT *c = deal->cmo_altercollatp;
  if (c && (c->altc_clear_arm_params & kClearArmParamsBit)) cm_free_arm_chain(deal, pip->pi_armp);
  if (!pip->pi_armp || deal->coll.has_arm_collat) return;
  deal->coll.has_arm_collat = 1;
  deal->has_arm_loans = 1; // the groups set up again make their due-basis vectors
  cm_setup_existing_groups(deal);
}

bool tba_loan(const pool *pip) { return pip->pi_loanattrp && pip->pi_loanattrp->la_tba != 0; }

// A TBA loan or a structured deal without an original balance gets 1.0; otherwise a
// factor without an original balance is cleared (a C line's USE_ALL is no balance).
void zero_origbal(cmop deal, const cm_line_check_args &a) {
  pool *pip = a.pip;
  if (pip->pi_origbal > 0) return;
  if (a.line_kind == 'C' && pip->pi_origbal == CMO_USE_ALL_MARK) return;
  if (tba_loan(pip) || deal->coll.structuring_mode == kStructuringOrigbalOne) {
    pip->pi_origbal = 1.0;
    return;
  }
  if (pip->pi_factor == 0) return;
  cm_collat_error_or_pending(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_ZERO_ORIGBAL, pip->pi_pnum);
  pip->pi_factor = 0;
}

// The date (yyyymmdd) of a matured loan's MAT_DATE loan-data item; 0 when the loan has none
// or it is no number.
int32_t loan_maturity_date(cmop deal, const pool *pip) {
  const cmo_loandata_item *e = cmo_find_pi_loandatap(deal, pip, -1, "MAT_DATE");
  return e && e->ld.ld_numeric ? static_cast<int32_t>(e->ld.ld_value) : 0;
}

// An update line of a loan at its end whose MAT_DATE lies before the update ages from
// that date: the months since maturity are added to the line's WALA.
void matured_update_line(cmop deal, const cm_line_check_args &a) {
  pool *pip = a.pip;
  if (a.line_wala == CMO_PI_UNSET_INT || a.line_wala != pip->pi_origterm) return;
  if (pip->pi_remterm > 1 || a.is_new || !a.prev_pip || pip->pi_gtpm_kind == kGtpmPrefunded)
    return;
  const int32_t mat_date = loan_maturity_date(deal, pip);
  if (mat_date <= 0 || mat_date >= deal->clock.cdu_date) return;
  const int32_t ref = deal->hdr.simulating_paiddown ? deal->coll.asof_date : deal->clock.cdu_date;
  int32_t age = modiff_yyyymmdd(ref, mat_date) + a.line_wala;
  if (pip->pi_balloon > 0) age -= pip->pi_origterm - pip->pi_balloon;
  pip->pi_pars_wala = pip->pi_wala = age;
  if (a.line_age == a.line_wala) pip->pi_bv_wala = age;
}

int32_t set_or_zero(int32_t &term) {
  if (term == CMO_PI_UNSET_INT) term = 0;
  return term;
}

// The deal uses no country code other than USA.
bool usa_deal(const cmo *deal) {
  const std::string &country = deal->hdr.deal_texts[CMO_TEXT_COUNTRY];
  return country.empty() || country == "USA";
}

// The servicing record exempts the loan from the 960-month check.
bool remterm_exempt(const pool *pip) {
  return pip->pi_cmpiservp && pip->pi_cmpiservp->serv_no_remterm_check != 0;
}

// The servicing record's arrearage term, and a prefunded balloon loan's horizon
// (unless an update file will restate the loan).
void servicing_maxima(cmop deal, const pool *pip, int32_t to_balloon) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (!s) return;
  cmo_collat_fields &c = deal->coll;
  if (s->cmpiserv_arrearagep)
    c.max_remterm = std::max(c.max_remterm, s->cmpiserv_arrearagep->arr_remterm);
  const int32_t prefund = s->cmpiserv_prefund_nmos;
  if (prefund <= 0 || pip->pi_balloon <= 0 || update_follows(deal)) return;
  c.max_balloon = std::max(c.max_balloon, pip->pi_balloon + prefund);
  c.max_mos_to_balloon = std::max(c.max_mos_to_balloon, to_balloon + prefund);
}

// The deal-wide maxima of a live pool, then the two limits of the remaining term.
void term_maxima(cmop deal, pool *pip) {
  if (!cm_pool_live_final(pip)) return;
  cmo_collat_fields &c = deal->coll;
  c.max_origterm = std::max(c.max_origterm, set_or_zero(pip->pi_origterm));
  c.max_remterm = std::max(c.max_remterm, set_or_zero(pip->pi_remterm));
  c.max_remterm = std::max(c.max_remterm, set_or_zero(pip->pi_bv_remterm));
  if (pip->pi_cmpiservp && pip->pi_cmpiservp->cmpiserv_pistlp)
    cm_set_max_pools_remterm_stl(deal, pip, pip->pi_cmpiservp->cmpiserv_pistlp);
  int32_t to_balloon = 0;
  if (pip->pi_balloon > 0) {
    c.max_balloon = std::max(c.max_balloon, pip->pi_balloon);
    to_balloon = std::max({1, pip->pi_balloon - pip->pi_wala, pip->pi_balloon - pip->pi_bv_wala});
    c.max_mos_to_balloon = std::max(c.max_mos_to_balloon, to_balloon);
  }
  servicing_maxima(deal, pip, to_balloon);
  if (c.max_remterm > CMO_MAX_REMTERM_LIMIT) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_REMTERM_MAX, deal->deal_name.c_str(), pip->pi_pnum,
               c.max_remterm, CMO_MAX_REMTERM_LIMIT);
    return;
  }
  if (pip->pi_remterm > CMO_ALLOWED_REMTERM && usa_deal(deal) && !remterm_exempt(pip))
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_REMTERM_ALLOWED, deal->deal_name.c_str(),
                      pip->pi_pnum, pip->pi_remterm, CMO_ALLOWED_REMTERM);
}

} // namespace

void cm_pars_collat_line_checks(cmop deal, cm_line_check_args &a) {
  pool *pip = a.pip;
  bool converted = false;
  if (!a.only_final) {
    unmodified_groups(deal, pip);
    reverse_mortgage_pct(deal, pip);
    scheduled_update_age(deal, a);
    converted = mega_and_r_lines(deal, a);
    if (!converted) {
      extended_agency_data(deal, a);
      negam_without_rules(deal, pip);
    }
  }
  arm_records(deal, pip);
  zero_origbal(deal, a);
  matured_update_line(deal, a);
  term_maxima(deal, pip);
  if (pip->pi_cftype != CMO_CFTYPE_CHILD)
    pip->pi_delay_days = static_cast<uint8_t>(cm_pool_delay_days(deal, pip));
  cm_calc_static_loanvals(deal, pip);
  if (!a.with_phase) return;
  if (a.tailpp) *a.tailpp = a.tail;
  if (a.phasepp) *a.phasepp = a.phase;
}
