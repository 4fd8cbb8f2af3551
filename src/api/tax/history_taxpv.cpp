#include "api/tax/history_taxpv.h"

#include <vector>

#include "api/ocmo_deal.h"
#include "api/ocmo_stats.h"
#include "api/tax/pricing_run.h"
#include "api/tax/tax_deal.h"
#include "clock/deal_clock.h"
#include "deal/items/blocks.h"
#include "deal/items/tax_info.h"
#include "payment/interest/tranche_record.h"

namespace {

// The tax deal of one history entry, freed however the entry's work ends.
class tax_deal_handle {
public:
  explicit tax_deal_handle(OCMO *h) : h_(h) {}
  ~tax_deal_handle() { ocmo_free(&h_); }
  tax_deal_handle(const tax_deal_handle &) = delete;
  tax_deal_handle &operator=(const tax_deal_handle &) = delete;
  OCMO *get() const { return h_; }

private:
  OCMO *h_;
};

// The tax present value in the tranche's saved record of the entry; NULL when it has none.
double *saved_taxpv(trp t, int32_t slot) {
  if (slot < 0 || !t->t_blocks || !t->tr_taxinfo) return nullptr;
  const size_t at = static_cast<size_t>(slot) * CMO_DSKIO_NFLDS + DSKIOFLD_TAXPV;
  return at < t->t_hist_recs.size() ? &t->t_hist_recs[at] : nullptr;
}

} // namespace

void cm_calc_missing_cdu_taxpv(cmop deal, int32_t cdu_date, int32_t slot) {
  std::vector<trp> taxed;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    const double *pv = saved_taxpv(t, slot);
    if (!pv) continue;
    if (*pv > 0.0) return;
    taxed.push_back(t);
  }
  if (taxed.empty()) return;
  tax_deal_handle tax(cm_pars_tax_deal(deal, cm_cdu_date_to_deal_paydate(deal, cdu_date)));
  OCMO *h = tax.get();
  if (!h) return;
  // Its errors come back to this deal, which raises them as its own.
  h->ocmo_return_if_error = 1;
  if (!cm_run_pricing_cf(h)) {
    cm_raise_tax_deal_error(deal, h, "Pricing run of the tax deal failed");
    return;
  }
  for (trp t : taxed) {
    if (ocmo_stats(h, t->t_trno, 0.0, OCMOPY_YIELD, t->tr_taxinfo->tx_issue_yield) != 0) {
      cm_raise_tax_deal_error(deal, h, "Tax present value of the update failed");
      return;
    }
    *saved_taxpv(t, slot) = h->ocmot_full_amount;
  }
}
