// Balloon and payment-shape keywords of pool lines (see parser/collateral/shape_keywords.h).
#include "parser/collateral/shape_keywords.h"

#include <algorithm>
#include <cstdint>

#include "deal/errors/graded_errors.h"
#include "deal/items/pool_keyword_table.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/assumptions.h"
#include "parser/features/amortisation_terms.h"
#include "parser/features/loan_values.h"
#include "parser/features/loanstat_buckets.h"
#include "parser/features/stepup_loans.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/loan_location.h"
#include "parser/features/loan_dates.h"

const char *const balloonsched_list[] = {"SCHED_AMORT", "SCHED_REMAIN", "SCHED_BOTH",
                                         "SCHED_ZERO",  "SCHED_ALL",    nullptr};

const char CMO_MSG_BALLOON_SET_ONCE[] =
    "BALLOON set too late or twice. If referred in the preceding formula, use INIT there";
const char CMO_MSG_MAX_BALLOONEXT[] = "OCMO_MAX_BALLOON_EXTENSIONS (%d) exceeded";
const char CMO_MSG_BALLOONEXT_MONTHS[] =
    "asset %s has balloon extension months (%d) exceeding max months in deal (%d)";
const char CMO_MSG_GPM_TERM_SET_ONCE[] =
    "GPM/TPM loan can not have a prefund or GPM TERM not set but needed in one of the formulas";

namespace {

constexpr int32_t kPrefixThenToken = 1;
constexpr int32_t kMonthCountKind = 0; // a loan date read as a month count
constexpr uint8_t kGpm = 1;
constexpr uint8_t kTpm = 2;

// BALLOON ... EXTEND e [NEXT_EXTEND e ...]: the entries replace the loan's earlier table; their
// months add up to a total that the deal's longest extension follows.
void pars_balloon_extensions(cmop deal, pool *pip) {
  loanattr *la = cm_pars_make_loanattrp(deal, pip);
  if (!la) return;
  cmo_release(deal, la->la_balloonext);
  la->la_n_balloonext = 0;
  cm_balloonext scratch[OCMO_MAX_BALLOON_EXTENSIONS] = {};
  int32_t count = 1;
  cm_pars_loan_balloonext(deal, 0, scratch);
  int64_t total = scratch[0].be_months; // ten 32-bit counts cannot overflow it
  while (pars_maybe_word(deal, "NEXT_EXTEND")) {
    if (count == OCMO_MAX_BALLOON_EXTENSIONS) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_MAX_BALLOONEXT, OCMO_MAX_BALLOON_EXTENSIONS);
      return;
    }
    cm_pars_loan_balloonext(deal, count, scratch);
    total += scratch[count++].be_months;
  }
  const int32_t months = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
  if (months > CMO_MAX_DEAL_MONTHS)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_BALLOONEXT_MONTHS, pip->pi_pnum, months,
                      CMO_MAX_DEAL_MONTHS);
  la->la_balloonext = cmo_alloc_vector<cm_balloonext>(deal, count);
  if (la->la_balloonext) {
    std::copy(scratch, scratch + count, la->la_balloonext);
    la->la_n_balloonext = count;
  }
  deal->coll.max_balloonext_months = std::max(deal->coll.max_balloonext_months, months);
}

// The servicing fee a gross GPM/TPM rate is netted by; an unset fee becomes 0 (pool formulas,
// which could supply it, are refused where they are written).
double gpm_servfee(pool *pip) {
  if (pip->pi_servfee == CMO_PI_UNSET_DBL) pip->pi_servfee = 0.0;
  return pip->pi_servfee;
}

} // namespace

void cm_kw_balloon(cmop deal, cm_pool_kw_line &l, int32_t) {
  pool *pip = l.pip;
  if (pars_maybe_word(deal, "IO")) pip->pi_balloon_io = 1;
  if (pars_maybe_word(deal, "REAL")) l.c.balloon_real = true;
  const int32_t sched =
      pars_ith_name_from_list2(deal, balloonsched_list, 0, 0, kPrefixThenToken, -1);
  if (sched >= 0)
    pip->pi_balloon_sched = static_cast<int8_t>(sched);
  else if (l.c.is_new)
    pip->pi_balloon_sched = deal->coll.default_balloon_sched;
  if (pars_maybe_word(deal, "REAL")) l.c.balloon_real = true;
  int32_t month = 0;
  month = pars_int_or_loan_date(deal, pip, kMonthCountKind, nullptr);
  if (pip->pi_balloon != CMO_PI_UNSET_INT && pip->pi_balloon != month)
    cm_graded_errdief(deal, l.c.late_level, "%s", CMO_MSG_BALLOON_SET_ONCE);
  pip->pi_balloon = month;
  if (l.c.prev_pip) l.c.prev_pip->pi_balloon = month;
  if (pars_maybe_word(deal, "EXTEND")) pars_balloon_extensions(deal, pip);
}

void cm_kw_gpm_tpm(cmop deal, cm_pool_kw_line &l, int32_t code) {
  pool *pip = l.pip;
  pip->pi_gtpm_kind = code == CMO_PK_GPM ? kGpm : kTpm;
  double rate = pars_dbl(deal);
  if (pip->pi_coupon_type != 0) rate -= gpm_servfee(pip);
  pip->pi_cftype32_val = rate;
  const int32_t term = pars_longint(deal);
  if (pip->pi_prefund_mos != CMO_PI_UNSET_INT && pip->pi_prefund_mos != term)
    cm_graded_errdief(deal, l.c.late_level, "%s", CMO_MSG_GPM_TERM_SET_ONCE);
  pip->pi_prefund_mos = term;
  pip->pi_gtpm_val2 = pars_dbl(deal);
}

void cm_kw_curpmt(cmop deal, cm_pool_kw_line &l, int32_t) {
  const double value = cm_pars_loan_value(deal, l.pip, nullptr, CMO_PIEXPR_CURPMT);
  if (deal->cmo_altercollatp && deal->cmo_altercollatp->altc_ignore_curpmt) return;
  l.c.curpmt = value;
}

void cm_kw_amort(cmop deal, cm_pool_kw_line &l, int32_t) {
  cm_pars_loan_amort(deal, l.pip, l.c.is_new, 1);
}

void cm_kw_loanstat(cmop deal, cm_pool_kw_line &l, int32_t) { cm_pars_loanstat(deal, l.pip); }

// The step-up record is the loan's first ARM record, which later ARM keywords of the line set.
void cm_kw_stepup(cmop deal, cm_pool_kw_line &l, int32_t) {
  cm_pars_loan_stepup(deal, l.pip, l.c.is_new);
  l.c.cur_arm = l.pip->pi_armp;
}
