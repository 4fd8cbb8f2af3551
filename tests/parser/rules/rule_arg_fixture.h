// Test support for the payment-rule argument readers: a deal with a small item model (tranche A
// of two blocks, tranche B of one block, tranche C of three blocks, classes, a group) and one
// rule record with its block, whose argument text is the current record.
#pragma once

#include <string>

#include "deal/items/payrules.h"
#include "deal/items/zone_indrefs.h"
#include "deal/record/deal_vectors.h"
#include "parser/records/records_fixture.h"
#include "parser/rules/rule_arg_dump.h"
#include "parser/rules/rule_arg_parsers.h"

// Rule types (record-start codes).
enum : int32_t { RT_WHEN = 2, RT_FROM = 4, RT_SUBJECT = 5, RT_PAY = 6, RT_ACTION = 14 };

struct ArgDeal : RecordDeal {
  payrule block{};
  prp rule{};

  explicit ArgDeal(int32_t level = 0) : RecordDeal(level) {
    add_tranche(1, "A", 2); // blocks 1, 2
    add_tranche(2, "B", 1); // block 3
    add_tranche(3, "C", 3); // blocks 4, 5, 6
    build_vblocks(6);
    deal.items.cmo_nblocks = 6;
    cm_alloc_cmo_vindex_info(&deal); // rules mark the rate indexes they name
  }
  ~ArgDeal() {
    cm_free_argsects(&deal, rule.pr_segs, rule.pr_nsegs);
    cm_free_deal_payrules(&deal); // the per-segment work vectors the forms grew
    cm_free_temp_zone_indrefp(&deal);
    cm_free_cmo_vindex_info(&deal);
  }

  // The text left at the cursor, past blanks.
  std::string rest_text() const {
    const char *c = deal.rec_cursor;
    while (*c == ' ') ++c;
    return c;
  }

  // Reads the rule's arguments from the text through the explicit-form entry; the jump value of
  // an error, 0 if none. `took` gets the entry's result.
  int form(int32_t type, int32_t subtype, const std::string &text, int *took = nullptr) {
    rule.pr_subtype = static_cast<uint8_t>(subtype);
    text_ = text;
    set(text_.c_str());
    int result = -1;
    const int jumped =
        land([&] { result = cm_pars_explicit_rule_args(&deal, &block, &rule, type); });
    if (took) *took = result;
    return jumped;
  }
  // The canonical text of the rule's segments.
  std::string dump() const { return dump_argsects(rule.pr_segs, rule.pr_nsegs); }

private:
  std::string text_;
};
