// Test support for the deal-level record parsers: a hand-built item model (tranches, groups)
// whose environment also knows what formulas need, so that the records' formulas parse; the
// record's text after its keywords is the current record.
#pragma once

#include <string>

#include "deal/items/item_model.h"
#include "deal/items/item_records.h"
#include "parser/front/front_fixture.h"

struct RecordDeal : ItemModel {
  FormulaEnv formulas{env, &deal.ctx};

  explicit RecordDeal(int32_t level = 0) : ItemModel("", level) {}
  ~RecordDeal() { cm_free_item_records(&deal); }

  // Runs the record handler on the text; returns the jump value of an error, 0 if none.
  int parse(int (*handler)(cmop, int32_t), const std::string &text) {
    set(text.c_str());
    return land([&] { handler(&deal, 0); });
  }
};
