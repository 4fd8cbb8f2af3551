#include "deal/items/tax_info.h"

#include <atomic>

#include "deal/errors/not_supported.h"
#include "deal/items/blocks.h"

namespace {

std::atomic<cm_tax_deal_closer> g_closer{nullptr};

void close_tax_issue_deal(cmop deal) {
  OCMO *&slot = deal->tax.tax_issue_ocmop;
  if (!slot) return;
  if (const cm_tax_deal_closer close = g_closer.load()) {
    close(&slot);
    return;
  }
  // Only the interface layer opens a tax issue deal, and it installs the closer before that.
  slot = nullptr;
  cm_not_supported(deal, "Closing the tax issue deal", "ocmo_free");
}

} // namespace

void cmo_free_tax_trust_list(cmop, tax_trust **head) {
  if (!head) return;
  std::unique_ptr<tax_trust> list(*head);
  *head = nullptr;
  // Unlinked one by one, so that a long list does not free itself by deep recursion.
  while (list) list = std::move(list->tt_next);
}

tax_trust *cm_append_tax_trust(cmop deal, std::unique_ptr<tax_trust> trust) {
  tax_trust *added = trust.get();
  tax_trust *&head = deal->tax.tax_trusts;
  if (!head) {
    head = trust.release();
    return added;
  }
  tax_trust *last = head;
  while (last->tt_next) last = last->tt_next.get();
  last->tt_next = std::move(trust);
  return added;
}

tax_tranche *cm_set_tranche_taxinfo(trp t, std::unique_ptr<tax_tranche> record) {
  std::unique_ptr<tax_tranche> old(t->tr_taxinfo);
  t->tr_taxinfo = record.release();
  return t->tr_taxinfo;
}

void cm_free_deal_taxinfo(cmop deal) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) cm_set_tranche_taxinfo(t, nullptr);
  cmo_free_tax_trust_list(deal, &deal->tax.tax_trusts);
  close_tax_issue_deal(deal);
}

void cm_install_tax_deal_closer(cm_tax_deal_closer closer) { g_closer.store(closer); }
