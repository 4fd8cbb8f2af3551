// The debt-service report on the opened fixture deal, written into a scratch directory: the
// assumption header from the pool memory block, the writedown lines with their column headers
// in the run's first period, the deal name cut or padded to 8 characters, and the refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "deal/items/classes.h"
#include "deal/runstate/memory_blocks.h"
#include "util/case_files.h"
#include "payment/period/debt_service_report.h"
#include "payment/period/period_fixture.h"
#include "support/taking_trap.h"

namespace {

// Runs the test body in a fresh scratch directory, put back afterwards.
struct ScratchDir {
  // Member initializers run before the constructor body, so this holds the starting directory
  // before the change below.
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::path dir;
  ScratchDir() {
    // mkdtemp overwrites the X's in place, so the template has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/dsr_test_XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::current_path(dir);
  }
  // Runs on an early ASSERT return too. The process steps out of the scratch directory before it
  // is deleted, so later tests do not start in a directory that is gone.
  ~ScratchDir() {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string slurp(const std::string &file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Closes the report before reading it back, so that buffered text is in the file. The file carries
// the lower-cased full deal name; only the name printed inside it is cut to 8 characters.
std::string header_of(cmop deal) {
  FILE *fp = cm_create_report_file(deal, "dsr");
  if (!fp) return "(not opened)";
  std::fclose(fp);
  return slurp(locase_file_name((deal->deal_name + ".dsr").c_str()));
}

} // namespace

TEST(DebtServiceReport, TheHeaderShowsTheBlocksAssumptions) {
  struct Case {
    const char *name;
    bool prepay;
    int32_t ndefault;
    uint8_t def_type;
    bool severity;
    const char *want;
  };
  // The second row has a severity but a default count of 0, and neither part is printed: severity
  // appears only beside a default. Type 'Z' adds elements 2 and 3 of the default vector as start
  // and end, 12 and 48. Without a prepayment vector the header is a bare newline.
  const Case cases[] = {
      {"DEAL1", true, 1, 0, true, "DEAL1    --- PSA = 150 % ;   Default= 2.5 % ;   Severity= 40 %\n"},
      {"LONGDEALNAME", true, 0, 0, true, "LONGDEAL --- PSA = 150 %\n"},
      {"DEAL1", true, 1, 'Z', true,
       "DEAL1    --- PSA = 150 % ;   Default= 2.5 %  Start=12  End=48 ;   Severity= 40 %\n"},
      {"DEAL1", false, 0, 0, false, "\n"},
      {"DEAL1", true, 1, 0, false, "DEAL1    --- PSA = 150 % ;   Default= 2.5 %\n"},
  };
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  ScratchDir scratch;
  // The expected texts show element 1 of each vector (150, 2.5, 40); the 0 in front is never
  // printed.
  double prepay[2] = {0, 150}, defaults[4] = {0, 2.5, 12, 48}, severity[2] = {0, 40};
  mb block{};
  mb *saved = deal->pool_mbp;
  const std::string saved_name = deal->deal_name;
  deal->pool_mbp = &block;
  for (const Case &c : cases) {
    deal->deal_name = c.name;
    block.mb_vprepay = c.prepay ? prepay : nullptr;
    // Set in every case, so that the count on the next line alone decides whether a default is
    // shown.
    block.mb_vdefault = defaults;
    block.hd.mb_n_vdefault = c.ndefault;
    block.hd.mb_def_type = c.def_type;
    block.mb_vseverity = c.severity ? severity : nullptr;
    EXPECT_EQ(header_of(deal), c.want) << c.name << " " << int(c.def_type);
  }
  // The block lives on this stack frame, so the deal must stop pointing to it before the test
  // returns.
  deal->pool_mbp = saved;
  deal->deal_name = saved_name;
}

TEST(DebtServiceReport, AnUnwritableFileIsRefused) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  const std::string saved_name = deal->deal_name;
  // The directory does not exist, so creating the file in it fails.
  deal->deal_name = "/nonexistent-dir/deal";
  TakingTrap trap(deal);
  EXPECT_EQ(cm_create_report_file(deal, "dsr"), nullptr);
  EXPECT_TRUE(trap.took("Unable to open report file"));
  deal->deal_name = saved_name;
}

// Two classes: the column headers come in the run's first period only, even when the run
// starts later than period 1; every line's columns line up; a PV sub-run writes nothing.
TEST(DebtServiceReport, WritedownLinesFollowTheClassList) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  ScratchDir scratch;
  cmo_class senior, junior;
  // Longer than its column heading allows: the expected text shows it as SENIOR.
  std::strcpy(senior.class_name.text, "SENIORCLASS");
  std::strcpy(junior.class_name.text, "JUN");
  senior.class_next = &junior;
  senior.class_writedown = 0.0;
  junior.class_writedown = 1234.5;
  classp saved_list = deal->items.cmo_classp_list;
  const std::string saved_name = deal->deal_name;
  deal->items.cmo_classp_list = &senior;
  deal->deal_name = "WDNDEAL";
  mb *saved_mb = deal->pool_mbp;
  // With no memory block the assumption header is just the blank line that opens the expected
  // text.
  deal->pool_mbp = nullptr;
  cm_open_debt_service_report(deal);
  // The run starts at period 3, so the call with curper 3 writes the headings and the one with
  // curper 4 does not.
  deal->clock.startper = 3;
  deal->curper = 3;
  deal->curdate = 20240325;
  write_debt_service_wrec(deal);
  deal->curper = 4;
  // A 1999 date prints a two-digit year, 25-Apr-99, padded on the left to the 11 characters of
  // 25-Mar-2024 so the amounts stay aligned.
  deal->curdate = 19990425;
  junior.class_writedown = 2000.0;
  write_debt_service_wrec(deal);
  // Without this mode the next call would repeat the period 4 line, which the exact comparison at
  // the end would catch.
  deal->run.class_pv_mode = 2;
  write_debt_service_wrec(deal);
  deal->run.class_pv_mode = 0;
  cm_close_all_debug_files(deal);
  EXPECT_EQ(cm_period_run(deal).dsr.fp, nullptr);
  write_debt_service_wrec(deal); // closed: nothing
  // The two classes are locals, so the deal's own list goes back before they are destroyed.
  deal->items.cmo_classp_list = saved_list;
  deal->pool_mbp = saved_mb;
  deal->deal_name = saved_name;
  const std::string want =
      "\n"
      "WDNDEAL  Wdn :::\n"
      "WDNDEAL  Wdn Per       Pay       Writedown     Writedown\n"
      "WDNDEAL  Wdn  #       Date          SENIOR           JUN\n"
      "WDNDEAL  Wdn ---     -----       ---------     ---------\n"
      "WDNDEAL  Wdn   3 25-Mar-2024          0.00       1234.50\n"
      "WDNDEAL  Wdn   4   25-Apr-99          0.00       2000.00\n";
  EXPECT_EQ(slurp("wdndeal.dsr"), want);
}

// The collateral lines: the column headers in the run's first period, then group 0's figures of
// each period in the order of the headers, the deal name padded to 8 characters.
TEST(DebtServiceReport, CollateralLinesShowGroupZerosPeriod) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  ScratchDir scratch;
  const std::string saved_name = deal->deal_name;
  deal->deal_name = "COLDEAL";
  mb *saved_mb = deal->pool_mbp;
  deal->pool_mbp = nullptr;
  cm_open_debt_service_report(deal);
  deal->clock.startper = 1;
  deal->curper = 1;
  deal->curdate = 20240225;
  deal->clock.collatper = 1;
  write_debt_service_crec(deal);
  deal->run.class_pv_mode = 2;
  write_debt_service_crec(deal);
  deal->run.class_pv_mode = 0;
  cm_close_all_debug_files(deal);
  deal->pool_mbp = saved_mb;
  deal->deal_name = saved_name;
  // From here on this string hides the text() helper used at the top of the test.
  const std::string text = slurp("coldeal.dsr");
  const std::string heads =
      "COLDEAL  ... :::\n"
      "COLDEAL  ... Per       Pay       Beginning      Interest     Principal     Principal     "
      "Principal     Principal     Principal     Principal      Cashflow\n"
      "COLDEAL  ...  #       Date         Balance           Net           Net     Scheduled       "
      "Prepaid    Liquidated     Recovered     Writedown           Net\n"
      "COLDEAL  ... ---     -----       ---------     ---------      --------      --------     "
      "---------       -------     ---------     ---------     ---------\n";
  // The headings are searched for instead of comparing the whole file, because the amounts come
  // from the fixture deal's collateral.
  EXPECT_NE(text.find(heads), std::string::npos) << text;
  const size_t line = text.find("COLDEAL  ...   1 25-Feb-2024 ");
  ASSERT_NE(line, std::string::npos) << text;
  // The PV sub-run call was made for the same period, so a line from it would turn up here as a
  // second match.
  EXPECT_EQ(text.find("COLDEAL  ...   1", line + 1), std::string::npos) << "one line a period";
  // Parsing starts right after the date. A failed read leaves the stream failed, so one check
  // after the loop covers all nine amounts.
  std::istringstream fields(text.substr(line + std::strlen("COLDEAL  ...   1 25-Feb-2024 ")));
  double v[9];
  for (double &x : v) fields >> x;
  EXPECT_FALSE(fields.fail()) << "nine amounts";
  // Indexes follow the headings: 2 is net principal, 3 scheduled, 4 prepaid. The tolerance admits
  // a one-cent gap, such as separate rounding to cents can leave: 0.004 + 0.004 = 0.008 gives 0.01
  // against 0.00 + 0.00.
  EXPECT_NEAR(v[2], v[3] + v[4], 0.011) << "principal = scheduled + prepaid (no losses)";
}
