// The optimal coupon of a tranche (see api/support/optimal_coupon.h).
#include "api/support/optimal_coupon.h"

#include <algorithm>
#include <optional>
#include <string>

#include "api/ocmo_addl_info.h"
#include "api/ocmo_dates.h"
#include "clock/tranche_coupon.h"
#include "clock/tranche_dates.h"
#include "deal/errors/not_supported.h"
#include "deal/items/blocks.h"
#include "deal/items/record_vectors.h"
#include "parser/lexer/item_names.h"
#include "payment/interest/block_earnings.h"
#include "util/deal_daycount.h"

namespace {

constexpr double kNone = CMO_OPTIMAL_COUPON_NONE;
// Open modes of the statistics' optimal interest, of the other pricing and seasoned opens, of
// a deal opened on one agency pool, and the one mode that has no optimal coupon at all.
constexpr int32_t kOptimalInterestModes[] = {2, 8, 9, 10};
constexpr int32_t kInterestModes[] = {0, 1, 3, 6, 7};
constexpr int32_t kOnePoolMode = 3;
constexpr int32_t kSeasonedSchedMode = 5;
// The tranche kinds that have an optimal interest: the ordinary kinds and class pseudo tranches.
constexpr int32_t kOptimalInterestKinds[] = {0, 1, 2, CMO_TK_CLASS, CMO_TK_EXCHANGE, 15};
// The second kind code of a tranche whose coupon runs on its balance at the period's start.
constexpr int32_t kBeginningNotionalKind = 12;
// The position of the SURPLUS vector among the tranche-vector kinds (ocmotv_name_list).
constexpr int32_t kSurplusKind = 24;
// A link's principal share below this is no principal share.
constexpr double kZeroShare = 0.00001;
// A balance below this gives no coupon.
constexpr double kSmallestBalance = 0.01;

template <size_t N> bool listed(const int32_t (&list)[N], int32_t v) {
  return std::find(std::begin(list), std::end(list), v) != std::end(list);
}

// What the request works on: the tranche and what steps before the blocks found of the period.
struct coupon_request {
  cmop deal;
  const OCMO &h;
  int32_t period;
  trp t = nullptr;
  std::optional<double> interest, balance;
  bool current() const { return period == CMO_OPTIMAL_COUPON_CURPER; }
  // The statistics' vectors reach up to ocmot_matures.
  bool outside_vectors() const { return period < 0 || period > h.ocmot_matures; }
};

// The handle's per-tranche kind codes; the tranche record's kind while the handle holds none.
int32_t first_kind(const coupon_request &r) {
  return r.h.ocmo_tr_kind ? r.h.ocmo_tr_kind[r.t->t_trno] : r.t->t_kind;
}
int32_t second_kind(const coupon_request &r) {
  return r.h.ocmo_tr_int_code ? r.h.ocmo_tr_int_code[r.t->t_trno] : 0;
}

// The tranche's coupon of the current period, taken from its blocks.
double tranche_coupon(const coupon_request &r) {
  return cm_calc_tranche_coupon(r.deal, r.t, CMO_TRCPN_PERIOD, 0);
}

// What the walk over the tranche's blocks notes.
struct block_walk {
  bool any = false;
  bool vector_daycount = false;
  bool mixed = false;      // accrual starts or day counts differ
  bool zero_share = false; // a link without a principal share
  bool all_rated = true;   // every block has a current rate
  bool floating = false;
  bool fixed_first = false; // a fixed block comes before any floating block without a rate
  bool zero_rated_float = false;
};

uint8_t daycount_method(const block &b) {
  const daycount *dc = b.blk_cur_stage ? b.blk_cur_stage->stage_daycount.get() : nullptr;
  return dc ? dc->method : static_cast<uint8_t>(DC_30360);
}

block_walk walk_blocks(cmop deal, const tranche &t) {
  block_walk w;
  const block *first = nullptr;
  bool decided = false; // a fixed block or a zero-rate floating block was met
  for (trblk *l = t.t_blocks; l; l = l->next) {
    const blkp b = cmo_link_blockp(deal, l);
    if (!b) continue;
    if (!first) first = b;
    w.any = true;
    if (daycount_method(*b) == DC_VECTOR) w.vector_daycount = true;
    if (b->blk_dated_date != first->blk_dated_date || daycount_method(*b) != daycount_method(*first))
      w.mixed = true;
    if (l->prin_share < kZeroShare) w.zero_share = true;
    if (b->blk_curcpn == 0.0) w.all_rated = false;
    if (b->blk_float) w.floating = true;
    const bool zero_float = b->blk_float && b->blk_curcpn == 0.0;
    if (zero_float) w.zero_rated_float = true;
    if (!decided && (!b->blk_float || zero_float)) {
      decided = true;
      w.fixed_first = !b->blk_float;
    }
  }
  return w;
}

// The interest of a projection period in the open modes that pay interest from the tranche's
// INTEREST vector: less the SURPLUS of the period for the tranche of the latest statistics.
// Period 0 gives 0. Without the vector, or beyond it, the interest stays unknown: only the
// coupon of a floating tranche needs it.
std::optional<double> period_interest(coupon_request &r) {
  const OCMO &h = r.h;
  if (r.period == 0) return 0.0;
  if (!h.ocmot_vinterest || r.outside_vectors()) return std::nullopt;
  double interest = h.ocmot_vinterest[r.period];
  const double *surplus = h.ocmot_vkind[kSurplusKind];
  if (surplus && r.t->t_trno == h.ocmot_trancheno) interest -= surplus[r.period];
  r.interest = interest;
  return std::nullopt;
}

// A tranche given by number: the answer when the open mode decides it, else the interest.
std::optional<double> given_tranche(coupon_request &r, int32_t trno) {
  const int32_t mode = r.h.ocmo_open_mode;
  if (mode == kSeasonedSchedMode) return kNone;
  if (!(r.t = cm_tr_lookup(r.deal, trno))) return kNone;
  if (listed(kOptimalInterestModes, mode)) {
    if (!listed(kOptimalInterestKinds, first_kind(r))) return kNone;
    if (r.current()) {
      // The tranche's current interest is not among the handle's per-tranche values.
      const std::string what = "of the current period in open mode " + std::to_string(mode);
      cm_not_supported(r.deal, "Optimal coupon", what.c_str());
      return kNone;
    }
    if (!r.h.ocmot_voptimalinterest) return kNone;
    if (r.period == 0) return 0.0;
    if (r.outside_vectors()) return kNone;
    r.interest = r.h.ocmot_voptimalinterest[r.period];
    return std::nullopt;
  }
  if (!listed(kInterestModes, mode)) return kNone;
  if (r.current()) {
    if (walk_blocks(r.deal, *r.t).zero_rated_float) return kNone;
    return tranche_coupon(r);
  }
  return period_interest(r);
}

// OCMO_TRANCHE_OVERRIDE: the caller's interest and balance vectors, for the tranche named in
// the handle's request record.
std::optional<double> override_tranche(coupon_request &r) {
  const OCMO &h = r.h;
  if (!h.ocmot_vinterest || !h.ocmot_vbalance) return kNone;
  const OCMO_ADDL_INFO *info = h.ocmo_addl_infop;
  if (!info || !info->inpval_str) return kNone;
  std::string name = info->inpval_str; // the look-up cuts and upper-cases a copy
  const int32_t trno = get_tranche_int_choice(r.deal, name.data());
  if (trno < 0 || !(r.t = cm_tr_lookup(r.deal, trno))) return kNone;
  if (!r.current() && !r.outside_vectors()) {
    r.interest = h.ocmot_vinterest[r.period];
    r.balance = h.ocmot_vbalance[r.period];
  }
  return std::nullopt;
}

// The balance the coupon of a given tranche runs on in a projection period: its vector and
// whether the vector holds end-of-period values.
struct balance_source {
  const double *v = nullptr;
  bool end_of_period = true;
};

balance_source balance_vector(const coupon_request &r, const block_walk &w) {
  const OCMO &h = r.h;
  if (h.ocmo_open_mode == kOnePoolMode) return {h.ocmot_vbalance, true};
  const int32_t kind = first_kind(r);
  if (kind == CMO_TK_COLLATERAL) return {h.ocmot_vaccruedprincipal, false};
  if (kind != CMO_TK_CLASS && !w.zero_share && second_kind(r) == kBeginningNotionalKind)
    return {h.ocmot_vbegnotional_bal, false};
  return {h.ocmot_vnotional_bal, true};
}

// The balance at the start of the period: the entry months-per-period - 1 back, one more for an
// end-of-period vector, never before entry 0.
std::optional<double> period_balance(const coupon_request &r, const block_walk &w,
                                     const block &first) {
  if (r.balance) return r.balance;
  const balance_source s = balance_vector(r, w);
  if (!s.v) return std::nullopt;
  const int32_t months = std::max<int32_t>(first.blk_cur_freq, 1);
  const int32_t k = r.period - (months - 1) - (s.end_of_period ? 1 : 0);
  return s.v[std::max(k, 0)];
}

// Restores a block's accrual-start override when the day count of the coupon is done.
class accrual_start_cleared {
public:
  explicit accrual_start_cleared(block &b) : b_(b), saved_(b.b_accr_start_date) {
    b.b_accr_start_date = 0;
  }
  ~accrual_start_cleared() { b_.b_accr_start_date = saved_; }
  accrual_start_cleared(const accrual_start_cleared &) = delete;
  accrual_start_cleared &operator=(const accrual_start_cleared &) = delete;

private:
  block &b_;
  int32_t saved_;
};

// interest / balance annualised by the first block's accrual days up to the period's pay date
// (the pay day of the tranche's first block in that month, before business-day adjustment).
double annualised(const coupon_request &r, blkp first, double ratio) {
  const int32_t paydate = cm_tr_coupdate(r.deal, r.t->t_trno, r.period - r.h.ocmot_fcast_offset, 1);
  const int32_t code = cm_block_daycount_code(first, r.deal->curper);
  int32_t days = 0;
  {
    accrual_start_cleared cleared(*first);
    days = cm_count_block_ndays_accrue_int(r.deal, first, paydate, code, first->blk_cur_busday, 0);
  }
  if (days < 1) return ratio * 100.0;
  daycount method;
  method.method = static_cast<uint8_t>(code);
  const double denom = cmo_daycount_denom(r.deal, &method, nullptr, r.deal->curper, paydate, days);
  return ratio * denom / days * 100.0;
}

double from_blocks(coupon_request &r) {
  const block_walk w = walk_blocks(r.deal, *r.t);
  if (!w.any || w.vector_daycount) return kNone;
  if (w.mixed && !r.current()) return kNone;
  if (!w.floating) return tranche_coupon(r);
  if (r.current() && (w.all_rated || w.fixed_first)) return tranche_coupon(r);
  // The current period's ratio would need the tranche's current interest and balance, which
  // only the open modes of the optimal interest read, and those stop before.
  if (r.current() || !r.interest) return kNone;
  const blkp first = cmo_link_blockp(r.deal, r.t->t_blocks);
  if (!first) return kNone;
  const std::optional<double> balance = period_balance(r, w, *first);
  if (!balance || *balance < kSmallestBalance) return kNone;
  return annualised(r, first, *r.interest / *balance);
}

} // namespace

double cmo_calc_optimal_coupon(cmop deal, OCMO *handle, int32_t trno, int32_t period, int32_t,
                               int32_t) {
  if (!handle) return kNone;
  coupon_request r{deal, *handle, period, nullptr, {}, {}};
  const std::optional<double> early =
      trno == OCMO_TRANCHE_OVERRIDE ? override_tranche(r) : given_tranche(r, trno);
  if (early) return *early;
  return from_blocks(r);
}
