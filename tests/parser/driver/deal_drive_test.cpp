// The parse driver end to end on the fixture deal: the stage order, the dispatch of every record
// of the deal file, its include file and its latest update file, the context-sensitive sections,
// the header fields, the "not supported yet" errors of empty slots, the caller's INSTRUCT
// bodies, the collateral-end mode of the dispatcher and the caller's parse control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "parser/driver/deal_drive.h"
#include "parser/driver/dispatch.h"
#include "parser/driver/drive_fixture.h"
#include "parser/driver/file_start.h"
#include "parser/driver/parse_control.h"
#include "parser/driver/rectype.h"

namespace {

struct Driven : DriveDeal {
  explicit Driven(const std::string &cdu_sub = "cdu") : DriveDeal(cdu_sub) {
    deal.clock.cdu_dates_determined = 1; // the update dates are the test's
    deal.clock.latest_cdu_date = 20240301;
  }
  int drive() { return land([&] { cm_deal_drive(&deal); }); }
};

std::vector<std::string> records_only() {
  std::vector<std::string> out;
  for (const std::string &s : drive_log())
    if (s[0] != '@') out.push_back(s);
  return out;
}

size_t pos(const std::string &entry) {
  const auto &log = drive_log();
  return static_cast<size_t>(std::find(log.begin(), log.end(), entry) - log.begin());
}

} // namespace

TEST(DealDrive, DispatchesEveryRecordInOrder) {
  TestSlots slots;
  Driven d;
  slots.attach(d.deal);
  ASSERT_EQ(d.drive(), 0) << d.msg();
  // The deal file's records (the include file's in place of its record, the skipped sections
  // left out), then the latest update file's.
  const std::vector<std::string> expected = {
      "TRANCHE A 1000000", "TRANCHE B 500000", "BLOCK 1 B", "GROUP 1", "PAYMENT_RULES",
      "TRANCHE FACTOR A 0.9", "TRANCHE FACTOR B 0.8",
  };
  EXPECT_EQ(records_only(), expected);
  EXPECT_EQ(d.deal.hdr.payrules_seen, 1);
}

TEST(DealDrive, StagesRunInTheDriversOrder) {
  TestSlots slots;
  Driven d;
  slots.attach(d.deal);
  ASSERT_EQ(d.drive(), 0) << d.msg();
  // A top deal: no child checks; the deal-file stages sit between the records.
  const char *const order[] = {
      "@THREAD_DEAL_INIT", "@INIT_CMOSYMBL", "@TOLERANCE_DEFAULTS", "@DEFINE_SYSTEM_SYMVAR",
      "@INIT_CURRDATA", "@IMALLOC_VECTS", "TRANCHE A 1000000", "PAYMENT_RULES",
      "@END_OF_CDI_RECORDS", "@AFTER_LAST_RECORD", "@CDU_START", "TRANCHE FACTOR A 0.9",
      "@CDU_END", "@CHILD_DEALS", "@DEAL_TREE_POST", "@REFRESH_CLASS_TREES", "@VALIDATE_RULES",
      "@VALIDATE_TAXINFO", "@CHECK_POOLS", "@INDEX_SETUP", "@PORTFOLIO_DECODE",
      "@INFO_ONLY_CHECK", "@PROCESS_COLLAT_INFO", "@PROCESS_CDI_INFO", "@ORIG_NOTIONAL_BALS",
      "@EXCESS_CAPACITY", "@GROUPS_TO_CLASSES", "@BLOCK_START_BALANCES", "@RELEASE_DATE_CHECK",
      "@VALIDATE_CLASS_TREE", "@BLOCK_XRS_GROUPNO", "@GENERALIZED_EXCHANGES",
      "@BUILD_CREDIT_MODEL", "@HISTORY_CDUS", "@PROCESS_DEAL_INFO", "@NOWRITEDOWN_REFRESH",
      "@VALIDATE_PORTFOLIO", "@TOP_CLEANUP", "@CLOSE_CURRDATA", "@PASS_THRU_REREMIC",
      "@DEFAULT_RAMPS", "@TREE_SUBLEVELS", "@SIZE_VECTORS", "@PAYMENT_INIT",
      "@CREDIT_SUPPORT_AT_PARSE", "@EVAL_CONSTANT_EOP", "@POOLSCF_PARSE", "@PPMDL_SETUP_CREDIT",
      "@THREAD_DEAL_FINI",
  };
  size_t last = 0;
  for (const char *e : order) {
    const size_t p = pos(e);
    ASSERT_LT(p, drive_log().size()) << e << " missing";
    EXPECT_GE(p, last) << e << " out of order";
    last = p;
  }
  EXPECT_EQ(pos("@CHILD_CHECKS"), drive_log().size()) << "a top deal runs no child checks";
  EXPECT_EQ(pos("@GENERIC_INSTR_SETUP"), drive_log().size()) << "not a generic instrument";
  // The vectors are made once, after the header records and before the first tranche.
  EXPECT_EQ(std::count(drive_log().begin(), drive_log().end(), "@IMALLOC_VECTS"), 1);
  EXPECT_EQ(d.deal.rec_file_kind, CMO_PARSED);
  EXPECT_EQ(d.deal.hdr.cdi_file, nullptr) << "the deal file is closed";
}

TEST(DealDrive, FillsHeaderAndClockFields) {
  TestSlots slots;
  Driven d;
  slots.attach(d.deal);
  ASSERT_EQ(d.drive(), 0) << d.msg();
  const cmo &deal = d.deal;
  EXPECT_EQ(deal.hdr.first_line_name, "DRIVEDEAL");
  EXPECT_EQ(deal.deal_category, 1); // PRIVATE
  EXPECT_EQ(deal.hdr.restricted, 1);
  EXPECT_EQ(deal.hdr.revised_date, 20240115) << "the earliest REVISED date";
  EXPECT_EQ(deal.hdr.lib_version, "3.4E");
  EXPECT_EQ(deal.settle_date, 20240130);
  EXPECT_EQ(deal.hdr.cutoff_date, 20240101);
  EXPECT_EQ(deal.clock.terminate_date, 20540225);
  EXPECT_EQ(deal.ctrlno, 1234) << "the update file's CTRLNO does not replace the deal file's";
  EXPECT_EQ(deal.ctrlno_date, 20240125);
  EXPECT_EQ(deal.hdr.cdu.ctrlno, 77);
  EXPECT_EQ(deal.clock.clock_first_paydate, 20240225);
  EXPECT_EQ(deal.clock.dci.dci_firstpay_busday.convention, BD_FOLLOWING);
  EXPECT_EQ(deal.clock.dci.dci_collat_determination_day, 15);
  EXPECT_EQ(deal.clock.dci.dci_collat_determination_day_given, 1);
  EXPECT_EQ(deal.clock.dci.dci_cdu_deal_offset, 1);
  EXPECT_EQ(deal.clock.dci.dci_idx_deal_offset, 2);
  EXPECT_EQ(deal.clock.dci.dci_freq, 3);
  EXPECT_EQ(deal.clock.issue_cdu_date, 20240101);
  EXPECT_EQ(deal.clock.clock_info_kind, CMO_CLOCK_INFO_PRIMARY);
  ASSERT_NE(deal.clock.dci.dci_next, nullptr);
  EXPECT_EQ(deal.clock.dci.dci_next->dci_name, "QUARTERLY");
  EXPECT_EQ(deal.clock.dci.dci_next->dci_start_per, 13);
  EXPECT_EQ(deal.clock.dci.dci_next->dci_cdu_deal_offset, 1) << "from the deal's own clock";
  EXPECT_EQ(deal.deal_payday, 25);
  EXPECT_EQ(deal.hdr.cdu.asof_date, 20240325);
  EXPECT_EQ(deal.hdr.cdu.version, 2);
}

TEST(DealDrive, EmptySlotIsNotSupportedError) {
  struct Case {
    bool record; // empty a record slot, else a stage slot
    int32_t slot;
    const char *message;
  };
  const Case cases[] = {
      {true, CMO_RT_GROUP, "Record GROUP is not supported yet"},
      {false, CM_STAGE_PROCESS_CDI_INFO, "Stage PROCESS_CDI_INFO is not supported yet"},
      {false, CM_STAGE_IMALLOC_VECTS, "Stage IMALLOC_VECTS is not supported yet"},
  };
  for (const Case &c : cases) {
    TestSlots slots;
    if (c.record) slots.table.record[c.slot] = nullptr;
    else slots.table.stage[c.slot] = nullptr;
    Driven d;
    slots.attach(d.deal);
    EXPECT_NE(d.drive(), 0) << c.message;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
}

// With the parse report shown, an error in the deal file closes the file before the wait for
// Return; the driver's own close afterwards must not close it a second time.
TEST(DealDrive, ReportedErrorClosesTheDealFileOnce) {
  TestSlots slots;
  slots.table.record[CMO_RT_GROUP] = nullptr;
  Driven d;
  slots.attach(d.deal);
  d.err()->hide_errmsgs = 0;
  std::FILE *in = std::freopen("/dev/null", "r", stdin); // the wait for Return ends at once
  ASSERT_NE(in, nullptr);
  EXPECT_NE(d.drive(), 0);
  EXPECT_NE(d.msg().find("Record GROUP is not supported yet"), std::string::npos) << d.msg();
  EXPECT_EQ(d.deal.hdr.cdi_file, nullptr) << "closed, and not left to be closed again";
  EXPECT_EQ(d.deal.rec_file, nullptr);
  EXPECT_EQ(d.deal.rec_buf, nullptr) << "the driver's close freed the parse buffers";
  EXPECT_NE(d.deal.rec_file_kind, CMO_PARSED) << "the deal is not parsed";
}

// An error reported inside an include file closes only that file's input: the deal file, parked
// in a parser slot meanwhile, is left to its slot and the driver's own clean-up.
TEST(DealDrive, ReportedErrorInAnIncludeFile) {
  TestSlots slots;
  slots.table.record[CMO_RT_BLOCK] = nullptr; // drive_tranches.inc has a BLOCK record
  Driven d;
  slots.attach(d.deal);
  d.err()->hide_errmsgs = 0;
  std::FILE *in = std::freopen("/dev/null", "r", stdin);
  ASSERT_NE(in, nullptr);
  EXPECT_NE(d.drive(), 0);
  EXPECT_NE(d.msg().find("Record BLOCK is not supported yet"), std::string::npos) << d.msg();
  EXPECT_EQ(d.deal.hdr.cdi_file, nullptr) << "closed once, by the driver's clean-up";
}

TEST(DealDrive, MissingDealFileFails) {
  TestSlots slots;
  Driven d;
  slots.attach(d.deal);
  d.deal.deal_name = "NOSUCHDEAL";
  EXPECT_NE(d.drive(), 0);
  EXPECT_NE(d.msg().find("For deal NOSUCHDEAL CDI file"), std::string::npos) << d.msg();
}

namespace {

// The deal body an INSTRUCT body writer would make from the caller's record.
const char kInstructBody[] =
    "! DRIVEDEAL.CDI\n"
    "! CDI body created by INSTRUCT feature.\n"
    "TRANCHE INSTRUCT\n"
    "COLLATERAL\n"
    "PAYMENT_RULES\n";

int body_writer(cmop deal) {
  qbuff *q = cm_alloc_body_qbuff(deal);
  std::strcpy(q->data, kInstructBody);
  return 1;
}

// The update file an INSTRUCT update writer would make for the month being parsed.
void cdu_writer(cmop deal) {
  qbuff *q = cm_alloc_body_qbuff(deal);
  std::snprintf(q->data, CMO_BODY_CHARS, "! DRIVEDEAL.CDU\n! AS OF %d\nTRANCHE FACTOR A 0.5\n"
                "CDU VARIANCE 0.0 OK\n", deal->clock.cdu_date + 24);
}

void a_callback() {}

// The caller's INSTRUCT callbacks by the letters of `which`: B body, T tranches, U tranche
// updates, S schedules, C pools.
void set_instruct(cmo &deal, const std::string &which) {
  const char letters[] = "BTUSC";
  for (int i = 0; letters[i]; ++i)
    deal.instruct_fcns[i] = which.find(letters[i]) != std::string::npos ? &a_callback : nullptr;
}

// The whole text of a temporary file.
std::string contents(FILE *fp) {
  std::rewind(fp);
  std::string text;
  for (int c; (c = std::fgetc(fp)) != EOF;) text += static_cast<char>(c);
  return text;
}

} // namespace

// With the caller's INSTRUCT callbacks the deal file and the update file are the writers' memory
// bodies, read through the same dispatcher; missing callbacks and writers are refused by name.
TEST(DealDrive, InstructBodies) {
  struct Case {
    const char *callbacks;
    bool writers;
    uint8_t open_mode;
    std::vector<std::string> records; // when it parses
    const char *message;              // when it fails
  };
  const Case cases[] = {
      {"BTSC", true, 1, {"TRANCHE INSTRUCT", "COLLATERAL", "PAYMENT_RULES", "TRANCHE FACTOR A 0.9",
                         "TRANCHE FACTOR B 0.8"}, nullptr},
      {"BTS", true, 1, {"TRANCHE INSTRUCT", "COLLATERAL", "PAYMENT_RULES", "TRANCHE FACTOR A 0.9",
                        "TRANCHE FACTOR B 0.8"}, nullptr},
      {"BTSUC", true, 1, {"TRANCHE INSTRUCT", "COLLATERAL", "PAYMENT_RULES",
                          "TRANCHE FACTOR A 0.5"}, nullptr},
      {"BTSC", true, 0, {"TRANCHE INSTRUCT", "COLLATERAL", "PAYMENT_RULES", "TRANCHE FACTOR A 0.9",
                         "TRANCHE FACTOR B 0.8"}, nullptr},
      {"B", true, 1, {},
       "If using INSTRUCT_BODY_FCN you are required to provide INSTRUCT_TRBLK_FCN "},
      {"BT", true, 1, {},
       "If using INSTRUCT_BODY_FCN you are required to provide INSTRUCT_SCHED_FCN "},
      {"BTS", true, 0, {},
       "If using INSTRUCT_BODY_FCN you are required to provide INSTRUCT_COLLAT_FCN in DEAL_NEW "
       "mode"},
      {"U", true, 1, {},
       "If using INSTRUCT_TRBLKU_FCN  you are required to provide INSTRUCT_COLLAT_FCN "},
      {"BTSC", false, 1, {}, "Writer cm_wrmem_cdi_body is not supported yet"},
      {"UC", false, 1, {}, "Writer cm_wrmem_cdu_body is not supported yet"},
  };
  for (const Case &c : cases) {
    TestSlots slots;
    if (c.writers) {
      slots.table.wrmem_cdi_body = &body_writer;
      slots.table.wrmem_cdu_body = &cdu_writer;
    }
    Driven d;
    slots.attach(d.deal);
    d.deal.open_mode = c.open_mode;
    set_instruct(d.deal, c.callbacks);
    const int jumped = d.drive();
    set_instruct(d.deal, "");
    if (c.message) {
      EXPECT_NE(jumped, 0) << c.callbacks;
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.callbacks << ": " << d.msg();
      continue;
    }
    ASSERT_EQ(jumped, 0) << c.callbacks << ": " << d.msg();
    EXPECT_EQ(records_only(), c.records) << c.callbacks;
    EXPECT_EQ(d.deal.hdr.instruct_body, c.callbacks[0] == 'B' ? 1 : 0) << c.callbacks;
    EXPECT_EQ(d.deal.rec_qbuff, nullptr) << c.callbacks << ": the memory body is released";
  }
}

// Records read from a memory body are echoed into the INSTRUCT debug file.
TEST(DealDrive, InstructBodyIsEchoed) {
  TestSlots slots;
  slots.table.wrmem_cdi_body = &body_writer;
  Driven d;
  slots.attach(d.deal);
  set_instruct(d.deal, "BTSC");
  FILE *echo = std::tmpfile();
  ASSERT_NE(echo, nullptr);
  d.deal.instruct_out_fp = echo;
  const int jumped = d.drive();
  d.deal.instruct_out_fp = nullptr;
  set_instruct(d.deal, "");
  const std::string text = contents(echo);
  std::fclose(echo);
  ASSERT_EQ(jumped, 0) << d.msg();
  EXPECT_NE(text.find("#   3: TRANCHE INSTRUCT\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("TRANCHE FACTOR"), std::string::npos) << "the update file came from disk";
}

namespace {

// A collateral section handler as the collateral reader works: it reads the section's records
// (pool lines, CPR, comments) and hands the record that ends it, and the rest of the input, to
// the dispatcher in its collateral-end mode.
int collat_section(cmop deal, int32_t rectype) {
  record_logger(deal, rectype);
  while (cm_drive_next_record(deal) == 0) {
    if (cmo_test_end_of_collat(deal, cm_test_rectype(deal))) {
      cm_pars_cdiu_events(deal, CMO_CDIU_COLLAT_END, 0);
      return 1;
    }
    drive_log().push_back(std::string("in section: ") + deal->rec_cursor);
  }
  return 1;
}

} // namespace

TEST(DealDrive, CollateralEndMode) {
  struct Case {
    const char *text;
    std::vector<std::string> log;
    const char *reason;
  };
  const Case cases[] = {
      {"TRANCHE A 1\nCOLLATERAL\n  GNMA 20240101 24 23 TRUE\nCPR 6 6 6 6 6 6\n! note\n"
       "PAYMENT_RULES\nGROUP 1\n",
       {"@IMALLOC_VECTS", "TRANCHE A 1", "COLLATERAL", "in section: GNMA 20240101 24 23 TRUE",
        "in section: CPR 6 6 6 6 6 6", "in section: ! NOTE", "PAYMENT_RULES", "GROUP 1",
        "@END_OF_CDI_RECORDS", "@AFTER_LAST_RECORD"},
       "the ending record and the rest are dispatched once, the end stages run once"},
      {"COLLATERAL\n  GNMA 20240101 24 23 TRUE\n",
       {"@IMALLOC_VECTS", "COLLATERAL", "in section: GNMA 20240101 24 23 TRUE",
        "@END_OF_CDI_RECORDS", "@AFTER_LAST_RECORD"},
       "a section that runs to the end of the file"},
      {"COLLATERAL\n1 A\nCOLLATERAL\n2 B\nTRANCHE Z 1\n",
       {"@IMALLOC_VECTS", "COLLATERAL", "in section: 1 A", "COLLATERAL", "in section: 2 B",
        "TRANCHE Z 1", "@END_OF_CDI_RECORDS", "@AFTER_LAST_RECORD"},
       "a section ended by the next section"},
  };
  for (const Case &c : cases) {
    TestSlots slots;
    slots.table.record[CMO_RT_COLLATERAL] = &collat_section;
    ReaderDeal r;
    slots.attach(r.deal);
    r.load(c.text);
    ASSERT_EQ(r.land([&] {
      if (!cm_drive_next_record(&r.deal)) cm_pars_cdiu_events(&r.deal);
    }), 0) << c.reason << ": " << r.msg();
    EXPECT_EQ(drive_log(), c.log) << c.reason;
  }
}

namespace {

// What the parse-control callback saw, and what it answers.
struct ControlScript {
  std::vector<std::vector<int32_t>> calls; // stage, then the three record words
  int32_t answer = 1;
  int32_t set_mode = -1;        // -1 leaves the mode word alone
  int32_t set_descriptive = -1; // -1 leaves it alone
  bool raise = false;           // raises the caller's own error
  void *userp_seen = nullptr;
};
ControlScript *script = nullptr;

int32_t parse_control(OCMO *handle, int32_t stage, int32_t *record, void *userp, int32_t,
                      int32_t) {
  script->calls.push_back({stage, record[0], record[1], record[2]});
  script->userp_seen = userp;
  if (script->set_mode >= 0) record[CMO_PCR_MODE] = script->set_mode;
  if (script->set_descriptive >= 0) record[CMO_PCR_DESCRIPTIVE] = script->set_descriptive;
  if (script->raise) {
    char text[] = "caller refuses the deal";
    ERRINFO info{text, 0, 0, 0, nullptr};
    ocmo_raise_errdie(handle, &info);
  }
  return script->answer;
}

} // namespace

// The caller's parse-control function, called once at stage 1 of the latest update file: at its
// START_COLLAT record, else after its records; the answer changes the deal mode and the
// descriptive-info setting.
TEST(DealDrive, ParseControlAtLatestUpdate) {
  struct Case {
    const char *cdu_dir;
    ControlScript script;
    uint8_t pass_thru;
    uint8_t mode_after;
    int32_t descriptive_after;
    int8_t collat_kind;
    const char *message; // when it fails
    const char *reason;
  };
  const Case cases[] = {
      {"startcollat", {{}, 1, 7, -1}, 0, 7, 4, 7, nullptr,
       "mode 7 with WAVG 2: weighted-average collateral of the update file"},
      {"startcollat", {{}, 1, 3, -1}, 0, 3, 4, 0, nullptr, "another mode: no WAVG collateral"},
      {"startcollat", {{}, 0, 7, 9}, 0, 1, 4, 0, nullptr, "answer 0: the record is not applied"},
      {"cdu", {{}, 1, -1, 9}, 0, 1, 9, 0, nullptr, "called after the records: descriptive info"},
      {"cdu", {{}, 1, -1, 9}, 1, 1, 4, 0, nullptr, "a PASS_THRU tranche keeps descriptive info"},
      {"cdu", {{}, 1, 0, -1}, 0, 1, 4, 0,
       "altu_parse_control_fcn cannot set deal mode to OCMODEAL_NEW or OCMODEAL_SEASONED_SCHED",
       "OCMODEAL_NEW refused"},
      {"cdu", {{}, 1, 5, -1}, 0, 1, 4, 0,
       "altu_parse_control_fcn cannot set deal mode to OCMODEAL_NEW or OCMODEAL_SEASONED_SCHED",
       "OCMODEAL_SEASONED_SCHED refused"},
      {"cdu", {{}, 1, -1, -1, true}, 0, 1, 4, 0, "caller refuses the deal",
       "the caller's own error is raised in the deal"},
  };
  for (const Case &c : cases) {
    TestSlots slots;
    ControlScript run = c.script;
    script = &run;
    cmo_altu_settings settings;
    settings.altu_parse_control_fcn = reinterpret_cast<ocmo_callback_fcn>(&parse_control);
    int userp = 0;
    settings.altu_parse_control_userp = &userp;
    OCMOMISC_ALTEROPT opt{};
    opt.alto_ignore_descriptive_info = 4;
    Driven d(c.cdu_dir);
    slots.attach(d.deal);
    d.deal.cmo_lasting::altu = &settings;
    d.deal.alteropt = &opt;
    d.deal.open_mode = 1;
    d.deal.hdr.pass_thru_tranche = c.pass_thru;
    const int jumped = d.drive();
    d.deal.cmo_lasting::altu = nullptr;
    d.deal.alteropt = nullptr;
    script = nullptr;
    if (c.message) {
      EXPECT_NE(jumped, 0) << c.reason;
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.reason << ": " << d.msg();
      continue;
    }
    ASSERT_EQ(jumped, 0) << c.reason << ": " << d.msg();
    ASSERT_EQ(run.calls.size(), 1u) << c.reason << ": once, at stage 1";
    EXPECT_EQ(run.calls[0], (std::vector<int32_t>{1, 1, 4, 0})) << c.reason;
    EXPECT_EQ(run.userp_seen, &userp) << c.reason;
    EXPECT_EQ(d.deal.open_mode, c.mode_after) << c.reason;
    EXPECT_EQ(opt.alto_ignore_descriptive_info, c.descriptive_after) << c.reason;
    EXPECT_EQ(d.deal.hdr.collat_kind, c.collat_kind) << c.reason;
    EXPECT_EQ(d.deal.hdr.not_at_trading_accuracy,
              c.collat_kind == 7 ? "WAVG_PRECALC collateral read from CDU." : "")
        << c.reason;
  }
}

// The function called is the top deal's; the user pointer is the deal's own. Without a function
// in the deal's own settings the START_COLLAT record asks nothing, and the call comes after the
// update file's records: too late for the file's weighted-average collateral.
TEST(DealDrive, ParseControlOfTheTopDeal) {
  TestSlots slots;
  ControlScript run;
  run.set_mode = 7;
  script = &run;
  cmo_altu_settings top_settings, own_settings;
  top_settings.altu_parse_control_fcn = reinterpret_cast<ocmo_callback_fcn>(&parse_control);
  int userp = 0;
  own_settings.altu_parse_control_userp = &userp;
  TestDeal top("TOPDEAL");
  top.deal.cmo_lasting::altu = &top_settings;
  Driven d("startcollat");
  slots.attach(d.deal);
  d.deal.matriarch = &top.deal;
  d.deal.cmo_lasting::altu = &own_settings;
  d.deal.open_mode = 1;
  const int jumped = d.drive();
  d.deal.cmo_lasting::altu = nullptr;
  d.deal.matriarch = &d.deal;
  top.deal.cmo_lasting::altu = nullptr;
  script = nullptr;
  ASSERT_EQ(jumped, 0) << d.msg();
  ASSERT_EQ(run.calls.size(), 1u);
  EXPECT_EQ(run.userp_seen, &userp);
  EXPECT_EQ(d.deal.open_mode, 7);
  EXPECT_EQ(d.deal.hdr.collat_kind, 0) << "START_COLLAT came before the call";
  EXPECT_EQ(d.deal.hdr.start_collat_pools, 3);
  EXPECT_EQ(d.deal.hdr.start_collat_wavg, 2);
}
