// Prefunded loans (see parser/features/prefunding.h).
//
// The ages of the pool record: "age since issue" is pi_pars_wala (the age the line gives),
// "wala" is pi_bv_wala (paired with the second remaining term pi_bv_remterm), pi_wala is the
// run-time age. The prefund months still to run are pi_prefund_mos; the months the deal bought
// the loan ahead are the servicing record's cmpiserv_prefund_nmos.
#include "parser/features/prefunding.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/assumptions.h"
#include "parser/collateral/loan_basic_fields.h"
#include "parser/collateral/pool_completion.h"
#include "parser/features/amortisation_terms.h"
#include "parser/features/loan_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "util/calendar.h"

const char CMO_MSG_PREFUND_AFTER_DATE[] =
    "For deal %.200s loan %s with loan terms in date format PREFUND/XPREFUND set too late. For "
    "proper date conversion PREFUND/XPREFUND should be set before first date format ( or before "
    "REMTERM:WALA field)";
const char CMO_MSG_PREFUND_SET_ONCE_NAME[] = "PREFUND/XPREFUND";
const char CMO_MSG_PREFUND_NEGATIVE[] = "For deal %.200s loan %s negative PREFUND term ";
const char CMO_MSG_PREFUND_TBA[] = "PREFUND/XPREFUND keyword not allowed for TBA loan %s";
const char CMO_MSG_PREFUND_REPEATED[] = "PREFUND/XPREFUND keyword repeated for loan %s";
const char CMO_MSG_PREFUND_REDEFINED[] = "PREFUND term redefinition not allowed. (from %d to %d)";
const char CMO_MSG_PREFUND_REMTERM[] = "For loan %s remterm must be equal to bv_remterm ";
const char CMO_MSG_PREFUND_AGE[] = "For loan %s age_since_issue must be equal to wala  ";
const char CMO_MSG_PREFUND_RESET[] =
    "For loan %s ARM reset earlier than prefund_end_per and resetper=0 ";
const char CMO_MSG_PREFUND_AMORT_TOO_LONG[] =
    "For deal %.200s loan %s PREFUND %d months take the AMORT vector past %d months";
const char CMO_MSG_PREFUND_PAYRESET[] =
    "For loan %s ARM paym reset earlier than prefund_end_per and resetper=0  ";

namespace {

constexpr double kLeastRate = 1e-12;

int32_t servicing_prefund(const pool *pip) {
  return pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_prefund_nmos : 0;
}

bool tba_loan(const pool *pip) { return pip->pi_loanattrp && pip->pi_loanattrp->la_tba != 0; }

// An update-file line of a deal whose update lines alter its pools.
bool real_collat_update_line(const cmo *deal) {
  return deal->rec_file_kind == CMO_PARSE_UPDATE_FILE && deal->hdr.generic_instr_desc.empty() &&
         deal->hdr.real_collat;
}

// The term after PREFUND or XPREFUND; a date counts from the deal's issue even after XPREFUND.
int32_t read_term(cmop deal, pool *pip, int32_t level, int &from_now) {
  if ((deal->coll.loan_date_flags & CMO_LOAN_DATE_CONVERTED) && !real_collat_update_line(deal))
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PREFUND_AFTER_DATE, deal->deal_name.c_str(),
               pip->pi_pnum);
  pars_maybe_word(deal, "STAGE");
  int32_t date = 0;
  const int32_t months = pars_int_or_loan_date(deal, pip, CMO_LOAN_DATE_DEAL_ISSUE, &date);
  if (date != 0) from_now = 0;
  cm_set_once_int(deal, pip->pi_prefund_mos, months, level, CMO_MSG_PREFUND_SET_ONCE_NAME);
  return months;
}

// A loan already prefunded: refused outside the update lines of a real-collateral deal, where
// only a PREFUND with other months is reported.
void repeated_prefund(cmop deal, const pool *pip, int from_now, int32_t months) {
  if (!real_collat_update_line(deal)) {
    if (tba_loan(pip)) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PREFUND_TBA, pip->pi_pnum);
    else cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PREFUND_REPEATED, pip->pi_pnum);
    return;
  }
  const int32_t before = servicing_prefund(pip);
  if (!from_now && months != before)
    cm_graded_errdief(deal, cm_loan_update_check_level(deal), CMO_MSG_PREFUND_REDEFINED, before, months);
}

// AT [NET] rate: the prefund rate, net of the servicing fee unless NET or no coupon kind.
void prefund_rate(cmop deal, pool *pip) {
  if (!pars_maybe_word(deal, "AT")) return;
  const bool net = pars_maybe_word(deal, "NET") != 0;
  pip->pi_prefund_net = net ? kLeastRate : 0.0;
  double rate = pars_dbl(deal);
  if (!net && pip->pi_coupon_type != 0) {
    if (pip->pi_servfee == CMO_PI_UNSET_DBL) pip->pi_servfee = 0.0; // no fee formula is kept yet
    rate -= pip->pi_servfee;
  }
  pip->pi_prefund_rate = rate < kLeastRate ? kLeastRate : rate;
}

// Shifts one term: unset counts as 0 and is stored as 0.
void shift(int32_t &field, int32_t by) {
  const int64_t value = static_cast<int64_t>(field == CMO_PI_UNSET_INT ? 0 : field) + by;
  field = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Months till a reset less the prefund months, rolled forward by whole periods to at least 1.
void roll_reset(int32_t &till, int32_t period, int32_t months) {
  int64_t value = static_cast<int64_t>(till == CMO_PI_UNSET_INT ? 0 : till) - months;
  if (period > 0 && value < 1) value += (1 - value + period - 1) / period * period;
  till = static_cast<int32_t>(value);
}

// The yield-maintenance schedule starts at the purchase, q months on: periods q + 1 to n become
// 1 to n - q, or only the last period stays when q reaches n; period 0 repeats period 1. The
// free tail moves with them (a tail that started by then starts at once). A schedule without a
// free tail keeps none: period 1 taken for the start of a tail would drop the penalties the
// shifted schedule still charges.
void shift_penalty_schedule(ymp *y, int32_t q) {
  if (!y || y->ym_n <= 0 || !y->ym_flags || q <= 0) return;
  double *pen = y->ym_penalties != CMO_ZEROVECT ? y->ym_penalties : nullptr;
  const int32_t n = y->ym_n;
  if (q < n) {
    for (int32_t i = 1; i <= n - q; ++i) {
      y->ym_flags[i] = y->ym_flags[i + q];
      if (pen) pen[i] = pen[i + q];
    }
    y->ym_n = n - q;
    if (y->free_from > 0) y->free_from = y->free_from > q ? y->free_from - q : 1;
  } else {
    y->ym_flags[1] = y->ym_flags[n];
    if (pen) pen[1] = pen[n];
    y->ym_n = 1;
    if (y->free_from > 0) y->free_from = 1;
  }
  y->ym_flags[0] = y->ym_flags[1];
  if (pen) pen[0] = pen[1];
}

// The finalisation first moves resets and months without amortisation to the purchase.
void move_to_purchase(cmop deal, pool *pip, int32_t p) {
  pi_arm *arm = pip->pi_armp;
  if (arm && !arm->arm_stepup) {
    roll_reset(arm->piarm_ntill_intreset, arm->piarm_intreset_freq, p);
    roll_reset(arm->piarm_ntill_pmtreset, arm->piarm_pmtreset_freq, p);
  }
  const int32_t q = p + deal->coll.cdu_start_age;
  if (pip->pi_noamort_mos > 0) {
    pip->pi_noamort_mos -= q;
    if (pip->pi_noamort_mos <= 0) {
      pip->pi_noamort_mos = 0;
      pip->pi_amort_type = 0;
    }
  }
  shift_penalty_schedule(pip->pi_ymp, q);
}

// The first inconsistency left by the shift, reported at SERIOUS.
void check_shifted(cmop deal, pool *pip) {
  const bool tba = tba_loan(pip);
  if (!tba && !(pip->pi_factor > 0.0)) return;
  const char *suffix = tba ? " for TBA loan ( similar to PREFUND ) " : " for PREFUND loan ";
  const char *fmt = nullptr;
  pi_arm *arm = pip->pi_armp;
  if (pip->pi_remterm != pip->pi_bv_remterm) fmt = CMO_MSG_PREFUND_REMTERM;
  else if (pip->pi_pars_wala != pip->pi_bv_wala) fmt = CMO_MSG_PREFUND_AGE;
  else if (arm && arm->piarm_ntill_intreset < 1) {
    fmt = CMO_MSG_PREFUND_RESET;
    arm->piarm_ntill_intreset = 0;
  } else if (arm && arm->piarm_ntill_pmtreset < 1) {
    fmt = CMO_MSG_PREFUND_PAYRESET;
    arm->piarm_ntill_pmtreset = 0;
  }
  if (!fmt) return;
  char text[256];
  std::snprintf(text, sizeof text, fmt, pip->pi_pnum);
  cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s%s", text, suffix);
}

} // namespace

int32_t cm_prefund_age_shift(const pool *pip) {
  const int32_t p = servicing_prefund(pip);
  const int32_t e = pip->pi_prefund_mos;
  return (e > 0 ? e : 0) - (p >= 1 ? p : 0);
}

int32_t cm_pi_prefund_nmos_pre_exist(const cmo *, const pool *pip, int32_t total) {
  const int32_t age = pip->pi_pars_wala > 0 ? pip->pi_pars_wala : 0;
  return total - age > 0 ? total - age : 0;
}

void cm_pars_prefund(cmop deal, pool *pip, int from_now, int read, int32_t level) {
  int32_t months = read ? read_term(deal, pip, level, from_now) : servicing_prefund(pip);
  if (months < 0) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_PREFUND_NEGATIVE, deal->deal_name.c_str(),
                      pip->pi_pnum);
    months = 0;
  }
  if (pip->pi_gtpm_kind == CMO_LOAN_KIND_PREFUND) repeated_prefund(deal, pip, from_now, months);
  pip->pi_gtpm_kind = CMO_LOAN_KIND_PREFUND;
  const int32_t age = cm_collat_deal_age(deal);
  const int32_t remaining = from_now ? months : months - age;
  int32_t total = from_now ? months + age : months;
  if (remaining < 1) {
    pip->pi_gtpm_kind = 0;
    total = 0;
    if (pip->pi_cmpiservp) pip->pi_cmpiservp->cmpiserv_prefund_nmos = 0;
  } else {
    cm_malloc_piservp(deal, pip);
    if (cmpiserv *serv = pip->pi_cmpiservp) {
      serv->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
      serv->cmpiserv_prefund_nmos = remaining;
    }
  }
  pip->pi_prefund_mos = cm_pi_prefund_nmos_pre_exist(deal, pip, total);
  if (read) prefund_rate(deal, pip);
}

void cm_adjust_pi_for_prefund(cmop, pool *pip, int direction) {
  const int32_t sign = direction == 0 ? 1 : -1;
  const int32_t p = servicing_prefund(pip);
  if (p >= 1) {
    shift(pip->pi_remterm, sign * p);
    shift(pip->pi_bv_remterm, sign * p);
    shift(pip->pi_pars_wala, -sign * p);
    shift(pip->pi_wala, -sign * p);
    shift(pip->pi_bv_wala, -sign * p);
    if (pi_arm *arm = pip->pi_armp) {
      shift(arm->piarm_ntill_intreset, sign * p);
      shift(arm->piarm_ntill_pmtreset, sign * p);
    }
  }
  const int32_t e = pip->pi_prefund_mos;
  if (e > 0) {
    shift(pip->pi_origterm, sign * e);
    shift(pip->pi_pars_wala, sign * e);
    shift(pip->pi_wala, sign * e);
    shift(pip->pi_bv_wala, sign * e);
  }
}

void cm_pars_finalize_prefund(cmop deal, pool *pip, int already_shifted) {
  const int32_t p = servicing_prefund(pip);
  if (p > 0) {
    if (!already_shifted) move_to_purchase(deal, pip, p);
    check_shifted(deal, pip);
  }
  cm_adjust_pi_for_prefund(deal, pip, 0);
  if (pip->pi_gtpm_kind == CMO_LOAN_KIND_PREFUND && pip->pi_cmpiservp &&
      pip->pi_cmpiservp->serv_amort_vect)
    cm_expand_amort_mix_sched_for_prefund(deal, pip, pip->pi_cmpiservp);
}

void cm_expand_amort_mix_sched_for_prefund(cmop deal, pool *pip, cmpiserv *serv) {
  if (!serv || !serv->serv_amort_vect) return;
  // The vector runs by loan month; the months still to wait before the purchase beyond the
  // loan's age come first, and pay no principal.
  const int32_t age = pip->pi_wala == CMO_PI_UNSET_INT ? 0 : pip->pi_wala;
  const int64_t d = static_cast<int64_t>(pip->pi_prefund_mos) - age;
  if (d <= 0) return;
  const int32_t n = serv->serv_amort_vect_len;
  if (n + d > CMO_AMORT_MAX_MONTHS) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PREFUND_AMORT_TOO_LONG, deal->deal_name.c_str(),
               pip->pi_pnum, static_cast<int32_t>(d), CMO_AMORT_MAX_MONTHS);
    return;
  }
  const int32_t wait = static_cast<int32_t>(d);
  double *v = cmo_alloc_vector<double>(deal, static_cast<int64_t>(n) + wait + 2);
  if (!v) return;
  std::fill(v, v + wait + 1, CMO_AMORT_VECT_IO);
  std::copy(serv->serv_amort_vect + 1, serv->serv_amort_vect + n + 1, v + wait + 1);
  v[0] = 0.0;
  v[n + wait + 1] = 0.0;
  cmo_release(deal, serv->serv_amort_vect);
  serv->serv_amort_vect = v;
  serv->serv_amort_vect_len = n + wait;
}
