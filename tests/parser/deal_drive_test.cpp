// The parse driver end to end on the fixture deal: the stage order, the dispatch of every record
// of the deal file, its include file and its latest update file, the context-sensitive sections,
// the header fields, and the "not supported yet" errors of empty slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "parser/deal_drive.h"
#include "parser/drive_fixture.h"

namespace {

struct Driven : DriveDeal {
  Driven() {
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
  SlotGuard slots;
  Driven d;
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
  SlotGuard slots;
  Driven d;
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
  SlotGuard slots;
  Driven d;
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
    SlotGuard slots;
    if (c.record) cm_drive_handlers().record[c.slot] = nullptr;
    else cm_drive_handlers().stage[c.slot] = nullptr;
    Driven d;
    EXPECT_NE(d.drive(), 0) << c.message;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
}

TEST(DealDrive, MissingDealFileFails) {
  SlotGuard slots;
  Driven d;
  d.deal.deal_name = "NOSUCHDEAL";
  EXPECT_NE(d.drive(), 0);
  EXPECT_NE(d.msg().find("For deal NOSUCHDEAL CDI file"), std::string::npos) << d.msg();
}
