// Test support for the deal-level record parsers: a hand-built item model (tranches, groups)
// whose environment also knows what formulas need, so that the records' formulas parse; the
// record's text after its keywords is the current record.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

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

// Expects `run` to fail with an error whose message holds `message`, or to succeed when the
// message is empty.
template <class Run>
void expect_outcome(RecordDeal &d, Run run, const char *message, const std::string &what) {
  if (*message) {
    expect_refused(d, run, message, what);
  } else {
    EXPECT_EQ(run(), 0) << what << ": " << d.msg();
  }
}

// A one-field reference table `file` (lower-case name, as the engine looks it up) in a
// directory of its own under the test's temporary directory, holding the values; returns the
// directory (with its "/"), for the deal's `conv.idl_dir`.
inline std::string write_idl_table(const char *dirname, const char *file, const char *field,
                                   const std::vector<std::string> &values) {
  const std::string dir = std::string(::testing::TempDir()) + dirname + "/";
  ::mkdir(dir.c_str(), 0755);
  std::ofstream out(dir + file);
  out << "=MAX_RECORD_LENGTH 200\n=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
      << " SNAME_______________ SPOSMARK EPOSMARK LENGTH REPTYPE\n"
      << " " << field << std::string(21 - std::string(field).size(), ' ')
      << "\"\"        \"|\"          40 CHAR\n=END\n";
  for (const std::string &v : values) out << v << "|\n";
  return dir;
}
