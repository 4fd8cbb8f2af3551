// Rebuilding a combination tranche's period record from its components' stored records.
#include "payment/interest/combo_record.h"

#include <algorithm>

#include "deal/items/blocks.h"
#include "payment/interest/record_strip.h"
#include "payment/interest/tranche_factors.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

namespace {

// Notional kinds of a tranche (t_notional_type): notional and other blocks mixed, notional
// blocks only.
constexpr int8_t kNotionalMixed = 1;
constexpr int8_t kNotionalOnly = 2;

// Reads past the stored periods keep the last stored record's accumulators, so that a balance
// of the period before is there for a period past the run.
constexpr int32_t kExtend = 1;

// The four fractions a component's records are stripped by.
struct comp_fractions {
  double prin, interest, balance, notional;
};

// A component taken for none of its principal counts its whole balance; a combination that
// mixes notional and other blocks counts no balance of a purely notional component, whose balance
// is its notional. A component taken for none of either counts its whole notional.
comp_fractions fractions_of(const tranche *combo, const cmo_combo_comp *c) {
  const double a = c->prin_share, b = c->int_share;
  double balance = a == 0.0 ? 1.0 : a;
  if (combo->t_notional_type == kNotionalMixed && c->comp_trp->t_notional_type == kNotionalOnly)
    balance = 0.0;
  return {a, b, balance, a == 0.0 && b == 0.0 ? 1.0 : b};
}

// The component's record of `period` at `scale`, stripped to the combination's share, into `out`.
void read_component(cmop deal, const cmo_combo_comp *c, const comp_fractions &f, int32_t period,
                    double scale, int32_t extend, double *out) {
  cm_read_tranche_extended(deal, c->comp_trp->t_trno, period, scale, extend);
  std::copy(std::begin(deal->store.dskio_rec), std::end(deal->store.dskio_rec), out);
  cmo_strip_dskiot_cf(deal, c->comp_trp, out, f.prin, f.interest, f.balance, f.notional);
}

// Fields a per-tranche factor leaves alone: rates, percentages, accrual days and the entitled
// flag, which describe the tranche whatever its size.
bool factor_exempt(int32_t field) {
  switch (field) {
  case DSKIOFLD_CLASS_PREPAYPCT:
  case DSKIOFLD_CLASS_ENTITLED:
  case DSKIOFLD_SUPPORT_PCT:
  case DSKIOFLD_COUPON:
  case DSKIOFLD_DAYS_ACCRUED:
  case DSKIOFLD_COUPONCAPRATE:
    return true;
  default:
    return false;
  }
}

// Scales a component's stripped record by its tranche's factor x.
void apply_factor(double x, double *r) {
  for (int32_t field = 0; field < CMO_DSKIO_NFLDS; ++field)
    if (!factor_exempt(field)) r[field] *= x;
}

size_t count_components(const tranche *t) {
  size_t n = 0;
  for (const cmo_combo_comp *c = t->t_combo_comps; c; c = c->next) ++n;
  return n;
}

} // namespace

void cmo_recalc_combo_tranche(cmop deal, const tranche *t, int32_t period, int32_t position,
                              double scale, double *prev_bal, double *prev_notional,
                              std::vector<double> &bal_vect, std::vector<double> &notional_vect,
                              double *rec) {
  std::fill(rec, rec + CMO_DSKIO_NFLDS, 0.0);
  const bool single_read = position < 0 && period >= 1;
  const bool own_weights = position == 0 || period == 0;
  // A single read's weight totals are the sums of the components' weights, not the
  // combination's own stored record of the period before: that record counts each component's
  // notional at its principal share, the weights at its interest share, and a coupon averaged
  // by the one over the total of the other is no average.
  if (single_read) *prev_bal = *prev_notional = 0.0;
  const size_t n = count_components(t);
  if (bal_vect.size() < n) bal_vect.resize(n, 0.0);
  if (notional_vect.size() < n) notional_vect.resize(n, 0.0);
  size_t j = 0;
  for (const cmo_combo_comp *c = t->t_combo_comps; c; c = c->next, ++j) {
    const comp_fractions f = fractions_of(t, c);
    double r[CMO_DSKIO_NFLDS];
    if (single_read) {
      read_component(deal, c, f, period - 1, scale, kExtend, r);
      bal_vect[j] = r[DSKIOFLD_BALANCE];
      notional_vect[j] = r[DSKIOFLD_NOTIONAL_BAL];
    }
    read_component(deal, c, f, period, scale, 0, r);
    if (own_weights) {
      bal_vect[j] = r[DSKIOFLD_BALANCE];
      notional_vect[j] = r[DSKIOFLD_NOTIONAL_BAL];
    }
    // The component counts at its factor. Weights carried from the entry before are scaled
    // balances already; those just read from a stored record (a single read, a window's first
    // entry) are scaled here.
    const double x = cm_tr_factor(deal, c->comp_trp->t_trno);
    if (x != 1.0) {
      apply_factor(x, r);
      if (single_read || own_weights) {
        bal_vect[j] *= x;
        notional_vect[j] *= x;
      }
    }
    if (single_read) {
      *prev_bal += bal_vect[j];
      *prev_notional += notional_vect[j];
    }
    for (int32_t field = 0; field < CMO_DSKIO_NFLDS; ++field)
      cmo_accum_comp_dskiofld(deal, 0, field, bal_vect[j], notional_vect[j], rec, r);
    bal_vect[j] = r[DSKIOFLD_BALANCE];
    notional_vect[j] = r[DSKIOFLD_NOTIONAL_BAL];
  }
  if (t->t_kind != CMO_TK_SYMVAR) rec[DSKIOFLD_CASHFLOW] = rec[DSKIOFLD_PRINCIPAL] + rec[DSKIOFLD_INTEREST];
  if (own_weights) {
    *prev_bal = rec[DSKIOFLD_BALANCE];
    *prev_notional = rec[DSKIOFLD_NOTIONAL_BAL];
  }
  cmo_waccum_dskioflds(deal, 0, *prev_bal, *prev_notional, rec);
  *prev_bal = rec[DSKIOFLD_BALANCE];
  *prev_notional = rec[DSKIOFLD_NOTIONAL_BAL];
}
