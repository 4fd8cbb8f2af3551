// The delinquent amounts of a loan period (a step of code 13). The run's delinquency rates
// (percent of the loan's balance, by period) and, beside them, the shares of loans one, two and
// three months delinquent leave the loan's cash flow alone: they only tell the deal's formulas
// and reports how much of each group's collateral is delinquent. At the end of each loan period
// the loan's delinquent amount is added into the delinquency vectors of its own group, of the
// group's rate bands and of every subset group it belongs to at the period's end, and is stored
// in the per-loan vector that a host's pool callback reads.
//
// The group keeps its delinquent amounts in GP_vdelinq and its by-month amounts in the three
// vectors behind GP_vdelinqmon; a band keeps them in xrs_vextra and xrs_vtriple. The by-month
// vectors are made only for a month some loan posts a non-zero amount into.
#include <algorithm>

#include "collateral/groups/subset_shares.h"
#include "collateral/loanmodels/loan_steps.h"
#include "collateral/run/loancf_vects.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_weight.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/loan_work_balance.h"
#include "deal/runstate/memory_blocks.h"

namespace {

constexpr double kWholeBalance = 100.0;   // a rate of 100 percent: the whole balance
constexpr uint8_t kRatesOfOriginal = 2;   // delinquency type 2: rates of the original balance
constexpr int32_t kNMonths = 3;           // one, two and three months delinquent
static_assert(kNMonths == sizeof(cmo_run_fields::cfa_vdelinqmon_rates) / sizeof(double *));

// The loan's delinquent amount per unit of share: for the period's delinquency rate, and for
// each by-month rate that is given (0 for one that is not).
struct delinquent_units {
  double total;
  double month[kNMonths];
};

// The rate of vector v (n entries, percent) at the call's period. While the loan's
// payment-delinquency model runs, the rate is turned into one of the surviving loan: type 2
// reads it on the original balance, as the share of the balance not yet defaulted that it
// makes (all of it at most); the other types divide it by the survival divisor (capped at the
// whole balance; a negative divisor means nothing survives to be delinquent).
double period_rate(loan_call &c, const double *v, int32_t n) {
  if (n < 1 || !v) return 0.0;
  double r = cm_loan_cb_assum_value(c, v, n);
  const mb_work_fixed &f = c.w->fx;
  if (f.w_curve_vlen <= 0 || f.w_curve_n <= 0) return r;
  if (f.w_curve_mode == kRatesOfOriginal) {
    if (r <= 0) return r;
    const double left = cm_loan_cb_work_area(c).wad_prevbal - f.w_def_amt;
    return r * 0.01 * f.w_orig_bal < left ? r * (f.w_orig_bal / left) : kWholeBalance;
  }
  if (f.w_curve_div > 0) return std::min(r / f.w_curve_div, kWholeBalance);
  if (f.w_curve_div < 0) return 0.0;
  return r;
}

// The balance a rate applies to: the loan's balance with the parts it carries outside its
// principal balance, unless the work record leaves those out; in a deal with SHORT,
// FOR_REF_ONLY or CURRENCY lines, weighted by the line's position and swap rate.
double balance_base(const loan_call &c) {
  const mb_work_fixed &f = c.w->fx;
  const double outside = f.w_def_leave_out == 1 ? 0.0 : cm_work_nonpbal(f);
  return (f.w_balance + outside) * cm_pool_base_weight(c.deal, c.pip);
}

delinquent_units units_of(loan_call &c) {
  const cmo_run_fields &r = c.deal->run;
  const double base = balance_base(c);
  delinquent_units u{base * period_rate(c, r.cfa_vdelinq_rates, r.cfa_n_delinq_rates) * 0.01, {}};
  if (!r.delinqmon_on) return u;
  for (int32_t k = 0; k < kNMonths; ++k)
    if (r.cfa_vdelinqmon_rates[k])
      u.month[k] = base * period_rate(c, r.cfa_vdelinqmon_rates[k], r.cfa_n_delinq_rates) * 0.01;
  return u;
}

// By-month vector k behind `triple`, the triple and the vector made zero-filled when missing.
double *month_vector(cmop deal, double **&triple, int32_t k) {
  if (!triple) triple = cmo_alloc_vector<double *>(deal, kNMonths);
  if (!triple) return nullptr;
  if (!triple[k]) cmo_size_vect(deal, triple[k], true);
  return triple[k];
}

// The loan's band fractions (the block's, else the pool's), or NULL.
const double *band_fractions(const loan_call &c) {
  return c.block->mb_xrs_frac ? c.block->mb_xrs_frac : c.pip->pi_xrs_frac;
}

// The loan's amount `a` into each band of `g` that keeps delinquencies, by its fraction; with
// `k` at or above 0 into the band's by-month vector k.
void post_bands(const loan_call &c, group &g, double a, int32_t k) {
  const double *frac = band_fractions(c);
  if (!g.gp_vxrs || !frac) return;
  for (int32_t i = 0; i < cm_group_nbands(&g); ++i) {
    xrs_band *b = g.gp_vxrs[i];
    if (!b || !b->xrs_vextra || frac[i] == 0) continue;
    double *v = k < 0 ? b->xrs_vextra : month_vector(c.deal, b->xrs_vtriple, k);
    if (v) v[c.per] += frac[i] * a;
  }
}

// The loan's delinquent amounts with share `share` into group `g`; the loan's own group also
// stores its amount in the host's per-loan vector (0 included, so that the period shows this
// loan's own amount).
void post_group(const loan_call &c, group &g, const delinquent_units &u, double share, bool own) {
  double *total = g.run.GP_vdelinq;
  if (!total) return;
  const double a = u.total * share;
  if (own) {
    cmo_loancf_vects *v = cm_loancf_vects(c.deal);
    if (v && !v->addl[0].empty() && c.per >= 0 && c.per < CMO_LOANCF_VECTSIZE)
      v->addl[0][c.per] = a;
  }
  if (a != 0) {
    total[c.per] += a;
    post_bands(c, g, a, -1);
  }
  for (int32_t k = 0; k < kNMonths; ++k) {
    const double ak = u.month[k] * share;
    if (ak == 0) continue;
    if (double *v = month_vector(c.deal, g.run.GP_vdelinqmon, k)) v[c.per] += ak;
    post_bands(c, g, ak, k);
  }
}

} // namespace

void cm_loan_cb_period_delinquency(loan_call &c) {
  if (!c.deal->run.cfa_vdelinq_rates) return;
  group *g = cm_resolve_groupno(c.deal, c.pip->pi_groupno);
  if (!g) {
    cm_group_errdieno(c.deal, c.pip->pi_groupno);
    return;
  }
  const delinquent_units u = units_of(c);
  post_group(c, *g, u, 1.0, true);
  if (c.deal->grp.cmo_nsubset_groups > 0)
    cm_walk_loan_subset_shares(c.deal, c.pip, c.block, c.per, cmo_subset_convention::period_end,
                               [&](group &s, double share) { post_group(c, s, u, share, false); });
}
