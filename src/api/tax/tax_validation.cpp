/*
 * Completes a deal's tax records: defaults are set up first, then each trust that passes its check
 * has its regular tranches, residual and collateral completed in that order. The order carries
 * data, because the collateral's issue price may be the sum of the prices settled just before it.
 * A missing price or yield is worked out by a statistics request on a separate tax issue deal,
 * whose handle the deal keeps until the last trust is done.
 */
#include "api/tax/tax_validation.h"

#include "api/foundation/entry_shell.h"
#include "api/ocmo_deal.h"
#include "api/ocmo_stats.h"
#include "api/ocmo_tax.h"
#include "api/tax/tax_deal.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "parser/tax/tax_defaults.h"
#include "parser/tax/tax_records.h"
#include "parser/tax/tax_services.h"

namespace {

// Statistics modes of the issue-value request.
constexpr int kPriceFromYield = 5;
constexpr int kYieldFromFullPrice = 2;
constexpr int kYieldFromPrice100 = 3;
constexpr int8_t kFullyNotional = 2;

// The sentinel alone means absent, so a price or yield of 0.0 counts as given.
bool given(double v) { return v != CM_TAX_NOT_GIVEN; }

tax_tranche *record_of(cmop deal, int32_t trno) {
  const trp t = cmo_trancheno_p(deal, trno);
  return t ? t->tr_taxinfo : nullptr;
}

// Adds the prices as they stand, so the regular tranches and the residual must be completed first.
// Regular prices of 60 and 40 with a residual at 0 give 100; tranches without a tax record add
// nothing.
double sum_of_issue_prices(cmop deal, const tax_trust &t) {
  double sum = 0.0;
  for (int32_t r : t.tt_vregulars)
    if (const tax_tranche *x = record_of(deal, r)) sum += x->tx_issue_price;
  if (const tax_tranche *x = record_of(deal, t.tt_residual)) sum += x->tx_issue_price;
  return sum;
}

} // namespace

void cm_validate_taxinfo(cmop deal, int32_t) {
  cm_setup_default_taxinfo(deal);
  for (const tax_trust *t = deal->tax.tax_trusts; t; t = t->tt_next.get())
    cm_validate_tax_trust(deal, *t);
  // Closed only after the loop, since pricing in any trust may ask for this handle.
  if (deal->tax.tax_issue_ocmop) ocmo_free(&deal->tax.tax_issue_ocmop);
}

void cm_validate_tax_trust(cmop deal, const tax_trust &t) {
  // A trust that fails its check is skipped whole, while the remaining trusts are still validated.
  if (!cm_check_tax_trust(deal, t)) return;
  for (int32_t r : t.tt_vregulars) cm_validate_tax_tranche(deal, r);
  cm_validate_residual_tr_taxinfo(deal, t);
  cm_validate_collat_taxinfo(deal, t);
}

void cm_validate_tax_tranche(cmop deal, int32_t trno) {
  const trp t = cmo_trancheno_p(deal, trno);
  if (!t || !t->tr_taxinfo) return;
  cm_calc_tr_issue_yield(deal, t);
  tax_tranche &x = *t->tr_taxinfo;
  // A method already on the record wins; only a missing one is derived from accrual, notional type
  // and principal.
  if (x.tx_taxcf_type != CM_TAXCF_NOT_GIVEN) return;
  x.tx_taxcf_type = cm_default_tax_method(cm_is_accrue_tranche(deal, t) != 0,
                                          t->t_notional_type == kFullyNotional,
                                          t->t_no_principal == 0);
}

void cm_validate_residual_tr_taxinfo(cmop deal, const tax_trust &t) {
  tax_tranche *x = record_of(deal, t.tt_residual);
  if (!x) return;
  // A residual without a price is worth zero, which keeps the sentinel out of the collateral's
  // sum.
  if (!given(x->tx_issue_price)) x->tx_issue_price = 0.0;
  x->tx_trust = &t;
}

void cm_validate_collat_taxinfo(cmop deal, const tax_trust &t) {
  const trp c = cmo_trancheno_p(deal, t.tt_vcollats.front());
  if (!c || !c->tr_taxinfo) return;
  tax_tranche &x = *c->tr_taxinfo;
  // The sum stands in only when yield, price and price per 100 are all missing; any one of them is
  // enough to leave it out.
  if (!given(x.tx_issue_yield) && !given(x.tx_issue_price) && !given(x.tx_issue_price100))
    x.tx_issue_price = sum_of_issue_prices(deal, t);
  if (!given(x.tx_issue_yield)) cm_calc_tr_issue_yield(deal, c);
  if (x.tx_taxcf_type == CM_TAXCF_NOT_GIVEN) x.tx_taxcf_type = CM_TAXCF_OID_PART;
}

void cm_calc_tr_issue_yield(cmop deal, trp t) {
  tax_tranche &x = *t->tr_taxinfo;
  if (given(x.tx_issue_yield) && given(x.tx_issue_price)) return;
  if (!given(x.tx_issue_yield) && !given(x.tx_issue_price) && !given(x.tx_issue_price100)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "Tr \"%s\" need issue_yield or issue_price",
               cm_longname(&t->t_name));
    return;
  }
  OCMO *h = cm_get_tax_issue_ocmop(deal);
  if (!h) return;
  // A yield takes precedence over a full price, and a full price over a price per 100. With only a
  // price per 100 of 98.5, the request is mode 3 with 98.5.
  int mode = kYieldFromPrice100;
  double value = x.tx_issue_price100;
  if (given(x.tx_issue_yield)) {
    mode = kPriceFromYield;
    value = x.tx_issue_yield;
  } else if (given(x.tx_issue_price)) {
    mode = kYieldFromFullPrice;
    value = x.tx_issue_price;
  }
  // On a non-zero status the record stays as it was; otherwise only the gaps are filled, so a
  // given figure is never replaced by a computed one.
  if (ocmo_stats(h, t->t_trno, 0.0, mode, value) != 0) return;
  if (!given(x.tx_issue_yield)) x.tx_issue_yield = h->ocmot_yield;
  if (!given(x.tx_issue_price)) x.tx_issue_price = h->ocmot_full_amount; // currency units
  if (!given(x.tx_issue_price100)) x.tx_issue_price100 = h->ocmot_price;
}

int cm_is_accrue_tranche(cmop deal, trp t) {
  for (const trblk *l = t->t_blocks; l; l = l->next) {
    const blkp b = l->blk ? l->blk : cmo_blockno_p(deal, l->blk_no);
    if (b && b->blk_rule_accrual) return 1;
  }
  return 0;
}

void cm_install_tax_services() {
  cm_install_tax_validation(cm_validate_taxinfo);
  cm_install_tax_deal_closer(ocmo_free);
}

extern "C" OCMO_API int ocmo_validate_tax_info(OCMO *handle) {
  return ocmo_entry(handle, "OCMO_VALIDATE_TAX_INFO",
                    [&] { cm_validate_taxinfo(handle->ocmo_cmop, 0); });
}

// Sets up no defaults and leaves the tax issue deal open, unlike the validation of the whole deal.
extern "C" OCMO_API int ocmo_validate_tax_tranche(OCMO *handle, int32_t trno) {
  return ocmo_entry(handle, "OCMO_VALIDATE_TAX_TRANCHE",
                    [&] { cm_validate_tax_tranche(handle->ocmo_cmop, trno); });
}
