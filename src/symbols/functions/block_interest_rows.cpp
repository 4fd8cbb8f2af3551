// The block functions of payments, interest and coupons: what a block was paid in the period,
// its optimal interest (computed on first use when the interest step has not reached the block
// yet), its coupon, margin and accrual days, its coupon-cap shortfalls and their averages, the
// index value at its pay date, and whether a rule of its own pays it interest.
#include <atomic>
#include <string>

#include "clock/block_dates.h"
#include "clock/index_setup.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/block_interest_fields.h"
#include "deal/items/block_records.h"
#include "parser/front/number_or_expr.h"
#include "symbols/functions/args_chk.h"
#include "symbols/functions/block_interest_services.h"
#include "symbols/functions/block_rows.h"
#include "symbols/functions/general_family.h"
#include "util/payday_date.h"
#include "util/restore_on_exit.h"

namespace {

std::atomic<const cm_block_interest_services *> g_services{nullptr};

const char kRecursiveCoupon[] = "Recursive reference on COUPON calc (deal %s tranche %s)";

bool run_started(cmop deal) { return deal->clock.startper <= deal->curper; }

bool is_due(blk_call &call, blkp b) { return blk_pays_now(call.deal, call.row, b); }

// The period's earnings of the block, computed and recorded now; the interest step finds them
// done.
void earn(blk_call &call, blkp b) {
  if (auto s = cm_block_interest_services_for(call.deal, blk_fcn_name(call.row)))
    s->earnings_on_block(call.deal, b, b->b_ndays_accrue, 1);
}

// The earnings of a block that pays this period, when the interest step has not reached it.
// Earnings recorded for the period are read as they stand, without the payment layer.
void earnings_if_due(blk_call &call, blkp b) {
  if (b->b_int_per == call.deal->curper) return;
  if (auto s = cm_block_interest_services_for(call.deal, blk_fcn_name(call.row)))
    s->earnings_if_due(call.deal, b);
}

// The coupon-cap shortfall of a capped block that pays this period, computed now when the
// interest step has not computed it yet.
void cap_if_due(blk_call &call, blkp b) {
  if (b->b_cpcap_per != call.deal->curper && b->blk_cpncap_expr && is_due(call, b) &&
      run_started(call.deal))
    if (auto s = cm_block_interest_services_for(call.deal, blk_fcn_name(call.row)))
      s->couponcap_shortfall(call.deal, b);
}

// Each block of a block-or-class argument (a class must have its members), in member order.
template <typename F> void each_block(blk_call &call, int32_t a, F step) {
  if (a >= 0) {
    if (blkp b = blk_block_arg(call.deal, a)) step(b);
    return;
  }
  classp c = blk_full_class_arg(call.deal, call.row, a);
  for (int32_t k = 0; c && k < c->class_nblocks; ++k) step(c->class_vblocks[k]);
}

double accrual_of(blk_call &call, int32_t a) {
  return blk_block_or_class(call, a, [](const block *b) { return b->blk_accrual; });
}

double princpmt(blk_call &call, int32_t a) {
  return blk_block_or_class(call, a, [](const block *b) { return b->blk_prin_paid; });
}

double intpmt(blk_call &call, int32_t a) {
  return blk_block_or_class(call, a, [](const block *b) { return b->blk_int_paid; });
}

double optimal_interest(const block *b) { return b->blk_period_int; }

// The interest of the blocks that do not pay this period, each computed for the period when it
// is not yet; members count in full.
double optimal_intpmt_non_paymonth(blk_call &call, int32_t a) {
  double sum = 0.0;
  each_block(call, a, [&](blkp b) {
    if (is_due(call, b)) return;
    if (b->b_int_per != call.deal->curper && run_started(call.deal)) earn(call, b);
    sum += optimal_interest(b);
  });
  return sum;
}

double optimal_intpmt(blk_call &call, int32_t a) {
  each_block(call, a, [&](blkp b) { earnings_if_due(call, b); });
  return blk_block_or_class(call, a, optimal_interest);
}

double capped_optimal_intpmt(blk_call &call, int32_t a) {
  each_block(call, a, [&](blkp b) {
    earnings_if_due(call, b);
    cap_if_due(call, b);
  });
  return blk_block_or_class(call, a, [](const block *b) {
    return optimal_interest(b) - b->blk_cpncap_short;
  });
}

// The number of arguments as the function was written: a computed argument is one.
int32_t written_args(const blk_call &call) {
  int32_t n = 0;
  for (int32_t i = 0; i < call.nargs; ++i, ++n)
    if (static_cast<int32_t>(call.args[i]) == CMO_ARG_COMPUTED) ++i;
  return n;
}

bool one_argument(blk_call &call) {
  return cmsym_args_chk(call.deal, written_args(call), 1, 1, call.fcnno) == 1;
}

// Puts a block's coupon and its calculation period back when the coupon asked is known.
class coupon_restore {
public:
  explicit coupon_restore(blkp b)
      : b_(b), curcpn_(b->blk_curcpn), stage_cpn_(*b->blk_cur_cpn), int_per_(b->b_int_per) {}
  ~coupon_restore() {
    b_->blk_curcpn = curcpn_;
    *b_->blk_cur_cpn = stage_cpn_;
    b_->b_int_per = int_per_;
  }
  coupon_restore(const coupon_restore &) = delete;
  coupon_restore &operator=(const coupon_restore &) = delete;

private:
  blkp b_;
  double curcpn_, stage_cpn_;
  int32_t int_per_;
};

// The block's coupon for the period. A floating block whose coupon the interest step has not
// set yet gets it computed here and put back afterwards: the payment driver computes it again
// in its own order. A coupon formula that asks for its own block's coupon meets the mark.
double coupon(blk_call &call, int32_t a) {
  if (!one_argument(call)) return 0.0;
  blkp b = blk_single_block(call.deal, call.row, a);
  if (!b) return 0.0;
  cmop deal = call.deal;
  const coupon_restore restore(b);
  if (b->blk_float && b->b_int_per != deal->curper && is_due(call, b) && run_started(deal)) {
    if (b->b_int_per == CMO_INT_PER_COMPUTING) {
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, kRecursiveCoupon, deal->deal_name.c_str(),
                        dbgname_from_blockno(deal, b->blk_no).c_str());
    } else if (auto s = cm_block_interest_services_for(deal, blk_fcn_name(call.row))) {
      b->b_int_per = CMO_INT_PER_COMPUTING;
      b->blk_curcpn = s->block_coupon(deal, b, 0);
    }
  }
  if (a >= 0 || cm_blk_counts_in_class_sums(b)) return b->blk_curcpn;
  return 0.0;
}

// The margin of the block's stage in force (its own terms when no stage is).
double block_margin(cmop deal, blkp b) {
  const stage *s = b->blk_cur_stage ? b->blk_cur_stage : &b->blk_base_stage;
  return cm_eval_exprdbl(deal, &s->stage_margin);
}

double margin(blk_call &call, int32_t a) {
  if (!one_argument(call)) return 0.0;
  blkp b = blk_block_arg(call.deal, a);
  return b ? block_margin(call.deal, b) : 0.0;
}

// The accrual days of the block, or of a class's first member.
double ndays_accrue_int(blk_call &call, int32_t a) {
  blkp b = nullptr;
  if (a >= 0) {
    b = blk_block_arg(call.deal, a);
  } else if (classp c = blk_full_class_arg(call.deal, call.row, a); c && c->class_nblocks > 0) {
    b = c->class_vblocks[0];
  }
  return b ? b->b_ndays_accrue : 0.0;
}

double couponcap_shortfall(blk_call &call, int32_t a) {
  if (a >= 0)
    if (blkp b = blk_block_arg(call.deal, a)) cap_if_due(call, b);
  return blk_block_or_class(call, a, [](const block *b) { return b->blk_cpncap_short; });
}

double couponcap_accum_shortfall(blk_call &call, int32_t a) {
  return blk_block_or_class(
      call, a, [](const block *b) { return b->blk_accum_shortfall[CMO_SHORTFALL_COUPONCAP]; });
}

double couponcap_shortfall_payback(blk_call &call, int32_t a) {
  return blk_block_or_class(call, a, [](const block *b) { return b->blk_cpcap_paidback; });
}

// Averages weighted by the previous period's balance; a class stands for its only member.
double avg_coupon(blk_call &call, int32_t a) {
  if (blkp b = blk_single_block(call.deal, call.row, a)) {
    call.avg_num += b->blk_curcpn * b->blk_begbal;
    call.avg_den += b->blk_begbal;
  }
  return 0.0;
}

double avg_margin(blk_call &call, int32_t a) {
  blkp b = blk_single_block(call.deal, call.row, a);
  if (!b || !b->blk_float) return 0.0;
  const double m = block_margin(call.deal, b);
  if (m == 0.0) return 0.0;
  call.avg_num += m * b->blk_begbal;
  call.avg_den += b->blk_begbal;
  return 0.0;
}

// The deal's index-need dates, put back when the scope is left.
struct need_dates_kept {
  cm_restore_on_exit<int32_t> date, date2;
  explicit need_dates_kept(cmo_clock &c) : date(c.idx_need_date), date2(c.idx_need_date2) {}
};

// INDEXVAL (block, index number): the index value the block's coupon would read at its pay
// date of the current month. The need date is that pay date's; a deal with index lags on a
// grid of several months also needs the date of the block's next interest pay date.
double indexval(blk_call &call, int32_t a) {
  if (call.next >= call.nargs) {
    cmsym_args_chk(call.deal, call.nargs, call.nargs + 1, -1, call.fcnno);
    return 0.0;
  }
  const int32_t index = static_cast<int32_t>(call.args[call.next++]);
  blkp b = blk_block_arg(call.deal, a);
  if (!b) return 0.0;
  cmop deal = call.deal;
  cmo_clock &c = deal->clock;
  const need_dates_kept kept(c);
  cm_set_blk_idx_need_dates(deal, b, deal->curdate);
  return cm_get_index_val2(deal, index, nullptr, nullptr, b, 0);
}

// HAS_EXPLICIT_MORE_INT_PAYRULE: 1 once a block named by more than one interest rule is met
// (the rule checks count them); the blocks after it are still looked up, and a block with one
// rule or none leaves the result as it is.
double has_explicit_more_int_payrule(blk_call &call, int32_t a) {
  blkp b = blk_block_arg(call.deal, a);
  if (!b || b->blk_explicit_int_rules <= 1 || call.flagged) return 0.0;
  call.flagged = true;
  return 1.0;
}

double prepaypenalty_pmt(blk_call &call, int32_t a) {
  return blk_block_or_class(call, a, [](const block *b) { return b->blk_ppen_paid; });
}

} // namespace

bool blk_pays_now(cmop deal, int32_t row, blkp b) {
  const auto s = cm_block_interest_services_for(deal, blk_fcn_name(row));
  return s && s->block_is_due(deal, b) != 0;
}

void cm_install_block_interest_services(const cm_block_interest_services *services) {
  g_services.store(services);
}

const cm_block_interest_services *cm_block_interest_services_for(cmop deal, const char *fcn) {
  const cm_block_interest_services *s = g_services.load();
  if (!s) cm_not_supported(deal, "The block interest services", fcn);
  return s;
}

const blk_row blk_interest_rows[] = {
    {5, accrual_of, kBlkT2, blk_combine::add, kBlkMarkPay},
    {6, princpmt, kBlkT2, blk_combine::add, kBlkMarkPay},
    {7, intpmt, kBlkT2, blk_combine::add, kBlkMarkPay},
    {12, optimal_intpmt_non_paymonth, kBlkT2, blk_combine::add, kBlkMarkPay},
    {13, optimal_intpmt, kBlkT2, blk_combine::add, kBlkMarkPay},
    {15, coupon, 0.0, blk_combine::add},
    {17, margin, 0.0, blk_combine::add},
    {20, indexval, 0.0, blk_combine::set},
    {25, ndays_accrue_int, 0.0, blk_combine::set, kBlkMarkPay},
    {27, couponcap_shortfall, kBlkT2, blk_combine::add},
    {28, couponcap_accum_shortfall, kBlkT1, blk_combine::add},
    {36, capped_optimal_intpmt, kBlkT2, blk_combine::add, kBlkMarkPay},
    {48, couponcap_shortfall_payback, kBlkT2, blk_combine::add},
    {52, avg_coupon, 0.0, blk_combine::average},
    {53, avg_margin, 0.0, blk_combine::average},
    {55, prepaypenalty_pmt, kBlkT2, blk_combine::add, kBlkMarkPay},
    {56, has_explicit_more_int_payrule, 0.0, blk_combine::add},
    {-1, nullptr, 0.0, blk_combine::add},
};
