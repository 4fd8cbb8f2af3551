// Test support for the deal-level record parsers: a hand-built item model (tranches, groups)
// whose environment also knows what formulas need, so that the records' formulas parse; the
// record's text after its keywords is the current record.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "deal/items/item_model.h"
#include "deal/items/item_records.h"
#include "deal/items/triggers.h"
#include "deal/record/teardown.h"
#include "parser/driver/dispatch.h"
#include "parser/driver/rectype.h"
#include "parser/front/front_fixture.h"

struct RecordDeal : ItemModel {
  FormulaEnv formulas{env, &deal.ctx};

  explicit RecordDeal(int32_t level = 0) : ItemModel("", level) {}
  ~RecordDeal() {
    cm_free_update_rules(&deal);
    cm_free_item_records(&deal);
    cm_free_triggers(&deal);
  }

  // Dispatches the text as records of a deal file (or of an update file when the deal's file kind
  // is set to one after the load) that come after the header records; returns the jump value
  // of an error, 0 if none.
  int dispatch(const std::string &text, uint8_t file_kind = CMO_PARSE_DEAL_FILE) {
    load(text);
    deal.rec_file_kind = file_kind;
    deal.hdr.vects_done = 1;
    return land([&] {
      if (!cm_drive_next_record(&deal)) cm_pars_cdiu_events(&deal, 0, 1);
    });
  }

  // Runs the record handler on the text; returns the jump value of an error, 0 if none.
  int parse(int (*handler)(cmop, int32_t), const std::string &text) {
    set(text.c_str());
    return land([&] { handler(&deal, 0); });
  }
};

// Expects `run` (a parse or dispatch on the deal) to fail with an error whose message holds
// `message`.
template <class Run>
void expect_refused(RecordDeal &d, Run run, const char *message, const std::string &what) {
  EXPECT_NE(run(), 0) << what;
  EXPECT_NE(d.msg().find(message), std::string::npos) << what << ": " << d.msg();
}
