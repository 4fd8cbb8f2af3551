// Pool redemption at termination (see collateral/run/redemption.h).
#include "collateral/run/redemption.h"

#include <algorithm>
#include <cstring>

#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/lexer/keywords.h"

namespace {

// The pool category of pseudo pools.
constexpr int8_t kCategoryPseudo = 13;

bool agency_is(const pool *pip, const char *name) {
  if (pip->pi_agency < 0) return false;
  for (int32_t i = 0; ocmoagency_name_mbs[i]; ++i)
    if (i == pip->pi_agency) return std::strcmp(ocmoagency_name_mbs[i], name) == 0;
  return false;
}

// A credit-default or total-return swap asset without a reference name amortises its notional.
bool is_unreferenced_swap(const pool *pip) {
  if (!agency_is(pip, "CDS") && !agency_is(pip, "TRS")) return false;
  const cmpiserv *serv = pip->pi_cmpiservp;
  return !serv || !serv->cmpiserv_ref_id || !*serv->cmpiserv_ref_id;
}

// Servicing flags that keep a pool's PIK balance, and a re-securitised pool's unrealized
// writedowns, out of what it sells for.
constexpr uint32_t kServPikTreatment = 0x1;
constexpr uint32_t kServWritedownTreatment = 0x200;

// A pseudo pool always carries both treatments; a re-securitised pool without either sells
// like any other pool.
bool pik_or_writedown(const pool *pip) {
  if (pip->pi_category == kCategoryPseudo) return true;
  const uint32_t flags = pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_flags : 0;
  if (flags & kServPikTreatment) return true;
  return pip->pi_cmop && (flags & kServWritedownTreatment);
}

// The parts of a redemption this build does not value yet, named for the caller.
bool supported(cmop deal, const pool *pip) {
  if (deal->items.cmo_whole_loan)
    return cm_not_supported(deal, "Redemption of whole-loan pool", pip->pi_pnum) != 0;
  if (pik_or_writedown(pip))
    return cm_not_supported(deal, "Redemption of PIK or written-down pool", pip->pi_pnum) != 0;
  return true;
}

double work_balance(const mb_work *w) { return w ? w->fx.w_balance : 0.0; }

double value_of(cmop deal, pool *pip, const double *balance, int32_t p, double price,
                int32_t kind, cm_redeem_work *work) {
  const int32_t i = kind && p > 0 ? p - 1 : p;
  if (!balance && !work->workp) return 0.0;
  const double b = balance ? balance[i] : work_balance(work->workp);
  if (!supported(deal, pip)) return 0.0;
  // An ordinary pool has no defaulted part: its whole balance sells at the price.
  work->def_bal = 0.0;
  work->def_proceeds = 0.0;
  return std::max(b, 0.0) * price;
}

void post(cmop deal, mb *block, double *balance, int32_t p, int32_t kind, double value) {
  if (kind == CMO_REDEEM_AT_END) {
    block->mb_vprincipal[p] += value;
    block->mb_vcashflow[p] += value;
  } else {
    const double raise = value - block->mb_vprincipal[p];
    block->mb_vprincipal[p] += raise;
    block->mb_vcashflow[p] += raise;
    block->mb_vschedprincipal[p] = 0.0;
    if (block->mb_vballoon) block->mb_vballoon[p] = 0.0;
  }
  balance[p] = 0.0;
  cmo_collat_run &run = cm_collat_run(deal);
  if (run.first_redeem_per == 0) run.first_redeem_per = deal->clock.startper - 1 + p;
}

} // namespace

double cm_redeem_collat(cmop deal, pool *pip, mb *block, double *balance, int32_t p,
                        double price, int32_t kind, int32_t apply, cm_redeem_work *work) {
  if (!apply) {
    const double value = value_of(deal, pip, balance, p, price, kind, work);
    work->amount = value;
    return value;
  }
  const double value = work->amount;
  if (!block || !balance || p < 0 || p > block->hd.mb_vectsize) return value;
  if (is_unreferenced_swap(pip)) {
    work->amount = 0.0;
    cm_not_supported(deal, "Swap notional amortisation", "cm_update_cds_notional_amort");
    return value;
  }
  post(deal, block, balance, p, kind, value);
  return value;
}
