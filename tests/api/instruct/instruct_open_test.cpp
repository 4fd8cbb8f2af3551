// A deal opened through the public interface with the INSTRUCT body callback: the parse driver
// asks the body writer for the deal text instead of opening the deal file, and the record
// reader reads that text record by record, as the INSTRUCT debug file shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/instruct/body_writer.h"
#include "deal/items/pools.h"
#include "instruct_records.h"

namespace {

int32_t body_fcn(OCMO *, INSTRUCT_BODY_INFO **out) {
  auto *b = instruct_new<INSTRUCT_BODY_INFO>();
  b->ibd_dealer = instruct_text("Acme");
  b->ibd_deal_size = 250000000.0;
  b->ibd_pricing_speed = 165.0;
  b->ibd_pricing_speed_unit = 12;
  b->ibd_issue_date = 20240101;
  b->ibd_settle_date = 20240130;
  b->ibd_optredeem = instruct_text("10% clean-up");
  b->ibd_payrules = instruct_text("PAYMENT_RULES\n---- PRINCIPAL\nPAY: SEQUENTIAL ( \"A\" )");
  b->ibd_factor_date = 20240101;
  b->ibd_delay = 24;
  *out = b;
  return 0;
}

int32_t no_records() { return 0; }

// The records of the INSTRUCT debug file ("#%4d: %s"), without their numbers.
std::vector<std::string> echoed(const std::string &path) {
  std::vector<std::string> records;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (line.size() > 7 && line[0] == '#') records.push_back(line.substr(7));
  return records;
}

} // namespace

TEST(InstructOpen, TheDealFileIsTheBodyWritersText) {
  OpenSlots slots;
  slots.table.wrmem_cdi_body = &cm_wrmem_cdi_body;
  OCMOMISC s = quiet_settings();
  const std::string echo = testing::TempDir() + "instruct_open_echo.txt";
  s.ocmomisc_instruct_out_fn = const_cast<char *>(echo.c_str());
  s.ocmomisc_instruct_body_fcn = reinterpret_cast<ocmo_callback_fcn>(&body_fcn);
  s.ocmomisc_instruct_trblk_fcn = reinterpret_cast<ocmo_callback_fcn>(&no_records);
  s.ocmomisc_instruct_sched_fcn = reinterpret_cast<ocmo_callback_fcn>(&no_records);
  s.ocmomisc_instruct_collat_fcn = reinterpret_cast<ocmo_callback_fcn>(&no_records);
  OCMO *h = ocmo_deal(&s, kOpenDirs.c_str(), "IDEAL", 0, 20240130, 0, 0, nullptr, nullptr);
  if (h) ocmo_free(&h);
  ocmo_settings_clear_error_area(&s); // an open's error report belongs to the caller
  // The reader upper-cases what it reads and passes blank lines over. The table has no tranche
  // writer: the open stops at the placeholder tranche.
  const std::vector<std::string> expected = {
      "! IDEAL.CDI",
      "!",
      "! CDI BODY CREATED BY INSTRUCT FEATURE.",
      "!",
      "! DEALER: ACME",
      "! DEAL SIZE: $250000000.00",
      "! PRICING SPEED:  165 %  CPR",
      "! ISSUE DATE: 20240101",
      "! SETTLEMENT DATE:  20240130",
      "! OPTIONAL REDEMPTION: 10% CLEAN-UP",
      "!",
      "! RECORD DATE DELAY: 0",
      "!",
      "TRANCHE \"INSTRUCT\"",
  };
  std::vector<std::string> records = echoed(echo);
  for (std::string &r : records) r.erase(r.find_last_not_of(' ') + 1);
  EXPECT_EQ(records, expected);
  std::remove(echo.c_str());
}

namespace {

// Stands in for the tranche writer: the callback's two tranches as the parser's records.
void two_tranches(cmop, std::string &merge) {
  merge = "TRANCHE \"A\" SEN_SEQ\nBLOCK 6000000 AT 5 DELAY 24 NEXT 20240225\nTRANCHE \"B\" SEN_SEQ\nBLOCK 4000000 AT 5.5\n";
}

OCMO *open_with_tranche_callback(OCMOMISC &s) {
  s.ocmomisc_instruct_trblk_fcn = reinterpret_cast<ocmo_callback_fcn>(&no_records);
  const std::string dir = std::string(OCMO_TEST_DATA) + "/api/instruct";
  const std::string dirs = dir + " " + dir;
  return ocmo_deal(&s, dirs.c_str(), "INSTRTRN", 0, 20240130, 0, 0, nullptr, nullptr);
}

} // namespace

// The reader reports the end once where the writer's text is used up; the tranche section reads
// on past it, so the deal file's records after the placeholder (its collateral) are not lost.
TEST(InstructOpen, TheTrancheWritersRecordsReplaceThePlaceholderTranche) {
  OpenSlots slots;
  slots.table.wrmem_tranches = &two_tranches;
  OCMOMISC s = quiet_settings();
  OCMO *h = open_with_tranche_callback(s);
  EXPECT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "");
  ocmo_settings_clear_error_area(&s);
  if (!h) return;
  std::vector<std::string> names;
  for (int32_t i = 1; i <= h->ocmo_ntranches; ++i) names.push_back(h->ocmo_tranche_names[i]);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  std::vector<std::string> pools;
  for (const pool *p = h->ocmo_cmop->run.pools; p; p = p->pi_next) pools.push_back(p->pi_pnum);
  EXPECT_EQ(pools, (std::vector<std::string>{"L1"}));
  ocmo_free(&h);
}

TEST(InstructOpen, WithoutATrancheWriterTheOpenSaysWhatIsMissing) {
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  OCMO *h = open_with_tranche_callback(s);
  EXPECT_EQ(h, nullptr);
  const std::string msg = s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "";
  EXPECT_NE(msg.find("cm_wrmem_tranches"), std::string::npos) << msg;
  EXPECT_NE(msg.find("not supported yet"), std::string::npos) << msg;
  if (h) ocmo_free(&h);
  ocmo_settings_clear_error_area(&s);
}
