// A small deal for the credit-enhancement tests: tranches A and B over one block each (1,000,000
// and 500,000 at issue, 600,000 and 300,000 now), the caller's handle for the credit switch, and
// credits whose ON lists and FOR lists the test points at its own arrays (taken back before the
// credits are released), among them a reserve fund that rounds block 1's principal payments.
#pragma once

#include <vector>

#include "deal/items/credits.h"
#include "deal/items/pay_whats.h"
#include "deal/items/item_model.h"

struct CreditDeal : ItemModel {
  OCMO handle{};
  struct OnList {
    std::vector<uint8_t> types;
    std::vector<int32_t> numbers;
  };
  std::vector<std::unique_ptr<OnList>> on_lists;

  CreditDeal() : ItemModel("", CMO_ERRCHK_EXTENDED) {
    add_tranche(1, "A", 1);
    add_tranche(2, "B", 1);
    blk(1)->blk_origbal = 1000000.0;
    blk(1)->blk_curbal = 600000.0;
    blk(2)->blk_origbal = 500000.0;
    blk(2)->blk_curbal = 300000.0;
    build_vblocks(2);
    deal.items.cmo_nblocks = 2;
    deal.ocmop = &handle;
    deal.curper = 1;
    deal.curdate = 20240225;
  }
  ~CreditDeal() {
    deal.ocmop = nullptr;
    for (int32_t i = 0; i < deal.items.n_credits; ++i)
      if (credp c = deal.items.credits[i]) {
        c->cr_on_types = nullptr;
        c->cr_on_numbers = nullptr;
        c->cr_n_on = 0;
        for (int32_t k = 0; k < CMO_N_SHORTFALL_KINDS; ++k) {
          c->cr_shortfall_for[k] = nullptr;
          c->cr_n_shortfall_for[k] = 0;
        }
      }
    cm_free_credits(&deal);
  }
  credp add(const char *name, int8_t kind) {
    cmo_itemname field;
    set_name(field, name);
    return cm_add_new_credit(&deal, &field, kind);
  }
  // The credit covers the blocks given (by number).
  void on_blocks(credp c, std::vector<int32_t> numbers) {
    auto &l = *on_lists.emplace_back(std::make_unique<OnList>());
    l.types.assign(numbers.size(), CMO_ON_BLOCK);
    l.numbers = std::move(numbers);
    c->cr_on_types = l.types.data();
    c->cr_on_numbers = l.numbers.data();
    c->cr_n_on = static_cast<int32_t>(l.numbers.size());
  }
  // A reserve fund on block 1 holding `fund` that covers the rounding of its principal payments
  // to multiples of 100.
  credp rounding_fund(double fund) {
    credp rf = add("RF", CMO_CRED_RESERVE_FUND);
    if (!rf) return nullptr;
    on_blocks(rf, {1});
    rf->cr_covers_rounding[CMO_PAYWHAT_PRINCIPAL] = 1;
    rf->cr_rounding_unit[CMO_PAYWHAT_PRINCIPAL] = 100.0;
    balance(rf) = fund;
    return rf;
  }
  double &balance(const cmo_credit *c) { return deal.items.credit.cmo_vcred_balances[c->cr_number]; }
  double &payout(const cmo_credit *c) { return deal.items.credit.cmo_vcred_payouts[c->cr_number]; }
};
