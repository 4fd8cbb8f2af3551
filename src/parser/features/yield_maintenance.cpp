// Yield maintenance and prepayment restrictions of a loan (see
// parser/features/yield_maintenance.h).
#include "parser/features/yield_maintenance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_keyword_table.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/assumptions.h"
#include "parser/features/loan_formula_refs.h"
#include "parser/features/scenario_vectors.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"

// Turns a loan's prepayment keywords into its ymp record: the entry point makes the record, then
// sends formula keywords to an expression slot and schedule keywords to per-period arrays. A
// schedule is first read into a scratch vector, where one number per period holds a percentage, a
// restriction code or both. store_schedule splits it into codes and penalties after any earlier
// schedule has been released. Only then is the group's horizon raised, because that step reads the
// stored codes, and it is skipped for a settled loan.
const char CMO_MSG_YM_BAD_KEYWORD[] = "For deal %.200s loan %s  Bad YM_FLAG/PREPAY_FLAG keyword.";
const char CMO_MSG_YM_NO_SCENARIO[] =
    "For deal %.200s loan %s  scenario should follow after YM_FLAG/PREPAY_FLAG keyword";
const char CMO_MSG_YM_TWICE[] = "For deal %.200s loan %s YM_FLAG/PREPAY_FLAG defined twice ";
const char CMO_MSG_YM_NEGATIVE[] = "Prepay penalty has negative value %f.  Should be positive. ";
const char CMO_MSG_YM_BAD_PACKED[] = "Internal error: bad OCMOPREPAY_xxx";

const char *const cmo_ym_keywords[] = {"NONE", "LOCKOUT",    "YM",  "MAX_YM_OR_", "MIN_YM_OR_",
                                       "DEFEASANCE", "NRM", "RULE78", "ORIGBAL_", nullptr};
// Runs parallel to cmo_ym_keywords, so both lists must change together. Values above -1000 are
// plain negated codes; those at or below it are a code times -1000, which leaves the lower digits
// for the percentage of the same word.
const int32_t cmo_ym_keyword_vals[] = {0, -2, -8, -44000, -76000, -3, -9, -128, -5000};

namespace {

constexpr int32_t kMaxPeriods = 1200;
constexpr double kPacked = -1000.0;    // values at or below carry a code and a percentage
constexpr int32_t kActiveXor = 130;    // altc_include_prepaypenalty XOR this: the active codes
constexpr double kSettled = 0.0005;
constexpr int16_t kToTheEnd = 1200;
constexpr int32_t kEquityCategory = 10;
constexpr int32_t kChildTrancheCftype = 32;
constexpr double kPaidDownMark = -1e-10; // CFMAX 0 on a child deal's tranche
constexpr int32_t kPrefundKind = 4;
const char *const kLimitKinds[] = {"BALANCE", "AMOUNT", nullptr};

const char *deal_name(cmop deal) { return deal->deal_name.c_str(); }

void pars_formula(cmop deal, pool *pip, ymp *y, int32_t code) {
  int32_t limit = 0;
  if (code == CMO_PK_PREPAY_LIMIT) limit = pars_ith_name_from_list2(deal, kLimitKinds, 0, 1, 0, -1);
  exprp expr = cm_pars_loan_formula(deal);
  const char *keyword = "PREPAY_LIMIT";
  if (code == CMO_PK_YM_FORMULA) {
    free_expr_slot(y->ym_formula);
    y->ym_formula = expr;
    deal->coll.has_ym_penalty = 1;
    keyword = "YM_FORMULA";
  } else if (code == CMO_PK_PREPAY_LOCKOUT_WHEN) {
    // The mark on the old formula has to be read before free_expr_slot destroys it; it is then set
    // on the new formula, so a replacement keeps the loan-data origin.
    const bool from_loan_data = y->lockout_when && expr_get_origexpr(y->lockout_when);
    free_expr_slot(y->lockout_when);
    y->lockout_when = expr;
    deal->coll.has_prepay_lockout_when = 1;
    deal->coll.needs_period_start_recalc = 1;
    if (from_loan_data) expr_set_origexpr(expr, expr);
    keyword = "PREPAY_LOCKOUT";
  } else {
    exprp &slot = limit == 0 ? y->limit_balance : y->limit_amount;
    free_expr_slot(slot);
    slot = expr;
  }
  // The same barred names as the line's lock-out formulas (from PREPAYPENALTY on).
  cm_check_loan_formula_refs(deal, expr, keyword, pip, CMO_BARRED_FROM_PREPAYPENALTY);
}

// The code and penalty of one period's value; false after a bad packed code came back.
bool period_code(cmop deal, double v, int32_t &code, double &penalty) {
  penalty = 0.0;
  if (v > 0.0) {
    code = CMO_YM_PCT;
    penalty = v;
    return true;
  }
  // A plain code is the negated value: -8 gives code 8, and 0 gives code 0. The cast cuts the
  // fraction, so a value between -1 and 0 also ends as code 0 with no penalty.
  if (v > kPacked) {
    code = static_cast<int32_t>(-v);
    return true;
  }
  // Truncation separates the two parts: -76000.25 / -1000 is 76.00025, so the code is 76 and the
  // penalty is -(-76000.25 + 76000) = 0.25. This works only while the percentage part stays below
  // 1000.
  code = static_cast<int32_t>(v / kPacked);
  penalty = -(v - kPacked * code);
  if (code == CMO_YM_ORIGBAL_PCT || code == CMO_YM_MAX_YM_OR || code == CMO_YM_MIN_YM_OR)
    return true;
  cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_YM_BAD_PACKED);
  return false;
}

// The schedule's elements 0 to n into the record's codes and penalties.
void store_schedule(cmop deal, ymp *y, const double *v, int32_t n) {
  y->ym_flags = cmo_alloc_vector<int32_t>(deal, n + 1);
  // CMO_ZEROVECT is a shared vector that means no penalties. It must not be written to or
  // released, so a private array of n + 1 elements is allocated at the first penalty that is not
  // zero.
  y->ym_penalties = CMO_ZEROVECT;
  if (!y->ym_flags) return;
  y->ym_n = n;
  // With include_prepaypenalty 0 the mask is 130, that is bits 128 and 2, so code 2 counts as
  // active and code 8 does not. Codes 0, 2, 2, 0, 0 then leave free_from at 3, the start of the
  // trailing free run; an active last period leaves it at 0.
  const int32_t active = deal->include_prepaypenalty ^ kActiveXor;
  for (int32_t i = 0; i <= n; ++i) {
    int32_t code = 0;
    double penalty = 0.0;
    if (!period_code(deal, v[i], code, penalty)) code = CMO_YM_NONE;
    y->ym_flags[i] = code;
    if (penalty != 0.0) {
      if (y->ym_penalties == CMO_ZEROVECT) y->ym_penalties = cmo_alloc_vector<double>(deal, n + 1);
      if (!y->ym_penalties) y->ym_penalties = CMO_ZEROVECT;
      else y->ym_penalties[i] = penalty;
    }
    if (code & active)
      y->free_from = 0;
    else if (y->free_from == 0)
      y->free_from = i;
  }
}

// A loan that can still draw keeps its restrictions in force with a zero balance.
bool can_draw(const pool *pip) {
  const loanattr *la = pip->pi_loanattrp;
  const cmpiserv *s = pip->pi_cmpiservp;
  if (!la || la->la_draw_term <= pip->pi_wala) return false;
  if (s && s->cmpiserv_pirmlp) return false;
  return la->la_max_draw > 0.0 || (s && s->cmpiserv_expr_draw);
}

// A loan counts as settled when its balance is below 0.0005 in size, unless it can still draw, is
// in the equity category, or is a child deal's tranche without the paid-down mark.
bool settled(const pool *pip) {
  if (std::fabs(cm_pool_balance(pip)) >= kSettled) return false;
  if (can_draw(pip) || pip->pi_category == kEquityCategory) return false;
  return !(pip->pi_cftype == kChildTrancheCftype && pip->pi_cftype32_val != kPaidDownMark);
}

// The restriction horizon of the loan's group (and of group 0) in months.
void raise_horizon(cmop deal, const pool *pip, const ymp *y) {
  group *g = cm_resolve_groupno(deal, pip->pi_groupno);
  group *all = cm_group_at(deal, 0);
  if (!g) return;
  if (y->ym_flags[y->ym_n] != CMO_YM_NONE) {
    g->ym_horizon = kToTheEnd;
    if (all) all->ym_horizon = kToTheEnd;
    return;
  }
  // The schedule counts from the loan's first period, so its age comes off: 36 periods at age 10
  // give 25 months. Prefunding months push the end back. The group's horizon only grows, and the
  // cap of 1200 keeps the value within int16_t.
  int32_t m = y->ym_n - pip->pi_wala - 1;
  if (pip->pi_gtpm_kind == kPrefundKind && pip->pi_prefund_mos > 0) m += pip->pi_prefund_mos;
  if (m > g->ym_horizon) g->ym_horizon = static_cast<int16_t>(std::min(m, kMaxPeriods));
  if (all && g->ym_horizon > all->ym_horizon) all->ym_horizon = g->ym_horizon;
}

void pars_schedule(cmop deal, pool *pip, ymp *y) {
  deal->coll.has_ym_penalty = 1;
  std::vector<double> v(kMaxPeriods + 1, 0.0);
  pars_skip_blanks(deal);
  const int32_t n = cm_pars_scen_vect_full(deal, kMaxPeriods, v.data(), 0, cmo_ym_keywords,
                                           cmo_ym_keyword_vals, pip, 0);
  if (n <= 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_YM_NO_SCENARIO, deal_name(deal), pip->pi_pnum);
    return;
  }
  if (y->ym_flags) {
    if (deal->rec_file_kind == CMO_PARSE_DEAL_FILE)
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_YM_TWICE, deal_name(deal),
                        pip->pi_pnum);
    cmo_release(deal, y->ym_flags);
    y->free_from = 0;
  }
  // The shared vector is swapped for null first, since cmo_release may only get an array that this
  // record owns.
  if (y->ym_penalties == CMO_ZEROVECT) y->ym_penalties = nullptr;
  cmo_release(deal, y->ym_penalties);
  y->ym_penalties = CMO_ZEROVECT;
  y->ym_n = 0;
  if (cm_errchk_applies(deal, CMO_ERRCHK_MODERATE))
    for (int32_t i = 1; i <= n; ++i)
      if (v[i] > -2.0 && v[i] < 0.0)
        cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_YM_NEGATIVE, v[i] * 100.0);
  store_schedule(deal, y, v.data(), n);
  if (y->ym_flags && !settled(pip)) raise_horizon(deal, pip, y);
}

} // namespace

void cm_pars_yieldmaint(cmop deal, pool *pip, int32_t code) {
  ymp *y = cm_pars_make_ymp(deal, pip);
  if (!y) return;
  switch (code) {
  case CMO_PK_YM_FORMULA:
  case CMO_PK_PREPAY_LOCKOUT_WHEN:
  case CMO_PK_PREPAY_LIMIT:
    pars_formula(deal, pip, y, code);
    return;
  case CMO_PK_YM_FLAG:
  case CMO_PK_PREPAY_FLAG:
    pars_schedule(deal, pip, y);
    return;
  default:
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_YM_BAD_KEYWORD, deal_name(deal), pip->pi_pnum);
  }
}
