/*
 * Completes a deal's tax information in two stages: a deal with no trust first gets one built from
 * its own tranches, then tranches named by the trusts get a tax record where they have none. The
 * second stage walks the list that the first may have just extended, so the order matters. If the
 * trust cannot be built, the error is raised and no records are added.
 */
#include "parser/tax/tax_defaults.h"

#include <string>

#include "deal/errors/errdie.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "parser/lexer/item_names.h"
#include "parser/tax/tax_records.h"

namespace {

constexpr const char *kDefaultTrustName = "UPTIER";

bool fail(cmop deal, const char *message) {
  cm_errdie(deal, 0, nullptr, message, "", "");
  return false;
}

int32_t collat_tranche_number(cmop deal) {
  std::string name = "COLLAT"; // the look-up upper-cases its text in place
  return get_tranche_int_choice(deal, name.data());
}

// Stops at the first missing piece and leaves t partly filled; cm_setup_default_tax_trust then
// drops it.
bool fill_default_trust(cmop deal, tax_trust &t) {
  if (!deal->blocks.cmo_residual_declared)
    return fail(deal, "Failed to setup default TAX_TRUST, deal has no residual tranche");
  t.tt_residual = 0;
  const int32_t collat = collat_tranche_number(deal);
  if (collat < 1) return fail(deal, "Failed to setup default TAX_TRUST, need collat tranche");
  t.tt_vcollats.push_back(collat);
  t.tt_ncollats = 1;
  // Starts at 1 because 0 is the residual set above, which must not land among the regulars.
  for (int32_t n = 1; n <= deal->items.cmo_ntranches; ++n) {
    const trp tr = cmo_trancheno_p(deal, n);
    if (tr && tr->t_kind == CMO_TK_ORDINARY) t.tt_vregulars.push_back(n);
  }
  t.tt_nregulars = static_cast<int32_t>(t.tt_vregulars.size());
  if (t.tt_nregulars == 0)
    return fail(deal, "Failed to setup default TAX_TRUST, deal has no real tranches");
  return true;
}

// An existing record is kept, so a tranche named by two trusts is filled once.
void default_record_when_missing(cmop deal, int32_t trno) {
  const trp t = cmo_trancheno_p(deal, trno);
  if (t && !t->tr_taxinfo) cm_set_tranche_taxinfo(t, cm_setup_default_tax_tranche(deal, trno));
}

} // namespace

std::unique_ptr<tax_trust> cm_setup_default_tax_trust(cmop deal) {
  auto t = std::make_unique<tax_trust>();
  t->tt_name = kDefaultTrustName;
  if (!fill_default_trust(deal, *t)) return nullptr;
  return t;
}

std::unique_ptr<tax_tranche> cm_setup_default_tax_tranche(cmop deal, int32_t trno) {
  const trp t = cmo_trancheno_p(deal, trno);
  if (!t) return nullptr;
  // The identifier record keeps its ISSUE_PRICE and ISSUE_YIELD in the statistics slots.
  return std::make_unique<tax_tranche>(cm_default_tax_tranche(trno, t->t_stat_a, t->t_stat_b));
}

void cm_setup_default_taxinfo(cmop deal) {
  if (!deal->tax.tax_trusts) {
    std::unique_ptr<tax_trust> t = cm_setup_default_tax_trust(deal);
    if (!t) return;
    cm_append_tax_trust(deal, std::move(t));
  }
  for (const tax_trust *t = deal->tax.tax_trusts; t; t = t->tt_next.get()) {
    for (int32_t r : t->tt_vregulars) default_record_when_missing(deal, r);
    // 0 is a valid residual number, hence >= 0; a negative number means no residual.
    if (t->tt_residual >= 0) default_record_when_missing(deal, t->tt_residual);
    if (!t->tt_vcollats.empty()) default_record_when_missing(deal, t->tt_vcollats.front());
  }
}
