// Zero-prepayment bond values (see collateral/run/zero_prepay_bondvals.h).
#include "collateral/run/zero_prepay_bondvals.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "clock/deal_clock.h"
#include "collateral/calculator/calcflows.h"
#include "collateral/conversion/pool_to_block.h"
#include "collateral/run/bond_value_factors.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/bond_values.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "parser/collateral/level_payments.h"
#include "symbols/collateral/no_activity.h"
#include "util/restore_on_exit.h"
#include "util/serial_days.h"
#include "util/text.h"

const char CMO_MSG_NULL_BONDVALS[] = "NULL Bondvals vector for 0prepay";
const char CMO_MSG_0PSA_NO_REMTERM[] =
    "CMO_0PSA_BONDVAL: for pool %.100s unable to calc remterm from pi_curpmt = %f";
const char CMO_MSG_0PSA_NO_FREQ[] =
    "CMO_0PSA_BONDVAL: for pool %.100s the zero-prepayment bond-value record gives no frequency";

namespace {

// Balance of the unit run of a pool without terms of its own.
constexpr double kUnitRunBalance = 1e9;
constexpr int32_t kAgencyFhlmc = 2;

// The side run's state, put back on every way out: the deal's side-run flag and assumptions,
// the pool's moved terms, and the temporary engine block.
class side_run {
public:
  side_run(cmop deal, pool *pip) : deal_(deal), pip_(pip) {
    cmo_reset_assum_no_activity(deal, nullptr, CMO_NOACT_SAVE_AND_ZERO, &saved_, nullptr);
    flag_.emplace(cm_collat_run(deal).side_run, 1);
  }
  ~side_run() {
    // Does nothing when the run already put the terms back; after an early return it undoes the
    // move here.
    move_terms_back();
    cmo_mb_free_record(deal_, &block);
    flag_.reset();
    cmo_reset_assum_no_activity(deal_, nullptr, CMO_NOACT_RESTORE, &saved_, nullptr);
  }
  side_run(const side_run &) = delete;
  side_run &operator=(const side_run &) = delete;

  // Moves the pool's terms to the run's start: `by` periods later.
  void move_terms(int32_t by) {
    // With `by` 3, a remaining term of 357 and a pi_wala of 3 become 354 and 6. A move by 0 leaves
    // moved() false, so the pool then counts as not moved.
    moved_ = by;
    shift(-by);
  }
  void move_terms_back() {
    if (moved_ == 0) return;
    shift(moved_);
    // Zeroed so that the explicit call and the destructor's call together shift the terms back
    // just once.
    moved_ = 0;
  }
  bool moved() const { return moved_ != 0; }

  mb *block = nullptr;

private:
  void shift(int32_t months) {
    pip_->pi_remterm += months;
    pip_->pi_bv_remterm += months;
    pip_->pi_bv_wala -= months;
    pip_->pi_wala -= months;
  }
  cmop deal_;
  pool *pip_;
  cmo_noact_save saved_{};
  // The side-run flag, put back before the assumptions (in the order they were taken over).
  std::optional<cm_restore_on_exit<uint8_t>> flag_;
  int32_t moved_ = 0;
};

// An override of 0 or more is the rate itself; -2 and -4 are codes, and other negative values keep
// the block's rate. With a block rate of 6.0 and a pi_servfee of 0.5, -2 gives 6.5 and -4 gives
// 0.5.
double net_rate(const pool *pip, const bvinfo *bv, double block_net) {
  if (bv->net_override >= 0.0) return bv->net_override;
  if (bv->net_override == -2.0) return block_net + pip->pi_servfee;
  if (bv->net_override == -4.0) return pip->pi_servfee;
  return block_net;
}

double servicing_fee(const pool *pip, const bvinfo *bv, double block_net) {
  double fee = pip->pi_bv_servrate;
  if (bv->servfee_override >= 0.0) fee = bv->servfee_override;
  else if (bv->servfee_override == -2.0) fee = pip->pi_wac + pip->pi_servfee;
  else if (bv->servfee_override == -3.0) fee = pip->pi_wac;
  // Tested last, so a gross override beats the choices above: 7.0 gross over a net of 6.5 gives a
  // fee of 0.5. Here 0 means no override, while a servfee_override of 0 is taken as a fee of 0.
  if (bv->gross_override > 0.0) fee = bv->gross_override - block_net;
  return fee;
}

// The daily discount of a month: its days at r / 36600 in a leap year, r / 36500 otherwise.
struct daily_discount {
  double r;
  double of(int32_t year, int32_t month) const {
    const double base = orvex_leapyear(year) ? 36600.0 : 36500.0;
    // At r = 3.65 in an ordinary year the daily rate is 0.0001, so a 30-day month discounts by 1 /
    // 1.0001^30, about 0.9970.
    return 1.0 / std::pow(1.0 + r / base, orvex_days_in_month(month, year));
  }
};

// The valuation walk over the run's cash flows, from the top period down.
struct valuation {
  cmop deal;
  const pool *pip;
  const bvinfo *bv;
  const mb *block;
  double *out;
  int32_t offset, start_per, step;
  double r, d, pct;

  void store(int32_t p, double value) const {
    // The offset turns a run period into an output index: with an offset of 3, period 0 lands in
    // cell 3.
    const int32_t at = offset + p;
    if (at < 0 || at >= CMO_BV_VECT_LEN) return;
    // Without a positive start_per a value only replaces a larger one, so the caller's starting
    // contents of the vector act as upper limits.
    if (value < out[at] || start_per > 0) out[at] = value;
    // The cells up to the next payment period repeat this one: with a step of 3, cell 6 also fills
    // 7 and 8.
    for (int32_t e = at + 1; e < at + step && e < CMO_BV_VECT_LEN; ++e) out[e] = out[at];
  }
  double reinvested(int32_t p) const {
    // Simple interest: the period's rate times its days, added once to the flow.
    return block->mb_vcashflow[p] *
           (1.0 + bvrate_reinv_this_per(deal, p) * ndays_reinv_this_per(deal, p, pip, 0));
  }
  void run(int32_t top) const {
    const daily_discount daily{r};
    const int32_t first_date = cm_curper_to_deal_paydate(deal, deal->clock.startper + top - step);
    // The date reads as yyyymmdd: 20240315 gives year 2024 and month 3.
    int32_t year = first_date / 10000, month = first_date / 100 % 100;
    double acc = 0.0;
    // Going backwards, acc holds the value at p of all flows after p up to top. Each pass adds the
    // flows of p + 1 to p + step and discounts the total once, so a lone flow of 100 at a factor
    // of 0.995 becomes 99.5.
    for (int32_t p = top - step; p >= start_per && p >= 0; p -= step) {
      double sum = 0.0;
      for (int32_t j = 1; j <= step; ++j) sum += reinvested(p + j);
      double g = d;
      if (bv->freq == CMO_BV_FREQ_DAILY) g = daily.of(year, month);
      else if (bv->plus_fee) g = d + block->mb_vbalance[p] * cm_collat_run(deal).expense_rate_per;
      // One month back per pass is right for daily compounding, the one case that reads year and
      // month, because its step is 1.
      if (--month < 1) {
        month = 12;
        --year;
      }
      acc = (acc + sum) * g;
      const double held = block->mb_vbalance[p] * pct;
      // The result is value per unit of balance held, 99.5 on 100 giving 0.995; a balance under
      // 0.01 gives 0 instead of a division by almost nothing.
      store(p, held >= 0.01 ? acc / held : 0.0);
    }
  }
};

// A pool's own current payment, restated for the unit run.
bool restate_payment(cmop deal, pool *pip, mb *block) {
  const double m = (block->hd.mb_coupon + block->hd.mb_serv_rate) / 1200.0;
  // The pool's real balance and payment give the remaining term; the payment that retires the
  // block's balance over that term then replaces mb_pmt. A negative term means that none could be
  // found.
  const double remterm = cm_calc_pool_remterm(deal, pip->pi_curbal, m, pip->pi_curpmt);
  if (remterm < 0.0) {
    cm_errdief(deal, 0, CMO_MSG_0PSA_NO_REMTERM, pip->pi_pnum, pip->pi_curpmt);
    return false;
  }
  block->hd.mb_pmt =
      cm_calc_pool_curpmt(deal, block->hd.mb_balance, m, remterm + deal->clock.startper - 1, 0);
  return true;
}

} // namespace

// Runs the pool without prepayments or defaults in a temporary block, then values the flows
// backwards into bondvals. Returns 0 on a failure, otherwise the original term used.
int32_t cmo_0psa_bondval(cmop deal, pool *pip, const bvinfo *bv, double *bondvals,
                         int32_t start_per) {
  if (!bondvals) {
    cm_errdief(deal, 0, "%s", CMO_MSG_NULL_BONDVALS);
    return 0;
  }
  if (pip->pi_armp) {
    cm_not_supported(deal, "Zero-prepayment bond values of adjustable-rate pool", pip->pi_pnum);
    return 0;
  }
  if (bv->freq < 1) {
    cm_errdief(deal, 0, CMO_MSG_0PSA_NO_FREQ, pip->pi_pnum);
    return 0;
  }
  if (pip->pi_agency == kAgencyFhlmc && deal->bv.option_flag) {
    cm_not_supported(deal, "Zero-prepayment bond values with delayed FHLMC principal of pool",
                     pip->pi_pnum);
    return 0;
  }
  const int32_t s = deal->clock.startper;
  // Created after the argument checks, so those returns have nothing to undo; later returns rely
  // on its destructor.
  side_run guard(deal, pip);
  int32_t offset = 0;
  if (pip->pi_cmpiservp) {
    // The terms move forward and the output moves with them: at a start period of 4 both shift by
    // 3. At a start period of 1 the move is 0 and the unit balance below applies.
    guard.move_terms(s - 1);
    offset = s - 1;
  }
  guard.block = cmo_temp_mb_alloc(deal);
  mb *block = guard.block;
  if (!block) return 0;
  cm_pi_to_mbs(deal, pip, block);
  if (!guard.moved()) block->hd.mb_balance = kUnitRunBalance;
  const mb *own = cm_thread_get_pool_mbp(deal);
  const mb_head &src = own ? own->hd : block->hd;
  // The longest of the three terms is taken, so that the pool's remaining terms fit inside it when
  // the age is derived below.
  const int32_t orig_term = std::max({static_cast<int32_t>(src.mb_orig_term), pip->pi_remterm,
                                      pip->pi_bv_remterm});
  block->hd.mb_orig_term = static_cast<int16_t>(orig_term);
  block->hd.mb_prin_pct = pip->pi_pct;
  block->hd.mb_int_pct = pip->pi_int_pct;
  const double src_net = src.mb_coupon;
  block->hd.mb_coupon = net_rate(pip, bv, src_net);
  // Must follow the coupon, since a gross override is split against the net rate just set.
  block->hd.mb_serv_rate = servicing_fee(pip, bv, block->hd.mb_coupon);
  int32_t R = bv->remterm_override > 0 ? bv->remterm_override - deal->clock.collatper
                                       : pip->pi_bv_remterm;
  // An original term of 360 with 348 periods left gives an age of 12; a longer override would go
  // negative and is held at 0.
  block->hd.mb_age = static_cast<int16_t>(std::max(orig_term - R, 0));
  block->hd.mb_prp_type = 0;
  block->hd.mb_def_type = 0;
  block->hd.mb_noloss = 1;
  if (start_per > 0 && own) {
    block->hd.mb_user_1per_fcn = own->hd.mb_user_1per_fcn;
    block->hd.mb_user_cmop = own->hd.mb_user_cmop;
    block->hd.mb_user_pip = own->hd.mb_user_pip;
  } else {
    // Clears whatever per-period callback the conversion may have set, so this run makes no such
    // calls.
    block->hd.mb_user_1per_fcn = nullptr;
  }
  // A pi_noamort_mos equal to pi_wala does not pass: 24 against 24 fails, 24 against 25 passes.
  const bool own_payment = pip->pi_curbal >= 0.0005 && pip->pi_curpmt >= 0.0005 &&
                           (pip->pi_noamort_mos == 0 || pip->pi_noamort_mos < pip->pi_wala);
  // Needs the coupon and servicing rate set above, as both enter its monthly rate.
  if (!guard.moved() && own_payment && !restate_payment(deal, pip, block)) return 0;
  const double r = bv->rate + (bv->plus_fee ? block->hd.mb_serv_rate : 0.0);
  const bool daily = bv->freq == CMO_BV_FREQ_DAILY;
  // Months per compounding period: a frequency of 2 gives 6, and anything above 12 is held at 1.
  // At a rate of 6 and frequency 2, d is 1 / 1.03.
  const int32_t step = daily ? 1 : std::max(12 / bv->freq, 1);
  const double d = daily ? 1.0 : 1.0 / (1.0 + r / (bv->freq * 100.0));
  if (own) {
    block->hd.mb_orig_bal = own->hd.mb_orig_bal;
    block->hd.mb_pay_freq = own->hd.mb_pay_freq;
    block->hd.mb_delay_days = own->hd.mb_delay_days;
    block->hd.mb_balloon_age = own->hd.mb_balloon_age;
    block->hd.mb_balloon_mode = own->hd.mb_balloon_mode;
  }
  // Keep the run, its step and the output inside the vectors.
  R = std::min({R, deal->vect_len - step, CMO_BV_VECT_LEN - 1 - step - offset});
  // No room for even one step: bondvals stays untouched, yet the term is still returned.
  if (R < 0) return orig_term;
  cmbs__calcflows_limited(block, R + step, R + step);
  if (bv->net_override == CMO_BV_NET_GROSS && block->mb_vservfeeamt)
    for (int32_t p = 1; p <= R + step; ++p) block->mb_vcashflow[p] += block->mb_vservfeeamt[p];
  // Put back before the walk, which passes pip to the reinvestment day count.
  guard.move_terms_back();
  // Rounds to a multiple of the step within the flows run: R = 10 and step 3 give 12 of 13
  // periods, so values fall at 9, 6, 3 and 0.
  const int32_t top = (R + step - 1) / step * step;
  const valuation v{deal, pip, bv, block, bondvals, offset, start_per, step, r, d, pip->pi_pct * 0.01};
  v.run(top);
  return orig_term;
}
