// Accrued interest of a redeemed whole-loan pool (see collateral/run/redeem_accrued_interest.h).
//
// The interest of the accrual period the redemption date falls in is not known until the
// engine has computed that period, so a private copy of the pool's block and work record is run
// forward from where the pool's own run stands, with the deal's termination hidden from it (the
// copy must not be redeemed itself) and the side-run flag set (the per-period loan callback
// keeps its deal-level work off). The pool's own block and work record are never touched.
#include "collateral/run/redeem_accrued_interest.h"

#include <algorithm>

#include "clock/deal_clock.h"
#include "collateral/calculator/period_flow.h"
#include "collateral/conversion/arm_conversion.h"
#include "collateral/conversion/pool_to_block.h"
#include "collateral/groups/pool_periods.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "parser/collateral/pool_paydate.h"
#include "parser/features/loan_conventions.h"
#include "util/deal_daycount.h"
#include "util/restore_on_exit.h"

namespace {

constexpr uint8_t kNoAccrual = 1;

// The determination date of collateral period q, and a date moved to the pool's pay day.
int32_t determ_date(cmop deal, int32_t q) {
  return cm_coll_paydate_to_determdate_collatper(deal, cm_coll_paydate_after_base(deal, q), q);
}
int32_t pool_date(cmop deal, const pool *pip, int32_t date) {
  return cm_coll_paydate_to_bd_adj_pool_paydate(deal, pip, date);
}

// The accrual period that holds the redemption date: period p's, the one before it when the
// date comes before p's start, or the one after when the date is at or past p's end.
struct accrual_period {
  int32_t start = 0, end = 0;
};

accrual_period accrual_period_of(cmop deal, const pool *pip, int32_t p, int32_t date) {
  int32_t s = pool_date(deal, pip, determ_date(deal, p));
  int32_t n = determ_date(deal, p + 1);
  if (date < s) {
    s = pool_date(deal, pip, determ_date(deal, std::max(p - 1, 0)));
    n = determ_date(deal, p);
  }
  const int32_t e = pool_date(deal, pip, n);
  if (date < e) return {s, e};
  return {e, pool_date(deal, pip, determ_date(deal, p + 2))};
}

// The loan's day-count record: its servicing record's, or its current stage's when the loan
// takes its conventions by stage. NULL counts as 30/360.
const daycount *daycount_of(cmop deal, const pool *pip, const mb_work *w) {
  const cmpiserv *serv = pip->pi_cmpiservp;
  if (!serv) return nullptr;
  if (serv->cmpiserv_flags & CMO_SERV_STAGE_CONVENTIONS) return cm_pi_daycountp(deal, pip, w);
  return serv->cmpiserv_daycount.get();
}

// The deal state the copy's run must not see (no termination, a side run), put back on every
// way out.
struct hidden_termination {
  explicit hidden_termination(cmop deal)
      : date(deal->clock.terminate_date, 0), per(deal->clock.terminate_per, 0),
        side_run(cm_collat_run(deal).side_run, 1) {}
  cm_restore_on_exit<int32_t> date, per;
  cm_restore_on_exit<uint8_t> side_run;
};

// The private copy of the pool's block, freed with everything it owns.
struct engine_copy {
  explicit engine_copy(cmop d) : deal(d) {}
  ~engine_copy() { cmo_mb_free_record(deal, &block); }
  engine_copy(const engine_copy &) = delete;
  engine_copy &operator=(const engine_copy &) = delete;
  cmop deal;
  mb *block = nullptr;
};

// The work record the pool's run stands at: the pool's own (a run paid month by month keeps it
// there), else the one in the calling thread's pool block (a whole run keeps it in the block).
const mb_work *run_work_of(cmop deal, const pool *pip) {
  if (pip->run.pi_workp) return pip->run.pi_workp;
  const mb *block = cm_thread_get_pool_mbp(deal);
  return block ? block->mb_workp : nullptr;
}

// Makes the copy from the calling thread's pool block and the run's work record; false when
// there is nothing to copy.
bool make_copy(cmop deal, pool *pip, const mb_work &w, engine_copy &copy) {
  const mb *source = cm_thread_get_pool_mbp(deal);
  if (!source) return false;
  copy.block = cmo_temp_mb_alloc(deal);
  if (!copy.block || !cm_cpymalloc_mbp(deal, copy.block, source)) return false;
  copy.block->mb_workp = cmo_cpymalloc_mbworkp(deal, copy.block->mb_workp, &w, 0);
  if (!copy.block->mb_workp) return false;
  cm_pi_to_mbs(deal, pip, copy.block);
  if (pip->pi_armp) cmo_pi_to_mbs_arm(deal, pip, copy.block, 1, 0);
  return true;
}

// Runs the copy `wanted` periods on from the work record's period; returns the periods run.
int32_t run_copy(cmop deal, int32_t p, int32_t wanted, const mb_work &pool_work, mb &block) {
  const hidden_termination hidden(deal);
  block.hd.mb_ready = 0; // go on from the copied work record instead of setting it up again
  const int32_t at = block.mb_workp->fx.w_per;
  if (p > 0 && block.mb_vaccrued_unpaid_int && at >= 0 && at <= block.hd.mb_lastidx)
    block.mb_vaccrued_unpaid_int[at] = pool_work.fx.w_accrued_int;
  int32_t k = 0;
  while (k < wanted && cmbs_calcflow_one_per(&block) == CMBS_PER_OK) ++k;
  return k;
}

double positive(double v) { return v > 0.0 ? v : 0.0; }

// The interest of the period after cell j: its interest with what stays unpaid at its end, or,
// when it paid none, the growth of the unpaid interest over it.
double period_interest(const double *interest, const double *unpaid, int32_t j) {
  if (interest[j + 1] > 0.0) return interest[j + 1] + unpaid[j + 1];
  if (unpaid[j + 1] > 0.0) return unpaid[j + 1] - unpaid[j];
  return 0.0;
}

// The accrual days of the period after cell j: the engine's, or the day count from `start` to
// `end` when it gives none.
double accrual_days(const mb &b, int32_t j, int32_t method, accrual_period a) {
  const double d = b.mb_vdays_accrued ? b.mb_vdays_accrued[j + 1] : 0.0;
  return d > 0.0 ? d : cmo_daycount_orig(method, a.end, a.start);
}

// The pool period whose cash falls into collateral period p. A pool period moves by at most one
// collateral period either way (a pay date after its determination date goes to the next one, a
// pay date on or before the previous determination date to the one before), and the
// termination's own period may take one more; the move can differ from one period to the next
// (a pay date moved by its business-day rule across the determination date). So only the pool
// periods p - 2 to p + 1 can fall into p: when several do, the latest holds the pool's state at
// the period's end; when none does, the latest pool period that fell into an earlier one.
int32_t pool_period_of(cmop deal, const pool *pip, int32_t p) {
  int32_t before = 0;
  for (int32_t q = p + 1; q >= std::max(p - 2, 1); --q) {
    const int32_t c = cm_pool_per_to_coll_per(deal, pip, q, nullptr, 0);
    if (c == p) return q;
    if (c < p && before == 0) before = q;
  }
  return before > 0 ? before : std::max(p - 1, 0);
}

struct accrual_inputs {
  int32_t k = 0;            // periods the copy ran
  int32_t days = 0;         // days from the accrual period's start to the redemption date
  int32_t next_method = 0;  // day-count method of period p + 1
  bool two = false;         // the accrual period is the one after period p
  accrual_period period;
};

// What the `in.k` periods after cell j of block b accrued up to the redemption date.
double accrued_of(const mb &b, int32_t j, const accrual_inputs &in) {
  if (j < 0 || j + 2 > b.hd.mb_lastidx) return 0.0;
  static const double kNone[3] = {};
  const double *unpaid = b.mb_vaccrued_unpaid_int ? b.mb_vaccrued_unpaid_int + j : kNone;
  const double *interest = b.mb_vinterest + j;
  double u = positive(unpaid[0]);
  double accrued = 0.0;
  const double x = period_interest(interest, unpaid, 0);
  if (in.two) {
    // The first period is whole: its unpaid interest is in its amount already.
    if (interest[1] > 0.0) u = 0.0;
    accrued = x;
    const double d2 = in.k > 1 && in.days > 0 ? accrual_days(b, j + 1, in.next_method, in.period) : 0.0;
    if (d2 > 0.0) {
      const double y = interest[2] > 0.0   ? interest[2] - unpaid[1]
                       : unpaid[2] > 0.0   ? unpaid[2] - unpaid[1]
                                           : 0.0;
      accrued += y * std::min(in.days / d2, 1.0);
    }
  } else if (in.days > 0) {
    const double d1 = accrual_days(b, j, in.next_method, in.period);
    if (d1 > 0.0) accrued = x * std::min(in.days / d1, 1.0);
  }
  return accrued + u;
}

} // namespace

double cm_compute_redeem_with_accruedint(cmop deal, pool *pip, int32_t p, int32_t date) {
  const mb_work *w = run_work_of(deal, pip);
  if (!deal->items.cmo_whole_loan || !w || w->fx.w_no_accrual == kNoAccrual) return 0.0;
  if (!deal->run.pool_to_coll_shift) {
    // A monthly payer carries no accrued interest from one period to the next; a loan paying
    // less often holds the accrual of the period its work record stands at, which in a whole
    // run is its last, not the termination's.
    if (!pip->run.pi_workp && w->fx.w_nonmonthly && w->fx.w_per != p) {
      cm_not_supported(deal, "Accrued interest at a termination sale in a whole run without "
                             "POOL_TO_COLL_SHIFT of a loan paying less often than monthly, pool",
                       pip->pi_pnum);
      return 0.0;
    }
    return positive(w->fx.w_accrued_int);
  }
  accrual_inputs in;
  in.period = accrual_period_of(deal, pip, p, date);
  in.two = determ_date(deal, p) < in.period.start;
  const daycount *dc = daycount_of(deal, pip, w);
  in.days = cmo_daycount_orig(cm_daycount_method(dc, nullptr, p), date, in.period.start);
  in.next_method = cm_daycount_method(dc, nullptr, p + 1);
  const int32_t wanted = in.two ? 2 : 1;
  // A whole run has run the engine past the periods wanted: its pool block holds them already.
  // The block is on pool periods: the termination stands at the pool period that falls into
  // collateral period p.
  const mb *block = cm_thread_get_pool_mbp(deal);
  const int32_t q = pool_period_of(deal, pip, p);
  if (!pip->run.pi_workp && block && w->fx.w_per >= q + wanted) {
    in.k = wanted;
    return accrued_of(*block, q, in);
  }
  engine_copy copy(deal);
  if (!make_copy(deal, pip, *w, copy)) return 0.0;
  in.k = run_copy(deal, p, wanted, *w, *copy.block);
  return in.k >= 1 ? accrued_of(*copy.block, copy.block->mb_workp->fx.w_per - in.k, in) : 0.0;
}
