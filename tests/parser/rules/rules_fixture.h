// Test support for the payment-rule parsers: a deal with a small item model (tranche A of two
// blocks, tranche B of one block) whose formulas parse, fed deal-file text through the record
// dispatcher so that a PAYMENT_RULES record reads its section into the deal's main holder; the
// holders are released with the fixture.
#pragma once

#include <string>

#include "deal/items/payrules.h"
#include "parser/records/records_fixture.h"
#include "parser/rules/rule_sections.h"

struct RuleDeal : RecordDeal {
  explicit RuleDeal(int32_t level = 0) : RecordDeal(level) {
    add_tranche(1, "A", 2);
    add_tranche(2, "B", 1);
    build_vblocks(3);
    deal.items.cmo_nblocks = 3;
  }
  ~RuleDeal() { cm_free_deal_payrules(&deal); }

  // The text after a PAYMENT_RULES record, through the dispatcher; the jump value, 0 if none.
  int rules(const std::string &section) { return dispatch("PAYMENT_RULES\n" + section); }

  // The text as the records after the current one, read into a holder of the test's own by the
  // section parser with the given flags; the jump value, 0 if none.
  int section(paysect *holder, const std::string &text, int in_script = 0,
              const char *required = nullptr) {
    load(text);
    deal.rec_file_kind = CMO_PARSE_DEAL_FILE;
    return land([&] { cm_pars_rules(&deal, holder, in_script, required); });
  }

  paysect *main() { return deal.items.rules.main; }
  payrule *block(int i) {
    payrule *b = main() ? main()->ps_blocks : nullptr;
    while (b && i-- > 0) b = b->pb_next;
    return b;
  }
};
