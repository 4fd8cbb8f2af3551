// Record classification, the context-sensitive sections, include files and the collateral
// tests, on small memory bodies and the include fixtures.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "deal/input/macros.h"
#include "deal/input/parser_state.h"
#include "parser/driver/dispatch.h"
#include "parser/driver/drive_fixture.h"
#include "parser/driver/context_conditions.h"
#include "parser/driver/rectype.h"
#include "parser/tranches/group_declarations.h"

namespace {

int dispatch(ReaderDeal &r, const std::string &text) { return dispatch_text(r, text); }
std::vector<std::string> records() { return logged_records(); }

int tax_on(cmop) { return 1; }
int tax_off(cmop) { return 0; }

// The GROUP records a thread's deals dispatched.
thread_local int groups_seen = 0;
int count_group(cmop, int32_t) {
  ++groups_seen;
  return 0;
}

} // namespace

TEST(Rectype, ContextSectionsApplyOrAreSkipped) {
  struct Case {
    const char *text;
    std::vector<std::string> expected;
    const char *reason;
  };
  const Case cases[] = {
      {"IFDEF #M\nGROUP 1\n! end\nGROUP 2\n", {"GROUP 1", "GROUP 2"}, "a defined macro"},
      {"IFNDEF #M\nGROUP 1\nGROUP 3\n! end\nGROUP 2\n", {"GROUP 2"}, "runs to the next ! record"},
      {"IFDEF #UNDEFINED\nGROUP 1\n!\nGROUP 2\n", {"GROUP 2"}, "an undefined macro"},
      {"PRICING\nGROUP 1\n!\nGROUP 2\n", {"GROUP 2"}, "not opened for pricing"},
      {"CLOSING\nGROUP 1\n!\nGROUP 2\n", {"GROUP 2"}, "not a closing run"},
      {"TAX\nGROUP 1\n!\nNOT_TAX\nGROUP 2\n!\nGROUP 3\n", {"GROUP 1", "GROUP 3"}, "a tax run"},
      {"SKIPTO L1\nGROUP 1\n! a comment does not end it\nENDSKIP L2\nGROUP 2\nENDSKIP L1\nGROUP 3\n",
       {"GROUP 3"}, "SKIPTO runs to its own ENDSKIP"},
      {"SKIPTO L1\nGROUP 1\n! COLLAT_CONTEXSEN ENDSKIP L1\nGROUP 3\n", {"GROUP 3"},
       "ENDSKIP after ! COLLAT_CONTEXSEN"},
      {"PRICING SPEED 100 PSA\n", {"PRICING SPEED 100 PSA"}, "PRICING SPEED is a record"},
      {"! comment\n\n   GROUP 1   \n", {"GROUP 1"}, "comments are passed over"},
      {"TRANCHE CUSIP A 123\nTRANCHE A\nTRANCHE_DISTRIBUTIONS\nCMO\n",
       {"TRANCHE CUSIP A 123", "TRANCHE A", "TRANCHE_DISTRIBUTIONS", "PAYMENT_RULES"},
       "two-word records, and CMO as PAYMENT_RULES"},
  };
  for (const Case &c : cases) {
    TestSlots slots;
    slots.table.tax_run = &tax_on;
    // PRICING SPEED has a built-in handler: logged here, as a record and not the PRICING key.
    slots.table.record[CMO_RT_PRICING_SPEED] = &record_logger;
    // The distribution header stands alone here: recorded, not read as a section.
    slots.table.record[CMO_RT_TRANCHE_DISTRIBUTIONS] = &record_logger;
    ReaderDeal r;
    slots.attach(r.deal);
    cm_get_macro_by_name(&r.deal, "#M", 1);
    ASSERT_EQ(dispatch(r, c.text), 0) << c.reason << ": " << r.msg();
    EXPECT_EQ(records(), c.expected) << c.reason;
  }
}

TEST(Rectype, ErrorsCarryTheirMessages) {
  struct Case {
    const char *text;
    const char *message;
    const char *reason;
  };
  const Case cases[] = {
      {"GROUP 1\n! x\nNOT_A_RECORD 5\n",
       "Unknown CDI/CDU record. If a comment, start the record with ! Line 3", "unknown record"},
      {"SKIPTO NOWHERE\nGROUP 1\n", "SKIP label not found: NOWHERE", "no ENDSKIP"},
      {"IFEVAL (1)\nGROUP 1\n", "Context key IFEVAL is not supported yet", "no IFEVAL slot"},
      {"TAX\nGROUP 1\n", "Context key TAX is not supported yet", "no TAX slot"},
      {"IFDEF PLAIN_NAME\nGROUP 1\n", "Context key IFDEF is not supported yet",
       "no symbol slot: not even a macro is answered"},
  };
  for (const Case &c : cases) {
    TestSlots slots;
    // A table without the IFEVAL, TAX and symbol conditions refuses those sections.
    slots.table.ifeval = nullptr;
    slots.table.tax_run = nullptr;
    slots.table.is_defined = nullptr;
    ReaderDeal r;
    slots.attach(r.deal);
    EXPECT_EQ(dispatch(r, c.text), 1) << c.reason;
    EXPECT_NE(r.msg().find(c.message), std::string::npos) << c.reason << ": " << r.msg();
  }
}

TEST(Rectype, UnknownRecordShowsRecordAndCaret) {
  TestSlots slots;
  ReaderDeal r;
  slots.attach(r.deal);
  ASSERT_EQ(dispatch(r, "GROUP 1\n   BOGUS 5\n"), 1);
  ASSERT_NE(r.deal.cmo_pars_errrecord, nullptr);
  EXPECT_NE(std::string(r.deal.cmo_pars_errrecord).find("BOGUS 5"), std::string::npos);
  EXPECT_EQ(r.deal.saved_column, 4) << "the caret stands under the record's first word";
}

TEST(Rectype, IncludeFileErrorsNameTheFile) {
  TestSlots slots;
  ReaderDeal r;
  slots.attach(r.deal);
  ASSERT_EQ(dispatch(r, "GROUP 1\nINCLUDE " + kDriveDir + "bad_include.inc\nGROUP 2\n"), 1);
  EXPECT_NE(r.msg().find("Line 2"), std::string::npos) << r.msg();
  EXPECT_NE(r.msg().find("bad_include.inc"), std::string::npos) << r.msg();
}

TEST(Rectype, IncludeMissingAndNestingLimits) {
  struct Case {
    const char *name;
    int taken_slots; // saved-state slots in use before the dispatch
    const char *message;
  };
  const Case cases[] = {
      {"no_such.inc", 0, "INCLUDE file"},
      {"nested.inc", 0, "CMO_MAX_PFILE_NUMBER exceeded"},
      {"nested.inc", 1, "OPEN_FILE_LIMIT_EXCEEDED, too many include files"},
  };
  for (const Case &c : cases) {
    TestSlots slots;
    ReaderDeal r;
    slots.attach(r.deal);
    for (int i = 0; i < c.taken_slots; ++i) {
      const int32_t slot = cm_get_open_pfile(&r.deal);
      r.deal.pfiles[slot].kind = CMO_PFILE_PARKED;
    }
    EXPECT_EQ(dispatch(r, std::string("INCLUDE ") + kDriveDir + c.name + "\n"), 1) << c.message;
    EXPECT_NE(r.msg().find(c.message), std::string::npos) << r.msg();
    if (c.taken_slots) r.deal.pfiles[0].kind = CMO_PFILE_FREE;
  }
}

TEST(Rectype, CollateralRecordKinds) {
  struct Case {
    const char *record;
    int32_t kind;
    int end_of_collat;
  };
  const Case cases[] = {
      {"COLLATERAL 1", 11, 1},
      {"!  COLLATERAL FACTOR DATE: 20240101", 11, 1},
      {"! COLLAT_CONTEXSEN IFDEF #X _", 58, 0},
      {"SCHEDULE 1", 9, 0},
      {"CPR 6", 19, 0},
      {"STATE CA", 20, 0},
      {"DEAL_USERSTR ABC", 55, 1},
      {"! a comment", -1, 0},
      {"", -1, 0},
      {"M 1 FNMA 100000 6.5 360", -2, 0},
      {"TRANCHE A", CMO_RT_TRANCHE, 1},
  };
  for (const Case &c : cases) {
    ReaderDeal r;
    r.load(std::string(c.record) + "\n");
    r.read();
    const char *const cursor = r.deal.rec_cursor;
    EXPECT_EQ(cm_test_rectype(&r.deal), c.kind) << c.record;
    EXPECT_EQ(r.deal.rec_cursor, cursor) << "the cursor does not move";
    EXPECT_EQ(cmo_test_end_of_collat(&r.deal, c.kind), c.end_of_collat) << c.record;
  }
}

// Each deal parses with its own handler table while another deal parses with another one on a
// second thread; the process's built-in table is read by both and changed by neither.
TEST(Rectype, DealsParseAtOnceWithTablesOfTheirOwn) {
  struct Run {
    int (*tax_run)(cmop);
    int groups; // GROUP records dispatched by its deal
  };
  Run runs[] = {{&tax_on, 0}, {&tax_off, 0}};
  std::vector<std::thread> threads;
  for (Run &run : runs)
    threads.emplace_back([&run] {
      cm_drive_slots table = cm_drive_builtin_slots();
      table.tax_run = run.tax_run;
      table.record[CMO_RT_GROUP] = &count_group;
      table.stage[CM_STAGE_IMALLOC_VECTS] = [](cmop) {};
      ReaderDeal r;
      r.deal.drive_slots = &table;
      r.load("TAX\nGROUP 1\n!\nGROUP 2\nGROUP 3\n");
      EXPECT_EQ(r.land([&] {
        if (!cm_drive_next_record(&r.deal)) cm_pars_cdiu_events(&r.deal, 0, 1);
      }), 0) << r.msg();
      run.groups = groups_seen;
    });
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(runs[0].groups, 3) << "a tax run reads the TAX section";
  EXPECT_EQ(runs[1].groups, 2) << "the other deal passes over it";
  EXPECT_EQ(cm_drive_builtin_slots().tax_run, &cm_drive_tax_run);
  EXPECT_EQ(cm_drive_builtin_slots().record[CMO_RT_GROUP], &cm_pars_group_record);
}

TEST(Rectype, EveryRecordNameResolvesToItsOwnType) {
  // Each entry of the table, written as a record, resolves to the entry's own type; the
  // settlement record is written as its "!" line. An earlier entry that took the record
  // (a shorter name that does not end at a word boundary) would show here.
  for (const cmo_rectype_entry *e = cmo_rectype_table; e->words; ++e) {
    ReaderDeal r;
    const std::string words = e->words;
    const std::string text = e->code == CMO_RT_SETTLEMENT ? "! " + words + ": 19990101" : words + " 1";
    r.load(text + "\n");
    ASSERT_EQ(r.read(), 0) << words;
    EXPECT_EQ(cm_rectype_resolve(&r.deal), e->code) << words;
  }
}

TEST(Rectype, LossAndShortfallRecordsAndTheirGates) {
  struct Case {
    const char *text;
    int32_t code;
    uint8_t flags;
  };
  const Case cases[] = {
      {"DELINQUENCY_LOSS GROUP 1 ACCUM 5", CMO_RT_DELINQUENCY_LOSS, CMO_RTF_UPDATE_GATED},
      {"INTEREST_SHORTFALL FULL_PREPAY", CMO_RT_INTEREST_SHORTFALL, 0},
      {"MISCVARS 1", CMO_RT_MISCVARS, CMO_RTF_UPDATE_GATED},
      {"COLLARS WANTED", CMO_RT_COLLARS, CMO_RTF_UPDATE_GATED},
      {"FRAUD LIMIT 5", CMO_RT_FRAUD, CMO_RTF_UPDATE_GATED},
  };
  for (const Case &c : cases) {
    ReaderDeal r;
    r.load(std::string(c.text) + "\n");
    ASSERT_EQ(r.read(), 0) << c.text;
    EXPECT_EQ(cm_rectype_resolve(&r.deal), c.code) << c.text;
    EXPECT_EQ(cm_rectype_flags(c.code), c.flags) << c.text;
  }
  // The word DELINQUENCY alone is no record.
  ReaderDeal r;
  r.load("DELINQUENCY 5\n");
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(cm_rectype_resolve(&r.deal), -2);
}

TEST(Rectype, UpdateGatedRecordsWaitForTheHistoryDate) {
  // An update file dated before the history date passes the gated records over (the logging
  // handlers see only the record that is not gated).
  TestSlots slots;
  for (int32_t t : {CMO_RT_MISCVARS, CMO_RT_DELINQUENCY_LOSS, CMO_RT_INTEREST_SHORTFALL})
    slots.table.record[t] = &record_logger;
  ReaderDeal r;
  slots.attach(r.deal);
  r.load("MISCVARS 1\nDELINQUENCY_LOSS ACCUM 2\nINTEREST_SHORTFALL FULL_PREPAY\n");
  r.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
  r.deal.clock.cdu_date = 20200101;
  r.deal.hdr.history_date = 20200201;
  ASSERT_EQ(r.land([&] {
    if (!cm_drive_next_record(&r.deal)) cm_pars_cdiu_events(&r.deal, 0, 1);
  }),
            0)
      << r.msg();
  EXPECT_EQ(records(), (std::vector<std::string>{"INTEREST_SHORTFALL FULL_PREPAY"}));
}
