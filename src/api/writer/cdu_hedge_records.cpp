// The hedge records of an update file. The values are the update month's: the termination date
// the deal holds, the shortfall of the update file read last (hl_cdu_shortfall) and the reported
// paid amount of the leg's tranche, the same fields that the update reader fills.
#include "api/writer/cdu_hedge_records.h"

#include "deal/items/blocks.h"
#include "deal/items/hedges.h"

namespace {

// The deal's tranche built for the leg, or NULL.
const tranche *leg_tranche(const cmo *deal, const hleg *leg) {
  for (const tranche *t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_hedge_legp == leg) return t;
  return nullptr;
}

double reported_paid(const cmo *deal, const hleg *leg) {
  const tranche *t = leg_tranche(deal, leg);
  return t ? t->t_reported_paid_amt : 0.0;
}

} // namespace

const char *cm_wcdu_hedges_unsupported(const cmo *deal) {
  for (const hedge *h = deal->items.records.hedges; h; h = h->hg_next)
    if (h->hg_balance_block != 0 && h->hg_balance_block != CMO_HEDGE_NO_BUILD)
      return "hedge balances (HEDGE BALANCE STARTING)";
  return nullptr;
}

void ocmo_write_cdu_hedge_info(cdu_write_state &w) {
  const hedge *hedges = w.deal->items.records.hedges;
  for (const hedge *h = hedges; h; h = h->hg_next) {
    if (h->hg_termination_date > 0)
      w.out.put(cdu_format(" HEDGE \"%s\" TERMINATION_DATE ", h->hg_name) +
                cdu_trimmed(cdu_format("%f", static_cast<double>(h->hg_termination_date))) + "\n");
    for (const hleg *l = h->hg_legs; l; l = l->hl_next)
      if (l->hl_cdu_shortfall != 0.0)
        w.out.putf(" HEDGE \"%s\" LEG \"%s\" SHORTFALL %.2f\n", h->hg_name, l->hl_name,
                   l->hl_cdu_shortfall);
  }
  w.out.put("!\n");
  bool gated = false;
  for (const hedge *h = hedges; h; h = h->hg_next)
    for (const hleg *l = h->hg_legs; l; l = l->hl_next) {
      const double paid = reported_paid(w.deal, l);
      if (paid == 0.0) continue;
      if (!gated) w.out.put("ifdef #_CMOVER_3.3a _\n");
      gated = true;
      w.out.putf(" HEDGE \"%s\" LEG \"%s\" REPORTED_PAID_AMT %.2f\n", h->hg_name, l->hl_name, paid);
    }
  w.out.put("!\n");
}
