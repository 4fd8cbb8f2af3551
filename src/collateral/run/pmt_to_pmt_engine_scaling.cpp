// A pool's payment-by-payment engine as the deal's trades see it (see
// collateral/run/pmt_to_pmt_engine_scaling.h).
#include "collateral/run/pmt_to_pmt_engine_scaling.h"

#include <algorithm>
#include <vector>

#include "collateral/groups/pool_periods.h"
#include "collateral/run/pmt_to_pmt_engines.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

// The engine of a pool that has one (its block made), else null.
cmo_pmt2pmt_engine *engine_of(cmop deal, const pool *pip) {
  cmo_pmt2pmt_engine &e = cm_pmt2pmt_engine(deal, pip, false);
  return e.block && pip->run.pi_workp ? &e : nullptr;
}

void scale(double &v, double f) { v *= f; }
template <size_t N> void scale(double (&v)[N], double f) {
  for (double &x : v) x *= f;
}

// The work record's amounts: balances, payments, pipelines, carries and accruals. Rates,
// fractions, divisors, counts and periods are not amounts and stay.
void scale_work_amounts(mb_work_fixed &w, double f) {
  for (double *v : {&w.w_balance, &w.w_pmt, &w.w_orig_bal, &w.w_balance0, &w.w_pmt_given,
                    &w.w_pmt_given2, &w.w_resid_bal, &w.w_resid_bal0, &w.w_carry_amt,
                    &w.w_paydown_tol, &w.w_negam_max_bal, &w.w_exit_fee_amt, &w.w_pipe_def,
                    &w.w_def_amt, &w.w_pipe_recov, &w.w_pipe_def2, &w.w_pipe_def3,
                    &w.w_curve_adv_int, &w.w_pipe_def4, &w.w_int_carry, &w.w_deferint.di_bal,
                    &w.w_fee_bal, &w.w_rate_frac_amt, &w.w_rate_frac_bal, &w.w_rate_frac_def,
                    &w.w_rate_frac_carry, &w.w_accrued_int, &w.w_new_accrued_int, &w.w_capint,
                    &w.w_stl_accrued_int, &w.w_bal_plus_accrued, &w.w_int_adj,
                    &w.w_addl_rate_bal, &w.w_addl_rate_defbal})
    scale(*v, f);
  scale(w.w_carry, f);
  scale(w.w_deferint_per, f);
  scale(w.w_cb_amt, f);
  scale(w.w_cb_def, f);
  scale(w.w_def_bal, f);
}

// The loan-level models' record: the amounts it carries into the next period and those it
// holds of the period just run.
void scale_model_amounts(wad &m, double f) {
  for (double *v : {&m.wad_draw_bal, &m.wad_adj_pmt, &m.wad_extra_int, &m.wad_sched_princ,
                    &m.wad_prep_amt, &m.wad_prevbal, &m.wad_prev_nonpbal, &m.wad_pipe_bal,
                    &m.wad_prev_forb_accum, &m.wad_sched_bal, &m.wad_liq_add, &m.wad_pmt_cut,
                    &m.wad_addl_pmt, &m.wad_curtail, &m.wad_liq_advances, &m.wad_liq_lost_int,
                    &m.wad_liq_serv, &m.wad_addl_balred, &m.wad_addl_balred_forb,
                    &m.wad_pmt_delinq_bal, &m.wad_pmt_delinq_int, &m.wad_pmt_delinq_princ,
                    &m.wad_pmt_delinq_int_rec, &m.wad_pmt_delinq_princ_rec,
                    &m.wad_pmt_delinq_other, &m.wad_fpmt2, &m.wad_pending_payment,
                    &m.wad_unrealized_writedown_accum, &m.wad_adj_base})
    scale(*v, f);
  scale(m.wad_cfadj, f);
  scale(m.wad_addl_pmt_parts, f);
}

void scale_entries(double *v, int32_t n, double f) {
  for (int32_t i = 0; v && i < n; ++i) v[i] *= f;
}

// The lag vectors: recoveries by month, the spread of recoveries due and the delinquency
// buckets, all amounts.
void scale_lags(mb_work &w, double f) {
  for (double *v : w.w_vlag1) scale_entries(v, w.fx.w_nlag1, f);
  scale_entries(w.w_vlag2, w.fx.w_nlag2, f);
  for (double *v : w.w_vlag3) scale_entries(v, w.fx.w_nlag3, f);
}

// Whether the block row holds rates or day counts rather than amounts.
bool rate_row(double *mb::*field) {
  for (double *mb::*r : {&mb::mb_vcoupon, &mb::mb_vcoupon_premod, &mb::mb_vservrate,
                         &mb::mb_vrate_aux, &mb::mb_vindexrate, &mb::mb_vdays_accrued})
    if (field == r) return true;
  return false;
}

// The block's per-period amount vectors, each once (a vector two names share is scaled once).
std::vector<double *> amount_vectors(mb &b) {
  std::vector<double *> v;
  for (const mb_vect_row &row : cmo_mb_vects)
    if (!rate_row(row.field)) v.push_back(b.*row.field);
  for (double *a : b.mb_vaddl) v.push_back(a);
  for (double *a : {b.mb_vdeferbal, b.mb_vintshortfall, b.mb_vpipe_recov, b.mb_vintcarry,
                    b.mb_vforb_pend, b.mb_vforb_recov1, b.mb_voptinterest2, b.mb_vratefrac_bal,
                    b.mb_vratefrac_def, b.mb_vratefrac_prin, b.mb_vratefrac_int, b.mb_vbalance2,
                    b.mb_vpending_recov, b.mb_vaccum_deferint, b.mb_vadvanced_princ,
                    b.mb_vunadvanced_intloss, b.mb_vforb_amt, b.mb_vforb_recov,
                    b.mb_vforb_accum})
    v.push_back(a);
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  v.erase(std::remove(v.begin(), v.end(), nullptr), v.end());
  return v;
}

// The block's cells from pool period `from` on: where the pool stands now, which the group
// posting has taken already and the trades of the period read as its balance, and what earlier
// periods put into the later cells for them.
void scale_cells_from(mb &b, int32_t from, double f) {
  const int32_t size = b.hd.mb_vectsize;
  for (double *v : amount_vectors(b))
    for (int32_t q = std::max(from, 0); q <= size; ++q) v[q] *= f;
}

// The amounts of the loans that defaulted or fell delinquent before the trade: the defaulted
// balance awaiting liquidation and its parts, the recoveries due and the delinquent amounts.
// A purchase grows the performing loans only, so these stay as they are.
template <class Record, size_t N>
void keep_fields(Record &now, const Record &before, double Record::*const (&fields)[N]) {
  for (double Record::*f : fields) now.*f = before.*f;
}

constexpr double mb_work_fixed::*kWorkPipeline[] = {
    &mb_work_fixed::w_pipe_def,  &mb_work_fixed::w_def_amt,      &mb_work_fixed::w_pipe_recov,
    &mb_work_fixed::w_pipe_def2, &mb_work_fixed::w_pipe_def3,    &mb_work_fixed::w_curve_adv_int,
    &mb_work_fixed::w_pipe_def4, &mb_work_fixed::w_rate_frac_def, &mb_work_fixed::w_addl_rate_defbal};

constexpr double wad::*kModelPipeline[] = {
    &wad::wad_pipe_bal,          &wad::wad_liq_add,           &wad::wad_liq_advances,
    &wad::wad_liq_lost_int,      &wad::wad_liq_serv,          &wad::wad_pmt_delinq_bal,
    &wad::wad_pmt_delinq_int,    &wad::wad_pmt_delinq_princ,  &wad::wad_pmt_delinq_int_rec,
    &wad::wad_pmt_delinq_princ_rec};

void keep_work_pipeline(mb_work_fixed &now, const mb_work_fixed &before) {
  keep_fields(now, before, kWorkPipeline);
  std::copy(std::begin(before.w_def_bal), std::end(before.w_def_bal), now.w_def_bal);
  std::copy(std::begin(before.w_cb_def), std::end(before.w_cb_def), now.w_cb_def);
}

} // namespace

cmo_pmt2pmt_standing cm_pmt2pmt_pool_standing(cmop deal, const pool *pip, int32_t period) {
  cmo_pmt2pmt_standing s;
  const cmo_pmt2pmt_engine *e = engine_of(deal, pip);
  if (!e) return s;
  int32_t q = pip->run.pi_workp->fx.w_per;
  while (q > 0 && cm_pool_per_to_coll_per(deal, pip, q, nullptr, 0) > period) --q;
  const mb &b = *e->block;
  s.balance = b.mb_vbalance[q];
  s.performing = b.mb_vperforming_bal ? b.mb_vperforming_bal[q] : s.balance;
  s.running = q > 0 && e->end_per < 0;
  s.pays = s.running ||
           (e->end_per > 0 && cm_pool_per_to_coll_per(deal, pip, e->end_per, nullptr, 0) >= period);
  return s;
}

bool cm_pmt2pmt_engine_scalable(cmop deal, const pool *pip) {
  const mb_work *w = pip->run.pi_workp;
  if (!w) return true;
  const char *seam = nullptr;
  if (w->w_vsched && w->fx.w_nsched > 0)
    seam = "Scaling a payment-by-payment pool that amortises by a schedule, pool";
  else if (w->w_vcoupvec && w->fx.w_ncoupvec > 0)
    seam = "Scaling a payment-by-payment pool paid by a coupon vector, pool";
  else if (w->fx.w_draw_mode || w->fx.w_draws_seen)
    seam = "Scaling a payment-by-payment drawing line, pool";
  if (!seam) return true;
  cm_not_supported(deal, seam, pip->pi_pnum);
  return false;
}

void cm_pmt2pmt_scale_engine(cmop deal, pool *pip, double factor) {
  cmo_pmt2pmt_engine *e = engine_of(deal, pip);
  if (!e) return;
  mb_work &w = *pip->run.pi_workp;
  if (factor <= 0.0) {
    // Nothing of the pool is left to run: its engine ends where it stands.
    e->end_per = w.fx.w_per;
    factor = 0.0;
  }
  scale_work_amounts(w.fx, factor);
  if (w.w_wadp) scale_model_amounts(*w.w_wadp, factor);
  scale_lags(w, factor);
  scale_cells_from(*e->block, w.fx.w_per, factor);
}

void cm_pmt2pmt_scale_performing(cmop deal, pool *pip, double factor) {
  cmo_pmt2pmt_engine *e = engine_of(deal, pip);
  if (!e || factor <= 0.0) return;
  mb_work &w = *pip->run.pi_workp;
  const mb_work_fixed before = w.fx;
  scale_work_amounts(w.fx, factor);
  keep_work_pipeline(w.fx, before);
  if (w.w_wadp) {
    const wad model = *w.w_wadp;
    scale_model_amounts(*w.w_wadp, factor);
    keep_fields(*w.w_wadp, model, kModelPipeline);
  }
  // The lag vectors and the block's later cells hold what the loans that defaulted already
  // will recover; the current cell's flows were posted as they ran. Only where the pool stands
  // moves: its performing balance grows, and its whole balance by as much.
  mb &b = *e->block;
  const int32_t q = w.fx.w_per;
  const double performing = b.mb_vperforming_bal ? b.mb_vperforming_bal[q] : b.mb_vbalance[q];
  if (b.mb_vperforming_bal) b.mb_vperforming_bal[q] = performing * factor;
  b.mb_vbalance[q] += performing * (factor - 1.0);
}
