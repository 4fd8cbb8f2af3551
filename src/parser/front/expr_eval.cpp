// Evaluation of deal expressions and the clock, pool and sticky-level wrappers around it.
#include "parser/front/expr_eval.h"

#include <cmath>
#include <cstdio>

#include "clock/deal_clock.h"
#include "deal/record/environment.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/input/temp_buffers.h"
#include "deal/threads/thread_access.h"
#include "expr/second_instance.h"
#include "parser/front/front_state.h"
#include "parser/front/function_args.h"
#include "symbols/functions/deal_callbacks.h"
#include "deal/threads/thread_strings.h"
#include "util/calendar.h"
#include "util/text.h"

namespace {

constexpr char kTooLarge[] =
    "Expression returns fabs(result) = (%e) larger than CMO_DBL_MAX = (%e) : %.200s";
constexpr char kFloatStickyFmt[] = "EVAL_FLOAT_STICKY(%d)";
// The range of the numbers that stand for strings.
constexpr double kQwordLow = 4.496e-23;
constexpr double kQwordHigh = 4.49699999e-23;
// A pseudo pool is never a member of a subset group's exclusion.
constexpr int32_t kPseudoPoolCategory = 13;
constexpr double kTrue = 0.5;

// The deal's number for a string result: its entry in the string table that the deals of the
// environment share (added there, never only to a worker's copy); without one the result stays.
double deal_string_value(cmop deal, exprp expr, double value) {
  const char *text = parseval_num2qword(expr, value);
  if (!text) return value;
  const double shared = cm_thread_str2val(deal, text);
  return shared != 0.0 ? shared : value;
}

// Clamps a result to the magnitude bound, raising the SERIOUS report first.
double bounded(cmop deal, exprp expr, double value) {
  cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, kTooLarge, std::fabs(value), CMO_DBL_MAX, expr);
  return value > 0 ? CMO_DBL_MAX : -CMO_DBL_MAX;
}

double converted(cmop deal, exprp expr, double value) {
  if (value >= kQwordLow && value <= kQwordHigh) return deal_string_value(deal, expr, value);
  return value;
}

// The clock's period, date and collateral period, put back when the scope ends.
class clock_keeper {
public:
  explicit clock_keeper(cmop deal)
      : deal_(deal), curper_(deal->curper), curdate_(deal->curdate),
        collatper_(deal->clock.collatper) {}
  ~clock_keeper() {
    deal_->curper = curper_;
    deal_->curdate = curdate_;
    deal_->clock.collatper = collatper_;
  }
  clock_keeper(const clock_keeper &) = delete;
  clock_keeper &operator=(const clock_keeper &) = delete;

private:
  cmop deal_;
  int32_t curper_, curdate_, collatper_;
};

// A sticky level opened with `flags` and closed when the scope ends.
class sticky_level {
public:
  sticky_level(cmop deal, int32_t flags) : deal_(deal) { cm_front_sticky_level(deal, flags); }
  ~sticky_level() { cm_front_sticky_level(deal_, CMO_STICKY_CLOSE); }
  sticky_level(const sticky_level &) = delete;
  sticky_level &operator=(const sticky_level &) = delete;

private:
  cmop deal_;
};

// Moves the clock to the period (and its date and collateral period).
void move_clock(cmop deal, int32_t period) {
  deal->curper = period;
  deal->curdate = cm_eval_period_date(deal, period);
  deal->clock.collatper = period - deal->clock.startper + 1;
}

// The period's evaluation once the clock stands where it must: the first-period date of the
// clock is the current date while no pool is current, and is put back afterwards.
double eval_with_date1(cmop deal, exprp expr) {
  cmo_front_state &s = cm_front_state(deal);
  struct keep {
    cmo_front_state &s;
    int32_t date1;
    ~keep() { s.date1_date = date1; }
  } kept{s, s.date1_date};
  if (!s.cur_pip) s.date1_date = deal->curdate;
  return cm_eval_expr(deal, expr);
}

} // namespace

int32_t cm_eval_period_date(cmop deal, int32_t period) {
  const int32_t date = addmo_yyyymmdd(deal->clock.curper_anchor_date, period - 1);
  if (!deal->clock.explicit_paydd && !deal->clock.segment_paydd) return date;
  const int32_t year = date / 10000, month = date / 100 % 100;
  int32_t day = cm_get_deal_paydd(deal, period);
  const int32_t last = orvex_days_in_month(month, year);
  if (day > last) day = last;
  return day > 0 ? year * 10000 + month * 100 + day : date;
}

double cm_eval_expr(cmop deal, exprp expr) {
  const double v = eval_expr_full(deal, expr, cmo_eval_symnames, cmo_eval_userfuncs, 1, nullptr,
                                  nullptr, 0.0);
  if (v > CMO_DBL_MAX || v < -CMO_DBL_MAX) return bounded(deal, expr, v);
  if (v > 0 && v < CMO_DBL_TINY) return 0.0;
  return converted(deal, expr, v);
}

double cm_force_curper_eval_expr(cmop deal, int32_t period, exprp expr) {
  if (period == deal->curper) return eval_with_date1(deal, expr);
  sticky_level level(deal, CMO_STICKY_OPEN);
  clock_keeper clock(deal);
  move_clock(deal, period);
  return eval_with_date1(deal, expr);
}

double cm_eval_pool_expr_collatper(cmop deal, pool *pip, mb_work *workp, exprp expr,
                                   int32_t collatper, mb *block) {
  cmo_front_state &s = cm_front_state(deal);
  struct keep {
    cmo_front_state &s;
    pool *pip;
    mb_work *workp;
    mb *block;
    int32_t further_date;
    ~keep() {
      s.cur_pip = pip;
      s.cur_loan_workp = workp;
      s.cur_loan_mbp = block;
      s.further_date = further_date;
    }
  } kept{s, s.cur_pip, s.cur_loan_workp, s.cur_loan_mbp, s.further_date};
  s.cur_pip = pip;
  s.cur_loan_workp = workp;
  s.cur_loan_mbp = block;
  if (collatper < 0) return cm_eval_expr(deal, expr);
  clock_keeper clock(deal);
  move_clock(deal, collatper + deal->clock.startper - 1);
  return cm_eval_expr(deal, expr);
}

int32_t cm_eval_subset_group_exclude(cmop deal, pool *pip, group *grp, int32_t collatper,
                                     int32_t prev_code) {
  if (pip->pi_category == kPseudoPoolCategory) return 1;
  // A group without an exclusion formula never leaves a pool out.
  if (!grp->gp_exclude_when) return 1;
  const bool now =
      cm_eval_pool_expr_collatper(deal, pip, nullptr, grp->gp_exclude_when, collatper) >= kTrue;
  bool before = now;
  if (collatper >= 1 && prev_code >= 0) before = prev_code == 0 || prev_code == 2;
  if (collatper >= 1 && prev_code < 0)
    before = cm_eval_pool_expr_collatper(deal, pip, nullptr, grp->gp_exclude_when,
                                         collatper - 1) >= kTrue;
  if (now) return before ? 0 : 2;
  return before ? 3 : 1;
}

double cm_float_sticky_eval_expr(cmop deal, exprp expr) {
  sticky_level level(deal, CMO_STICKY_OPEN | CMO_STICKY_RECOMPUTE);
  return cm_eval_expr(deal, expr);
}

void cm_expr_force_eval_float_sticky(cmop deal, exprp *expr) {
  exprp moved = *expr;
  const int32_t n = cm_add_arg_expr(deal, moved);
  *expr = nullptr;
  char *buffer = cm_alloc_tmpbuff(deal);
  std::snprintf(buffer, CMO_TMPBUFF_SIZE, kFloatStickyFmt, n);
  const cmo_deal_names &names = cm_deal_names(deal);
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  int32_t stop = 0;
  exprp sticky = pars_expr_full(buffer, names.sym_names, names.fcn_names, e->msgbuf, &stop, moved,
                                nullptr, &deal->ctx);
  cm_free_tmpbuff(deal, &buffer);
  if (!sticky) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, e->msgbuf, "", "");
    return;
  }
  *expr = sticky;
}

int32_t cm_write_expr(cmop deal, exprp expr, char *out, int32_t out_size) {
  return parseval_expr_write(deal, expr, out, out_size, cmo_eval_symnames, cmo_eval_userfuncs);
}

double cm_eval_script_expr(cmop deal, void *host, exprp expr, expr_sym_callback sym_callback,
                           expr_fcn_callback fcn_callback) {
  constexpr double kScriptDefault = 9999999.0;
  const double v =
      eval_expr_full(host, expr, sym_callback, fcn_callback, 1, nullptr, nullptr, kScriptDefault);
  return converted(deal, expr, v);
}
