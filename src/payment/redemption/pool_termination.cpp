// The termination of a group's collateral pool by pool (see pool_termination.h).
#include "payment/redemption/pool_termination.h"

#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/pool_posting.h"
#include "collateral/run/pmt_to_pmt_engines.h"
#include "collateral/run/redeemed_share.h"
#include "collateral/run/redemption.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/loan_work_balance.h"
#include "deal/runstate/memory_blocks.h"
#include "symbols/functions/stdvar_eval.h"

namespace {

double work_balance(const mb_work &w) { return w.fx.w_balance + cm_work_nonpbal(w.fx); }

// The fraction of par the pool sells at: the deal's termination-price variable (in percent)
// when it has one, else par; a pool that carries no principal sells for nothing.
double price_fraction(cmop deal, pool *pip, int32_t flag, int32_t p) {
  if (flag) return 0.0;
  const int32_t var = cm_collat_run(deal).redeem_price_stdvar;
  return var > 0 ? cm_eval_stdvar(deal, var, p, pip) / 100.0 : 1.0;
}

// The sold pool's period in its own block: nothing but the sale (as principal), with the
// loss and recovery of its defaulted part and its accrued interest where the deal allocates
// losses. Returns the accrued interest collected.
double post_sale(cmop deal, optrp o, pool *pip, mb *block, int32_t p, double value,
                 const cm_redeem_work &rec, bool want_accrued) {
  cm_cleanup_mb_1per(deal, block, p);
  block->mb_vbalance[p] = 0.0;
  block->mb_vprincipal[p] = value;
  block->mb_vcashflow[p] = value;
  if (!deal->losses_flag) return 0.0;
  if (block->mb_vlossprincipal) block->mb_vlossprincipal[p] += rec.def_bal;
  if (block->mb_vrecovprincipal) block->mb_vrecovprincipal[p] += rec.def_proceeds;
  if (!want_accrued) return 0.0;
  return cm_post_redeem_accrued_interest(deal, pip, block, p, o->first_exec_date,
                                         cm_principal_share(pip));
}

// What the pool, readied for its sale, fetches at collateral period p: the deal's share of its
// redemption value at its termination price; `rec` gets the loss amounts of its defaulted part.
double sale_value(cmop deal, pool *pip, int32_t flag, cm_redeem_work &rec, int32_t p) {
  return cm_principal_share(pip) * cm_redeem_collat(deal, pip, nullptr, nullptr, p,
                                                    price_fraction(deal, pip, flag, p),
                                                    CMO_REDEEM_AT_END, 0, &rec);
}

// One pool sold: its value (the deal's share), posted into its block and its group. The engine
// ends with the sale, so that the pool brings in nothing in later periods. The block's cell of
// the collateral period only carries the sale into the group, so a block that holds pool
// periods (the deal moves them onto collateral periods) serves alike: the pool periods after
// the sale are never posted.
double terminate_pool(cmop deal, optrp o, pool *pip, group *g, double *accrued) {
  int32_t flag = 0;
  cm_redeem_work rec;
  if (cm_setup_for_redeem_collat_as_termination(deal, pip, &flag, &rec)) return 0.0;
  const int32_t p = deal->clock.collatper;
  cmo_pmt2pmt_engine &e = cm_pmt2pmt_engine(deal, pip, false);
  const double share = cm_principal_share(pip);
  const double value = sale_value(deal, pip, flag, rec, p);
  rec.def_bal *= share;
  rec.def_proceeds *= share;
  const double a = post_sale(deal, o, pip, e.block, p, value, rec, accrued != nullptr);
  if (accrued) *accrued += a;
  cm_pool_to_coll_1per(deal, p, pip, e.block, e.block, g, 1, 0, 0);
  mb_work &w = *pip->run.pi_workp;
  w.fx.w_balance = 0.0;
  e.end_per = w.fx.w_per;
  return value;
}

} // namespace

int32_t cm_setup_for_redeem_collat_as_termination(cmop deal, pool *pip, int32_t *flag,
                                                  cm_redeem_work *rec) {
  mb_work *w = pip->run.pi_workp;
  if (!w) return 1;
  const cmo_pmt2pmt_engine &e = cm_pmt2pmt_engine(deal, pip, false);
  if (!e.block || e.end_per >= 0 || work_balance(*w) < kNothingToRedeem) return 1;
  *flag = pip->pi_pct > 0.0 ? 0 : 1;
  *rec = cm_redeem_work{};
  rec->io = *flag;
  rec->workp = w;
  return 0;
}

double cm_terminate_group_pools(cmop deal, optrp o, group *g, double *accrued) {
  double total = 0.0;
  for (pool *pip = deal->run.pools; pip; pip = pip->pi_next)
    if (pip->pi_groupno == g->gp_no) total += terminate_pool(deal, o, pip, g, accrued);
  return total;
}

double cm_group_termination_value(cmop deal, const group *g) {
  double total = 0.0;
  const int32_t p = deal->clock.collatper;
  for (pool *pip = deal->run.pools; pip; pip = pip->pi_next) {
    if (pip->pi_groupno != g->gp_no) continue;
    int32_t flag = 0;
    cm_redeem_work rec;
    if (!cm_setup_for_redeem_collat_as_termination(deal, pip, &flag, &rec))
      total += sale_value(deal, pip, flag, rec, p);
  }
  return total;
}
