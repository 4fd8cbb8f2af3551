// Positional fields of M, R, T and B lines (see parser/collateral/positional_fields.h).
#include "parser/collateral/positional_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/loan_basic_fields.h"
#include "parser/collateral/pending_errors.h"
#include "parser/collateral/phase_lines.h"
#include "parser/collateral/pool_basic_terms.h"
#include "parser/collateral/pool_keyword_lists.h"
#include "parser/collateral/pool_keywords.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/features/coupon_fee_kinds.h"
#include "parser/features/loan_dates.h"
#include "parser/features/prefunding.h"
#include "parser/records/loan_location.h"
#include "deal/items/pool_bond.h"
#include "util/calendar.h"

const char CMO_MSG_WAC_AS_POOL_TYPE[] =
    "For deal %.200s pool %s WAC is not allowed as Pool Type (use 00 for generic)";
const char CMO_MSG_NEGATIVE_BV_REMTERM[] = "For deal %.200s loan %s has negative BV remterm %d";
const char CMO_MSG_WALA_RAW[] = "explicit WALA_RAW in form REMTERM:WALA:WALA_RAW is not supported";
const char CMO_MSG_WALA_IN_ORIGTERM[] =
    "WALA/AGE used in ORIGTEM formula or ORIGTERM in MM/DD/YYYY date form - require explicit "
    "WALA set in form REMTERM:WALA";
const char CMO_MSG_ORIGTERM_ZERO[] = "For deal %.200s  Asset %s Orig.Term = 0  or invalid keyword";

namespace {

constexpr int32_t kBvRemtermKind = 5;
constexpr int32_t kStructuringKeepsZeroTerm = 2;
constexpr int32_t kNoPrefundKeyword = 2; // prefund_kind while neither PREFUND nor XPREFUND is seen
constexpr uint8_t kGtpmPrefunded = 4;   // pi_gtpm_kind of a prefunded loan
constexpr int8_t kCouponAddon = 2;      // pi_coupon_type of ADDON
constexpr int8_t kCouponUpFrontFee = 3; // pi_coupon_type of UP_FRONT_FEE

void origterm_zero(cmop deal, const pool *pip);
// pi_coupon_type_list without its entry 0 (none).
constexpr const char *const kCouponTypes[] = {"WAC", "ADDON", "UP_FRONT_FEE", nullptr};

int32_t or_zero(int32_t v) { return v == CMO_PI_UNSET_INT ? 0 : v; }

// The B line's head: UST 00, a new bond record (2 payments a year or FREQ's).
void bond_head(cmop deal, pool *pip) {
  pars_exact_word(deal, "UST");
  pars_exact_word(deal, "00");
  pip->pi_agency = CMO_AGENCY_UST;
  std::strcpy(pip->pi_pooltype, "00");
  cm_free_pi_bond(deal, pip->pi_bondp);
  pip->pi_bondp = cmo_alloc_record<pi_bond>(deal);
  if (!pip->pi_bondp) return;
  pip->pi_bondp->bd_coupons_per_year = CMO_BOND_DEFAULT_FREQ;
  if (pars_maybe_word(deal, "FREQ")) pip->pi_bondp->bd_coupons_per_year = pars_freq_mos(deal, 0);
  pip->pi_bondp->bd_initialised = 1;
}

// Agency and pool type of M, R and T lines.
void agency_and_type(cmop deal, pool *pip) {
  cm_pars_agency(deal, pip);
  pars_skip_blanks(deal);
  if (std::strncmp(deal->rec_cursor, "WAC", 3) == 0) {
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_WAC_AS_POOL_TYPE,
                      deal->deal_name.c_str(), pip->pi_pnum);
    deal->rec_cursor += 3;
  }
  cm_pars_pool_type(deal, pip);
}

// The original term, or 360 when no digit or formula follows; the line's WALA stands in
// pi_pars_wala while a formula or date is read.
void original_term(cmop deal, cm_positional_args &a, int32_t line_wala) {
  pool *pip = a.pip;
  pars_skip_blanks(deal);
  const char next = *deal->rec_cursor;
  if (!(next >= '0' && next <= '9') && next != '(') {
    pip->pi_origterm = CMO_DEFAULT_ORIGTERM;
    return;
  }
  const int32_t kept = pip->pi_pars_wala;
  pip->pi_pars_wala = line_wala;
  cm_pars_origterm(deal, pip, nullptr, a.level);
  if (pip->pi_pars_wala != CMO_PI_UNSET_INT && pip->pi_pars_wala != line_wala)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_WALA_IN_ORIGTERM);
  pip->pi_pars_wala = kept;
  if (pip->pi_origterm == 0 && deal->coll.structuring_mode != kStructuringKeepsZeroTerm)
    origterm_zero(deal, pip);
}

// An original term of 0 is fatal; a deal that collects its errors keeps the first such message
// pending and goes on.
void origterm_zero(cmop deal, const pool *pip) {
  cm_collat_error_or_pending(deal, CMO_ERRCHK_FATAL, CMO_MSG_ORIGTERM_ZERO,
                             deal->deal_name.c_str(), pip->pi_pnum);
}

// Freddie Mac update files before VERSION 1 state remaining terms a month short.
bool fhlmc_short_remterm(cmop deal) {
  const cmo_collat_fields &c = deal->coll;
  return c.reads_update_files && deal->rec_file_kind == CMO_PARSE_UPDATE_FILE &&
         deal->hdr.cdu.version < 1 && c.fhlmc_agency_type && !c.mbs_pool_mode;
}

// Whole months from one yyyymmdd date to a later one; 0 when the second is not later.
int32_t months_after(int32_t from, int32_t to) { return std::max(modiff_yyyymmdd(to, from), 0); }

// A child of an AGENCY_FNM deal under an AGENCY_FNM top deal ages from its ISSUE_CDU_DATE to the
// update being read.
void agency_fnm_child_age(cmop deal, const pool *pip, int32_t &line_age,
                          int32_t &line_bv_remterm) {
  const cmop top = deal->matriarch ? deal->matriarch : deal;
  if (!deal->parent || !deal->parent->coll.agency_fnm || !top->coll.agency_fnm) return;
  line_age = months_after(deal->clock.issue_cdu_date, deal->clock.cdu_date);
  line_bv_remterm = or_zero(pip->pi_origterm) - line_age;
}

// The prefund of an update line that names neither PREFUND nor XPREFUND is the deal file's,
// applied again from the months the record's servicing record holds; those months are what the
// end-of-loan age rule takes off. 0 for any other line.
int32_t update_line_prefund(cmop deal, cm_positional_args &a) {
  pool *pip = a.pip;
  if (a.is_new || !a.prev_pip || pip->pi_gtpm_kind != kGtpmPrefunded || !a.prefund_kind ||
      *a.prefund_kind != kNoPrefundKeyword)
    return 0;
  *a.prefund_kind = 0;
  const int32_t months = pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_prefund_nmos : 0;
  cm_pars_prefund(deal, pip, 0, 0, a.level);
  return months;
}

// The line's WALA, or for an update line of a loan at the end of its term the deal file's WALA
// carried on to the collateral start period (less the prefund months of a prefunded loan).
void line_wala_into_pool(cmop deal, const cm_positional_args &a, int32_t line_wala,
                         int32_t line_age, int32_t prefund_mos) {
  pool *pip = a.pip;
  const bool at_end =
      line_wala == pip->pi_origterm && pip->pi_remterm <= 1 && !a.is_new && a.prev_pip;
  if (!at_end) {
    cm_set_once_int(deal, pip->pi_pars_wala, line_wala, a.level, "WALA/AGE");
    return;
  }
  int32_t wala = or_zero(a.prev_pip->pi_pars_wala) + deal->clock.startper - 1;
  if (a.prev_pip->pi_gtpm_kind == kGtpmPrefunded) wala -= prefund_mos;
  pip->pi_pars_wala = wala;
  if (line_age == line_wala) pip->pi_bv_wala = wala;
}

// A PHASE line: the rest of the line is read into the phase that the phase parser returns, which
// the caller takes as the line's record; the list's tail may have changed.
void phase_line(cmop deal, cm_positional_args &a) {
  if (!a.is_new) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PHASE_UPDATE_LINE, deal->deal_name.c_str(),
               a.pip->pi_pnum);
    return;
  }
  if (!a.with_phase) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PHASE_CDX, deal->deal_name.c_str(), a.pip->pi_pnum);
    return;
  }
  a.pip = cm_pars_loan_phase(deal, a.pip);
  if (a.tailpp) {
    pool *last = deal->run.pools;
    while (last && last->pi_next) last = last->pi_next;
    *a.tailpp = last;
  }
  if (a.phasepp) *a.phasepp = a.pip;
}

} // namespace

void cm_pars_positional_fields(cmop deal, cm_positional_args &a) {
  pool *pip = a.pip;
  if (a.line_kind == 'B') {
    bond_head(deal, pip);
  } else {
    if (a.line_kind != 'R') deal->coll.plain_collat = 1;
    agency_and_type(deal, pip);
  }
  if (pars_maybe_len(deal, "PHASE")) {
    phase_line(deal, a);
    pip = a.pip;
  }
  pip->pi_coupon_type =
      static_cast<int8_t>(pars_ith_name_from_list2(deal, kCouponTypes, 0, 0, 2, -1) + 1);
  cm_pars_wac(deal, pip, a.prev_pip, a.level);
  cm_pars_factor(deal, pip, a.prev_pip, a.level);
  cm_pars_origbal(deal, pip, a.prev_pip, a.level);
  if (pip->pi_agency == CMO_AGENCY_CASH) return;
  cm_pars_servfee(deal, pip, a.prev_pip, a.level);
  pip->pi_gdi_servfee = pars_dbl(deal);
  pool *slot = pip;
  cm_pars_pool_keywords(deal, &slot, a.with_phase, a.is_new, a.prev_pip, a.line_kind,
                        allowed_collat_keywords_before_remterm_list, a.tailpp, a.phasepp,
                        a.prefund_kind, CMO_PK_MODE_UNTIL_WORD);
  const int32_t prefund_mos = update_line_prefund(deal, a);
  cm_pars_remterm(deal, pip, a.prev_pip, nullptr, a.level);
  if (fhlmc_short_remterm(deal)) pip->pi_remterm = or_zero(pip->pi_remterm) + 1;
  int32_t line_wala = cm_pars_wala(deal, pip);
  if (pars_peek_char(deal, ':')) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_WALA_RAW);
    cm_pars_wala(deal, nullptr);
  }
  int32_t line_bv_remterm = pars_int_or_loan_date(deal, pip, kBvRemtermKind, nullptr);
  if (line_bv_remterm < 0) {
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_NEGATIVE_BV_REMTERM,
                      deal->deal_name.c_str(), pip->pi_pnum, line_bv_remterm);
    line_bv_remterm = 0;
  }
  int32_t line_age = cm_pars_wala(deal, pip);
  original_term(deal, a, line_wala);
  agency_fnm_child_age(deal, pip, line_age, line_bv_remterm);
  cm_set_once_int(deal, pip->pi_bv_remterm, line_bv_remterm, a.level, "BV REMTERM");
  pip->pi_origterm = or_zero(pip->pi_origterm);
  pip->pi_remterm = or_zero(pip->pi_remterm);
  pip->pi_bv_remterm = or_zero(pip->pi_bv_remterm);
  if (line_wala < 0) line_wala = pip->pi_origterm - pip->pi_remterm;
  if (line_age < 0) line_age = pip->pi_origterm - pip->pi_bv_remterm;
  cm_set_once_int(deal, pip->pi_bv_wala, line_age, a.level, "LOAN AGE SINCE ISSUE");
  line_wala_into_pool(deal, a, line_wala, line_age, prefund_mos);
  a.line_wala = line_wala;
  a.line_age = line_age;
  pip->pi_wala = pip->pi_pars_wala;
  if (pip->pi_coupon_type == kCouponAddon) cm_setup_addon_wac(deal, pip);
  if (pip->pi_coupon_type == kCouponUpFrontFee) cm_setup_up_front_fee(deal, pip);
}
