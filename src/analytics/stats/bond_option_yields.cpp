// The yields to the option dates of a bond-data deal's bond through the bond calculator's
// yield to option.
// The deal headers come first: a business-day enum among them has a member named like the
// bond calculator's BD_NONE macro.
#include "analytics/bondpools/deal_bond_record.h"

#include "analytics/stats/bond_option_yields.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analytics/bond/bond_date.h"
#include "api/ocmo_pibond.h"
#include "deal/items/pibond_vects.h"
#include "util/date_layouts.h"
#include "util/restore_on_exit.h"

namespace {

constexpr double kAmountTolerance = 0.01;

// One side of the option-yield record: its count and its five result vectors.
struct option_side {
  int32_t &count;
  double *&yields, *&durations, *&convexities, *&lives, *&interest;
};

void make_missing(const option_side &s) {
  for (double **v : {&s.yields, &s.durations, &s.convexities, &s.lives, &s.interest})
    if (!*v) *v = static_cast<double *>(cm_pibond_calloc(PIBOND_OPT_CAPACITY, sizeof(double)));
}

// The yields to `n` option dates (yyyymmdd) at their prices (percent of `amount`).
void one_side(bd *b, double price, double amount, int32_t n, const int32_t *dates,
              const double *prices, const option_side &side) {
  side.count = 0;
  if (n < 1 || !dates || !prices) return;
  n = std::min(n, PIBOND_OPT_CAPACITY);
  make_missing(side);
  std::vector<int32_t> serials(static_cast<size_t>(n));
  std::vector<double> amounts(static_cast<size_t>(n));
  conv_vyyyymmdd_to_vjulian(n, dates, serials.data());
  for (int32_t k = 0; k < n; ++k) amounts[k] = prices[k] / 100.0 * amount;
  bond__yield_to_opt(b, price, n, serials.data(), amounts.data(), side.interest, side.yields,
                     nullptr, nullptr, side.durations, side.convexities, side.lives);
  side.count = n;
}

} // namespace

void cmo__bond_yield_to_opt(cmop deal, pibond *block, double price, double amount) {
  if (!cm_is_bond_data_deal(deal) || !block || block->pib_no_option == 1) return;
  if (block->pib_n_calls < 1 && block->pib_n_puts < 1) return;
  bd *b = deal->cmo_bd;
  if (!b) return; // no collateral run has built the bond's flows
  pibond_opt &o = *cm_pibond_opt(block);
  cm_restore_on_exit<int32_t> keep_recalc(b->bd_recalc);
  cm_restore_on_exit<int32_t> keep_clean(b->bd_clean);
  cm_restore_on_exit<double> keep_accrued(b->bd_accrued);
  b->bd_clean = 0;
  const bool own_amount =
      amount > kAmountTolerance && std::fabs(amount - b->bd_orig_face) > kAmountTolerance;
  const double a = own_amount ? amount : b->bd_orig_face;
  one_side(b, price, a, block->pib_n_calls, block->pib_call_dates, block->pib_call_prices,
           {o.opt_n_call, o.opt_call_yields, o.opt_call_durations, o.opt_call_convexities,
            o.opt_call_lives, o.opt_call_interest});
  one_side(b, price, a, block->pib_n_puts, block->pib_put_dates, block->pib_put_prices,
           {o.opt_n_put, o.opt_put_yields, o.opt_put_durations, o.opt_put_convexities,
            o.opt_put_lives, o.opt_put_interest});
}
