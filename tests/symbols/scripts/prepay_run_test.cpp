// Runs of PREPAY scripts for one loan and period: a deal whose DEFINE PREPAY SCRIPT sets the
// period's SMM, CDR and severity, the period's fresh start, the prepayment-unit conversions, the
// recovery lag, servicer advances, delinquency, the user-activated stop, SERIES positions and the
// debug file.
// Expected SMMs follow SMM = 1 - (1 - CPR)^(1/12).
#include "symbols/scripts/script_prepay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "deal/items/pools.h"
#include "deal/items/symvar_table.h"
#include "api/ocmo_cfassum.h"
#include "collateral/calculator/conversions.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/items/group_record.h"
#include "deal/runstate/prepay_curves.h"
#include "parser/define/define_fixture.h"
#include "parser/define/define_kinds.h"
#include "symbols/scripts/prepay_deal_scripts.h"
#include "symbols/scripts/script_fixture.h"
#include "symbols/scripts/script_loan.h"

namespace {

using ::testing::HasSubstr;

double smm_of_cpr(double cpr_pct) { return 1.0 - std::pow(1.0 - cpr_pct / 100.0, 1.0 / 12.0); }

// One loan of six periods.
struct Loan : ScriptLoan {
  static constexpr int32_t n = 6;
  Loan() : ScriptLoan(n) {}
};

// A script deal whose runs go to one loan; the deal's vectors are long enough for any lag below
// 60 months on a loan of 100 months.
struct PrepayDeal : ScriptDeal {
  Loan loan;
  PrepayDeal() {
    deal.deal_name = "PPDEAL";
    deal.vect_len = 160;
    deal.coll.max_remterm = 100;
  }
  ~PrepayDeal() { cm_free_prepay_scripts(&deal); }
  // Parses the body as a PREPAY script; false with the messages reported when it has errors.
  bool script(const std::string &body) {
    const bool ok = parse("SCRIPT_NAME = \"PP\"\nSCRIPT_TYPE = PREPAYMENT\n{\n" + body + "}\n");
    EXPECT_TRUE(ok) << ::testing::PrintToString(messages());
    return ok;
  }
  // Runs the parsed script for the loan in period p; the jump value of an error, else 0.
  int run_at(int32_t p) {
    loan.w.fx.w_per = static_cast<int16_t>(p);
    return land([&] { cm_eval_prepayscript(&deal, h, &loan.pl, &loan.block); });
  }
};

// The deal's own script, from its DEFINE PREPAY SCRIPT definition, is the default of a run.
TEST(PrepayRun, TheDealsScriptSetsSmmCdrAndSeverity) {
  DefineDeal d(0);
  ASSERT_EQ(d.dispatch("DEFINE PREPAY SCRIPT\n{\n SMM = 50\n CDR = SERIES 2 4 6 XEND\n"
                       " SEVERITY = 35\n}\n"),
            0)
      << d.msg();
  ASSERT_NE(d.deal.pps.primary_prepay_script, nullptr);
  Loan loan;
  struct Step {
    int32_t p;
    double cdr; // the SERIES value of the period (the last one repeats)
  } steps[] = {{1, 2}, {2, 4}, {3, 6}, {4, 6}};
  for (const Step &s : steps) {
    loan.w.fx.w_per = static_cast<int16_t>(s.p);
    ASSERT_EQ(d.land([&] { cm_eval_prepayscript(&d.deal, nullptr, &loan.pl, &loan.block); }), 0)
        << d.msg();
    // SMM 50 scales the base rate of 10: 50 x 10 x 0.0001.
    EXPECT_DOUBLE_EQ(loan.w.fx.w_smm, 0.05) << "period " << s.p;
    EXPECT_EQ(loan.w.fx.w_def_type, 12) << "CDR";
    EXPECT_DOUBLE_EQ(loan.w.fx.w_def_rate, s.cdr);
    EXPECT_DOUBLE_EQ(loan.defaults[static_cast<size_t>(s.p)], s.cdr);
    EXPECT_DOUBLE_EQ(loan.w.fx.w_severity, 35.0);
    EXPECT_DOUBLE_EQ(loan.severity[static_cast<size_t>(s.p)], 35.0);
    EXPECT_EQ(loan.w.fx.w_servadv_method, 1) << "a loss rate sets the advancement method";
  }
  EXPECT_EQ(d.deal.run.has_prepay_script, 3) << "the deal's prepayment model is its script";
  cm_free_prepay_scripts(&d.deal);
}

// The period starts from nothing: no SMM; from period 2 on the period's loss entries and rates
// are zeroed while the loss type of period 1 stays; in period 1 the loss type, lag and balloon
// extension are reset.
TEST(PrepayRun, EachPeriodStartsFresh) {
  PrepayDeal d;
  ASSERT_TRUE(d.script(" CDR = 3;\n SEVERITY = 30;\n RECOV_LAG = 2;\n"));
  ASSERT_EQ(d.run_at(1), 0) << d.msg();
  EXPECT_EQ(d.loan.w.fx.w_recov_lag, 2);

  ASSERT_TRUE(d.script(" SEVERITY = 20;\n"));
  d.loan.defaults[2] = 9.0;
  d.loan.w.fx.w_smm = 0.5;
  ASSERT_EQ(d.run_at(2), 0) << d.msg() << ": the loss type of period 1 stays";
  EXPECT_EQ(d.loan.w.fx.w_def_type, 12);
  EXPECT_EQ(d.loan.defaults[2], 0.0);
  EXPECT_EQ(d.loan.w.fx.w_def_rate, 0.0);
  EXPECT_EQ(d.loan.severity[2], 20.0);
  EXPECT_EQ(d.loan.w.fx.w_smm, 0.0);
  EXPECT_EQ(d.loan.w.fx.w_recov_lag, 2) << "the lag stays after period 1";

  d.loan.w.fx.w_balloon_ext = 4;
  EXPECT_NE(d.run_at(1), 0) << "period 1 forgets the loss type";
  EXPECT_THAT(d.msg(), HasSubstr("PrepayScript attempt to set a SEVERITY rate in period 1, but "
                                 "MDR/CDR/SDA loss rate not set, for deal PPDEAL"));
  EXPECT_EQ(d.loan.w.fx.w_recov_lag, 0);
  EXPECT_EQ(d.loan.w.fx.w_balloon_ext, 0);
}

TEST(PrepayRun, PrepaymentUnitsBecomeThePeriodsSmm) {
  struct Case {
    const char *what;
    const char *body;
    double smm;
  } cases[] = {
      {"CPR 150 scales a base of 10 CPR to 15 CPR", " CPR = 150;\n", smm_of_cpr(15)},
      {"without scaling CPR 150 is 150 CPR, which prepays all", " DO_SCALE = 0;\n CPR = 150;\n",
       1.0},
      {"DO_SCALE affects only the statements after it", " CPR = 150;\n DO_SCALE = 0;\n",
       smm_of_cpr(15)},
      {"CPY as CPR", " CPY = 60;\n", smm_of_cpr(6)},
      {"SMM_FRAC: v x base x 0.01", " SMM_FRAC = 0.5;\n", 0.05},
      {"SMM without scaling is a percentage", " DO_SCALE = 0;\n SMM = 3;\n", 0.03},
      {"a script that sets nothing leaves no prepayment", " VAR DOUBLE X = 1;\n", 0.0},
  };
  for (const Case &c : cases) {
    PrepayDeal d;
    ASSERT_TRUE(d.script(c.body)) << c.what;
    ASSERT_EQ(d.run_at(1), 0) << c.what << ": " << d.msg();
    EXPECT_NEAR(d.loan.w.fx.w_smm, c.smm, 1e-15) << c.what;
    EXPECT_EQ(d.loan.w.fx.w_prp_type, CMBS_PRP_CPR) << c.what << ": the base type is put back";
    EXPECT_EQ(d.loan.w.fx.w_prp_rate, 10.0) << c.what << ": the base rate is put back";
  }
}

TEST(PrepayRun, VectorEntriesOfThePeriod) {
  // The block's period offset moves the entry; the loan's last usable entry caps it.
  PrepayDeal off;
  ASSERT_TRUE(off.script(" MDR = 1.5;\n"));
  off.loan.block.hd.mb_peroffset = 2;
  ASSERT_EQ(off.run_at(1), 0) << off.msg();
  EXPECT_EQ(off.loan.defaults[3], 1.5);
  EXPECT_EQ(off.loan.w.fx.w_def_type, 11) << "MDR";

  PrepayDeal capped;
  ASSERT_TRUE(capped.script(" SDR = 2;\n SEVERITY = 45;\n"));
  capped.loan.w.fx.w_last_default_idx = 2;
  capped.loan.w.fx.w_last_severity_idx = 2;
  capped.loan.w.fx.w_def_type = 12;
  ASSERT_EQ(capped.run_at(4), 0) << capped.msg();
  EXPECT_EQ(capped.loan.defaults[2], 2.0);
  EXPECT_EQ(capped.loan.severity[2], 45.0);
  EXPECT_EQ(capped.loan.defaults[4], 0.0);

  struct Case {
    const char *what;
    const char *body;
    int32_t p;
    bool no_vectors;
    const char *message;
  } errors[] = {
      {"a period past the default vector", " CDR = 1;\n", 7, false,
       "PrepayScript attempt to set a loss rate for period 7, but "
       "ocmo_cfassum.cfa_loss_vdefaults is only 6 long"},
      {"no default vector", " CDR = 1;\n", 1, true,
       "PrepayScript attempt to set a loss rate, but no ocmo_cfassum.cfa_loss_vdefaults vector "
       "is given"},
      {"no delinquency vector", " DELINQ = 1;\n", 1, false,
       "PrepayScript attempt to set a delinquency rate, but no ocmo_cfassum.cfa_vdelinq_rates "
       "vector is given"},
  };
  for (const Case &c : errors) {
    PrepayDeal d;
    ASSERT_TRUE(d.script(c.body)) << c.what;
    if (c.no_vectors) d.loan.block.mb_vdefault = nullptr;
    EXPECT_NE(d.run_at(c.p), 0) << c.what;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.what;
  }
}

TEST(PrepayRun, DelinquencyRatesOfTheDealAndTheTopDeal) {
  PrepayDeal d;
  d.deal.pps.vdelinq_rates.assign(5, 8.0); // 4 periods
  ASSERT_TRUE(d.script(" DELINQ = 7;\n"));
  ASSERT_EQ(d.run_at(2), 0) << d.msg();
  EXPECT_EQ(d.deal.pps.vdelinq_rates, (std::vector<double>{8, 8, 7, 8, 8}));

  ASSERT_TRUE(d.script(" VAR DOUBLE X = 1;\n"));
  ASSERT_EQ(d.run_at(3), 0) << d.msg();
  EXPECT_EQ(d.deal.pps.vdelinq_rates[3], 0.0) << "a run zeroes the period's rate";

  ASSERT_TRUE(d.script(" TOPDEAL_DELINQ = 5;\n"));
  EXPECT_NE(d.run_at(5), 0);
  EXPECT_THAT(d.msg(), HasSubstr("PrepayScript attempt to set a delinquency rate for period 5, "
                                 "but ocmo_cfassum.cmo_vdelinq_rates is only 4 long"));
}

// Draw rates go to the run's assumptions, and the deal notes their unit.
TEST(PrepayRun, DrawRatesIntoTheAssumptions) {
  PrepayDeal d;
  cfassum cfa{};
  std::vector<double> draws(4, 0.0); // 3 periods
  cfa.cfa_draw_vrates = draws.data();
  cfa.cfa_draw_n_rates = 3;
  d.deal.run.ocmo_cfassump = &cfa;
  ASSERT_TRUE(d.script(" DRAW_CPR = 12;\n"));
  ASSERT_EQ(d.run_at(2), 0) << d.msg();
  EXPECT_EQ(draws, (std::vector<double>{0, 0, 12, 0}));
  EXPECT_EQ(d.deal.pps.draw_rate_unit, 12);
  ASSERT_TRUE(d.script(" DRAW_SMM = 1;\n"));
  EXPECT_NE(d.run_at(4), 0);
  EXPECT_THAT(d.msg(), HasSubstr("PrepayScript attempt to set a draw rate for period 4, but "
                                 "ocmo_cfassum.cfa_vdraw_rates is only 3 long"));
  EXPECT_EQ(d.deal.pps.draw_rate_unit, 11);
  d.deal.run.ocmo_cfassump = nullptr;
  EXPECT_NE(d.run_at(1), 0);
  EXPECT_THAT(d.msg(), HasSubstr("PrepayScript attempt to set a draw rate, but no "
                                 "ocmo_cfassum.cfa_vdraw_rates vector is given"));
}

TEST(PrepayRun, RecoveryLag) {
  struct Case {
    const char *what;
    const char *body;
    int32_t p;
    int16_t before;
    int16_t lag;          // expected when the run succeeds
    const char *message;  // NULL: succeeds
  } cases[] = {
      {"2.5 rounds to 3", " CDR = 1;\n RECOV_LAG = 2.5;\n", 1, 0, 3, nullptr},
      {"a negative lag is 0", " CDR = 1;\n RECOV_LAG = -4;\n", 1, 0, 0, nullptr},
      {"the same lag in a later period is no change", " CDR = 1;\n RECOV_LAG = 3;\n", 2, 3, 3,
       nullptr},
      {"a change in a later period", " CDR = 1;\n RECOV_LAG = 4;\n", 2, 3, 0,
       "Error in PrepayScript: can't change RECOV_LAG from period to period for loan/pool L1"},
      {"a lag needs a loss rate", " RECOV_LAG = 4;\n", 1, 0, 0,
       "PrepayScript attempt to set a RECOVERY lag in period 1"},
      {"without a vector ceiling, above 120", " CDR = 1;\n RECOV_LAG = 130;\n", 1, 0, 0,
       "For deal PPDEAL Error in PrepayScript: RECOV_LAG (130) exceeds max anticipated value "
       "(120) "},
      {"a value beyond the integers is held to the largest lag, not wrapped",
       " CDR = 1;\n RECOV_LAG = 1e12;\n", 1, 0, 0,
       "RECOV_LAG (2147483647) exceeds max anticipated value (120) "},
      {"longer than the vectors hold", " CDR = 1;\n RECOV_LAG = 70;\n", 1, 0, 0,
       "Error in PrepayScript: RECOV_LAG (70) + max remaining term (100) = "},
  };
  for (const Case &c : cases) {
    PrepayDeal d;
    ASSERT_TRUE(d.script(c.body)) << c.what;
    if (c.p > 1) d.loan.w.fx.w_def_type = 12;
    d.loan.w.fx.w_recov_lag = c.before;
    const int jumped = d.run_at(c.p);
    if (!c.message) {
      EXPECT_EQ(jumped, 0) << c.what << ": " << d.msg();
      EXPECT_EQ(d.loan.w.fx.w_recov_lag, c.lag) << c.what;
      continue;
    }
    EXPECT_NE(jumped, 0) << c.what;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.what;
  }
}

TEST(PrepayRun, ServicerAdvancesAndFlags) {
  PrepayDeal d;
  ASSERT_TRUE(d.script(" CDR = 1;\n SERV_ADV_PRINC% = 150;\n SERV_ADV_INT% = 40;\n"
                       " ZERO_LOSS_NEAR_BALLOON = 0.6;\n ALLOW_MONTHLY_PREPAY = 2;\n"
                       " ALLOW_MONTHLY_DEFAULT = 0.5;\n"));
  ASSERT_EQ(d.run_at(1), 0) << d.msg();
  const mb_work_fixed &f = d.loan.w.fx;
  EXPECT_EQ(f.w_servadv_p_frac, 1.0) << "clamped to 1";
  EXPECT_DOUBLE_EQ(f.w_servadv_i_frac, 0.4);
  EXPECT_EQ(f.w_zero_loss_near_balloon, 16);
  EXPECT_EQ(f.w_monthly_prepay, 1);
  EXPECT_EQ(f.w_monthly_default, 0) << "0.5 truncates to 0";

  ASSERT_TRUE(d.script(" CDR = 1;\n SERV_ADV = 2.95;\n SERV_ADV_INT% = -5;\n"));
  ASSERT_EQ(d.run_at(1), 0) << d.msg();
  EXPECT_EQ(f.w_servadv_method, 3) << "2.95 + 0.1 truncated";
  EXPECT_EQ(f.w_servadv_p_frac, 1.0);
  EXPECT_EQ(f.w_servadv_i_frac, 0.0);

  ASSERT_TRUE(d.script(" SERV_ADV = 2;\n"));
  EXPECT_NE(d.run_at(1), 0);
  EXPECT_THAT(d.msg(), HasSubstr("set a servicer advancement method in period 1"));

  ASSERT_TRUE(d.script(" CDR = 1;\n ZERO_LOSS_NEAR_BALLOON = 1;\n MDR = 2;\n"));
  ASSERT_EQ(d.run_at(1), 0) << d.msg();
  EXPECT_EQ(f.w_zero_loss_near_balloon, 0) << "a later loss rate resets the flag";
}

// A script of another kind has no slots for the pool and its block: refused, not run.
TEST(PrepayRun, OnlyPrepaymentScriptsRun) {
  PrepayDeal d;
  ASSERT_TRUE(d.parse(query("DOUBLE", "{\n RETURN 1;\n}\n")));
  EXPECT_NE(d.run_at(1), 0);
  EXPECT_THAT(d.msg(), HasSubstr("CM_EVAL_PREPAYSCRIPT: script Q is not a PREPAYMENT script"));
}

TEST(PrepayRun, UserActivatedStop) {
  PrepayDeal d;
  ASSERT_TRUE(d.script(" DEBUG = 999;\n"));
  EXPECT_NE(d.run_at(3), 0);
  EXPECT_THAT(d.msg(), HasSubstr("User-activated error in PrepayScript\nL1 under \nCurmonth=3 "));
}

TEST(PrepayRun, SeriesPositions) {
  struct Case {
    const char *what;
    const char *series;
    int32_t p, age, perdate;
    double value;
  } cases[] = {
      {"the loan period", "SERIES 1 2 3 4 5 6 7 8 9", 3, 5, 0, 3},
      {"past the end the last value repeats", "SERIES 1 2 3", 5, 0, 0, 3},
      {"AGE: period + age, one more before the period's date", "SERIES AGE 1 2 3 4 5 6 7 8 9",
       2, 5, 0, 8},
      {"AGE with the period's date", "SERIES AGE 1 2 3 4 5 6 7 8 9", 2, 5, 20240315, 7},
      {"START: months from the date to the period's pay date",
       "SERIES START 20240101 1 2 3 4 5 6", 3, 0, 0, 3},
  };
  for (const Case &c : cases) {
    PrepayDeal d;
    d.deal.clock.coll_per1_paydate = 20240115;
    ASSERT_TRUE(d.script(std::string(" MDR = ") + c.series + " XEND\n")) << c.what;
    d.loan.w.fx.w_age = static_cast<int16_t>(c.age);
    d.loan.w.fx.w_perdate = c.perdate;
    ASSERT_EQ(d.run_at(c.p), 0) << c.what << ": " << d.msg();
    EXPECT_EQ(d.loan.w.fx.w_def_rate, c.value) << c.what;
  }
  PrepayDeal early;
  early.deal.clock.coll_per1_paydate = 20231115;
  ASSERT_TRUE(early.script(" MDR = SERIES START 20240101 1 2 XEND\n"));
  EXPECT_NE(early.run_at(1), 0);
  EXPECT_THAT(early.msg(), HasSubstr("Script: Attempt to fetch value for 20231115, but "
                                     "timeseries starts in 20240101"));
}

// A temporary working folder holding the debug file's folder "c:/temp"; the old working folder
// comes back at the end.
struct DebugFolder {
  std::string old_cwd = std::filesystem::current_path().string();
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("ppsdbg_" + std::to_string(::getpid()));
  DebugFolder() {
    std::filesystem::create_directories(dir / "c:" / "temp");
    std::filesystem::current_path(dir);
  }
  ~DebugFolder() {
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(dir);
  }
  // The file's text; its name is lower-cased on the way to the system.
  std::string text() const {
    std::ifstream in(dir / "c:" / "temp" / "prepayscriptdbg.txt");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

// DEBUG 5 (stored values and cash-flow lines) opens the file at the next stored value, with the
// header of bits 1 and 4; each period of a loan is one line, and each change of loan a heading.
TEST(PrepayRun, DebugFileOfStoredValues) {
  DebugFolder folder;
  {
    PrepayDeal d;
    Loan other;
    std::strcpy(other.pl.pi_pnum, "L2");
    ASSERT_TRUE(d.script(" DEBUG = 5;\n CDR = 2;\n SEVERITY = 40;\n"));
    ASSERT_EQ(d.run_at(1), 0) << d.msg();
    other.w.fx.w_per = 1;
    ASSERT_EQ(d.land([&] { cm_eval_prepayscript(&d.deal, d.h, &other.pl, &other.block); }), 0)
        << d.msg();
    ASSERT_EQ(d.run_at(2), 0) << d.msg();
    EXPECT_EQ(d.deal.pps.prepayscript_debug_code, 5);
  } // the deal's scripts go, and the file is closed
  const std::string heading = "\n---  ------------------------";
  const std::string items = "  CDR=     2.0000  SEVERITY=    40.0000";
  EXPECT_EQ(folder.text(),
            "PrepayScript Debug Output.  Debug code=5 (Show prepay/loss calc,Show CF$ calc)"
            "\n\n Mo  PPDEAL loan L1" + heading + "\n  1" + items +
            "\n\n Mo  PPDEAL loan L2" + heading + "\n  1" + items +
            "\n\n Mo  PPDEAL loan L1" + heading + "\n  2" + items);
}

// DEBUG 2 files the script's deal-variable assignments, not its stored values.
TEST(PrepayRun, DebugFileOfDealVariables) {
  DebugFolder folder;
  {
    PrepayDeal d;
    cm_addnew_symvar(&d.deal, "#X", 0.0);
    ASSERT_TRUE(d.script(" DEBUG = 2;\n #X = 4.5;\n CDR = 2;\n"));
    ASSERT_EQ(d.run_at(1), 0) << d.msg();
  }
  EXPECT_EQ(folder.text(), "PrepayScript Debug Output.  Debug code=2 (Show #vars calc,)"
                           "\n\n Mo  PPDEAL loan L1\n---  ------------------------"
                           "\n  1  #X=     4.5000");
}

TEST(PrepayRun, DebugFileThatCannotBeOpened) {
  DebugFolder folder;
  std::filesystem::remove_all(folder.dir / "c:");
  PrepayDeal d;
  ASSERT_TRUE(d.script(" DEBUG = 1;\n CDR = 2;\n"));
  EXPECT_NE(d.run_at(1), 0);
  EXPECT_THAT(d.msg(), HasSubstr("CM_DBG_PREPAYSCRIPT_OUT: Unable to open PrepayScript debugging "
                                 "output file c:/temp/PrepayScriptDbg.txt"));
}

// The statement whose target the engine does not keep yet stops with its seam.
TEST(PrepayRun, StatementsNotBuiltYet) {
  const char *const cases[][2] = {
      {" BALLOON_EXTEND = 6;\n", "PREPAY statement BALLOON_EXTEND on the deal's "
                                 "balloon-extension settings balloonext_pct_extend is not "
                                 "supported yet"},
  };
  for (const auto &c : cases) {
    PrepayDeal d;
    ASSERT_TRUE(d.script(c[0])) << c[0];
    EXPECT_NE(d.run_at(1), 0) << c[0];
    EXPECT_THAT(d.msg(), HasSubstr(c[1])) << c[0];
  }
}

// Table files under a temporary folder of lower-case names (the input layer folds names).
struct TableFiles {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("ppstbl_" + std::to_string(::getpid()));
  TableFiles() { std::filesystem::create_directories(dir); }
  ~TableFiles() { std::filesystem::remove_all(dir); }
  std::string write(const std::string &name, const std::string &text) const {
    std::ofstream((dir / name).string()) << text;
    return (dir / name).string();
  }
};

// A loan of net rate gross - servicing and age w_per + w_age.
void set_loan(Loan &loan, double gross, double serv, int32_t age) {
  loan.w.fx.w_gross_rate = gross;
  loan.w.fx.w_serv_rate = serv;
  loan.w.fx.w_age = static_cast<int16_t>(age - 1);
}

// One scenario of 3 x 3 cells: age columns < 12, <= 24, ELSE; net-rate rows < 5, <= 7, ELSE.
// A "<" bound is a hair below the bound and "<=" a hair above it: the hair is relative, so for
// a negative bound "<" widens (a rate incentive, gross rate less 7.99, of -0.999999995 is below
// -1).
TEST(PrepayTables, TheLoansCellAppliedAsTheUnits) {
  TableFiles files;
  const std::string path = files.write(
      "cpr.tbl", "! rates by age and net rate\nPREPAY_UNITS = CPR\nAGE < 12 <= 24 ELSE\n"
                 "NETRATE   ! rows\n< 5    1 2 3\n<= 7   4 5 6\nELSE   7 8 9\n");
  struct Case {
    const char *what;
    double gross;
    int32_t age;
    double cpr;
  } cases[] = {
      {"age 12 is not below 12; net 7.5 is past 7", 8.0, 12, 8},
      {"age 24 is within <= 24; net 4 is below 5", 4.5, 24, 2},
      {"age 25 is past; net 7 is within <= 7", 7.5, 25, 6},
      {"age 11 is below 12; net 5 is not below 5", 5.5, 11, 4},
  };
  PrepayDeal d;
  ASSERT_TRUE(d.script(" DO_SCALE = 0;\n TABLE_FILE = \"" + path + "\";\n"));
  for (const Case &c : cases) {
    set_loan(d.loan, c.gross, 0.5, c.age);
    ASSERT_EQ(d.run_at(1), 0) << c.what << ": " << d.msg();
    EXPECT_NEAR(d.loan.w.fx.w_smm, smm_of_cpr(c.cpr), 1e-15) << c.what;
  }
  std::filesystem::remove(path);
  set_loan(d.loan, 8.0, 0.5, 12);
  ASSERT_EQ(d.run_at(1), 0) << d.msg() << ": the table read at the first run is kept";

  const std::string incentive = files.write(
      "incentive.tbl", "PREPAY_UNITS = CPR\nAGE ELSE\nRATE_INCENTIVE\n< -1 1\nELSE 2\n");
  PrepayDeal n;
  ASSERT_TRUE(n.script(" DO_SCALE = 0;\n TABLE_FILE = \"" + incentive + "\";\n"));
  for (const auto &[gross, cpr] : {std::pair{6.990000005, 1.0}, std::pair{6.99000002, 2.0}}) {
    set_loan(n.loan, gross, 0.0, 1);
    ASSERT_EQ(n.run_at(1), 0) << n.msg();
    EXPECT_NEAR(n.loan.w.fx.w_smm, smm_of_cpr(cpr), 1e-15) << "gross rate " << gross;
  }
}

// PPC refreshes the loan's curve record from its pool's group curve, or the default curve (the
// PSA ramp) when the group has none, and converts by it: CPR = v% of the curve at the loan's
// age, start + step x (age - 1) up to the end rate. A zero step is the even rise
// (end - start) / (rise - 1); a curve capped by MAX_CPR stops there.
TEST(PrepayRun, PpcConvertsByThePoolsCurve) {
  struct Case {
    bool has_curve;
    ppc curve;
    double v;
    int32_t age;
    double cpr;
    double step; // the record's
    const char *why;
  } cases[] = {
      {false, {}, 150, 1, 0.3, 0.2, "default curve, month 1: 0.2 x 1.5"},
      {false, {}, 150, 10, 3.0, 0.2, "default curve, month 10: 2.0 x 1.5"},
      {false, {}, 100, 40, 6.0, 0.2, "default curve past its rise"},
      {true, {11, 1.0, 6.0, 0.0, 0.0, nullptr, nullptr, 12, 0}, 100, 5, 3.0, 0.5,
       "step 0 over 11 months: 0.5 a month, 1 + 4 x 0.5"},
      {true, {11, 1.0, 6.0, 0.0, 0.0, nullptr, nullptr, 12, 0}, 200, 20, 12.0, 0.5,
       "past the rise: the end rate, doubled"},
      {true, {1, 1.0, 6.0, 0.0, 0.0, nullptr, nullptr, 12, 0}, 100, 3, 6.0, 5.0,
       "step 0 and a rise below 2: end - start"},
      {true, {5, 2.0, 10.0, 2.0, 5.0, nullptr, nullptr, 12, 0}, 100, 4, 5.0, 2.0,
       "8 CPR capped by MAX_CPR 5"},
  };
  for (const Case &c : cases) {
    PrepayDeal d;
    group g0{};
    group *table[1] = {&g0};
    cfassum cfa{};
    d.deal.v_groups = table;
    d.deal.top_groupno = d.deal.max_groupno = 0;
    d.deal.run.ocmo_cfassump = &cfa;
    ppc curve = c.curve;
    g0.run.gp_ppcp = c.has_curve ? &curve : nullptr;
    d.loan.w.w_ppcp = &d.loan.w.w_ppc;
    ASSERT_TRUE(d.script(" DO_SCALE = 0;\n PPC = " + std::to_string(c.v) + ";\n"));
    d.loan.w.fx.w_loan_age = static_cast<int16_t>(c.age - 1); // the calculator's age in period 1
    EXPECT_EQ(d.run_at(1), 0) << c.why << ": " << d.msg();
    EXPECT_NEAR(d.loan.w.fx.w_smm, smm_of_cpr(c.cpr), 1e-12) << c.why;
    const mbs_ppc &rec = d.loan.w.w_ppc;
    EXPECT_EQ(rec.ppc_n, c.has_curve ? c.curve.ppc_rise_pers : 30) << c.why;
    EXPECT_EQ(rec.ppc_unit, 12) << c.why;
    EXPECT_DOUBLE_EQ(rec.ppc_step, c.step) << c.why;
    EXPECT_EQ(d.loan.w.fx.w_prp_type, CMBS_PRP_CPR) << c.why << ": the base type is kept";
    d.deal.v_groups = nullptr;
    d.deal.top_groupno = d.deal.max_groupno = -1;
    d.deal.run.ocmo_cfassump = nullptr;
  }
}

// LOAN and USER dimensions measure by an expression, the record from its start up to ";":
// columns by LOANSIZE / 100 (< 1, <= 2, ELSE), rows by a USER expression, which measures 0
// whatever it says (USERVAL is -10, which would be below -5). In scenario 2 the rows are a LOAN
// dimension of their own: LOANSIZE below 120.
TEST(PrepayTables, LoanAndUserDimensionsMeasureByTheirExpressions) {
  TableFiles files;
  const std::string path = files.write(
      "loan.tbl", "PREPAY_UNITS = CPR\nLOANSIZE / 100; < 1 <= 2 ELSE\n"
                  "SCENARIO 1\nUSERVAL;  ! always 0\n< -5 1 2 3\nELSE 4 5 6\n"
                  "SCENARIO 2\nLOANSIZE;\n< 120 7 8 9\nELSE 10 11 12\n");
  struct Case {
    double loansize;
    int32_t scenario;
    double cpr;
    const char *why;
  } cases[] = {
      {50, 0, 4, "0.5 is below 1; USER measures 0, past -5"},
      {100, 0, 5, "1 is not below 1, within <= 2"},
      {200, 0, 5, "2 is within <= 2"},
      {250, 0, 6, "2.5 is past 2"},
      {100, 1, 8, "scenario 2: 100 is below 120"},
      {250, 1, 12, "scenario 2: 250 is past 120 and 2"},
  };
  for (const Case &c : cases) {
    PrepayDeal d;
    d.deal.store.ith_scen = c.scenario;
    ASSERT_TRUE(d.script(" VAR DOUBLE LOANSIZE = " + std::to_string(c.loansize) +
                         ";\n VAR DOUBLE USERVAL = -10;\n DO_SCALE = 0;\n TABLE_FILE = \"" +
                         path + "\";\n"));
    set_loan(d.loan, 6.0, 0.0, 1);
    ASSERT_EQ(d.run_at(1), 0) << c.why << ": " << d.msg();
    EXPECT_NEAR(d.loan.w.fx.w_smm, smm_of_cpr(c.cpr), 1e-15) << c.why;
  }
  const std::string open = files.write("open.tbl", "LOANSIZE / 100 < 1 ELSE\nAGE\nELSE 1 2\n");
  PrepayDeal d;
  ASSERT_TRUE(d.script(" VAR DOUBLE LOANSIZE = 1;\n TABLE_FILE = \"" + open + "\";\n"));
  EXPECT_NE(d.run_at(1), 0) << "the expression must end with ;";
  EXPECT_THAT(d.msg(), HasSubstr("Expecting: \";\"")) << d.msg();
}

TEST(PrepayTables, ScenariosOfTheRun) {
  TableFiles files;
  const std::string path = files.write(
      "cdr.tbl", "TABLE_DATA CDR\nAGE < 12 ELSE\nSCENARIO 1\nGROSSRATE\n< 7 1 2\nELSE 3 4\n"
                 "SCENARIO = 2\nGROSSRATE\n< 7 10 20\nELSE 30 40\n"
                 "SCENARIO 3\nGROSSRATE\n< 7 100 200\nELSE 300 400\n");
  struct Case {
    int32_t scenario; // the run's, from 0
    double cdr;
  } cases[] = {{0, 1}, {1, 10}, {2, 100}, {5, 100}};
  PrepayDeal d;
  ASSERT_TRUE(d.script(" TABLE_FILE = \"" + path + "\";\n"));
  for (const Case &c : cases) {
    d.deal.store.ith_scen = c.scenario;
    set_loan(d.loan, 6.0, 0.0, 1);
    ASSERT_EQ(d.run_at(1), 0) << d.msg();
    EXPECT_EQ(d.loan.w.fx.w_def_rate, c.cdr) << "run scenario " << c.scenario;
    EXPECT_EQ(d.loan.w.fx.w_def_type, 12) << "CDR units";
  }
}

TEST(PrepayTables, BadTablesAndValues) {
  TableFiles files;
  struct Case {
    const char *what;
    const char *text; // NULL: the value is not a file name
    const char *message;
  } cases[] = {
      {"scenario 3 after 1",
       "TABLE_DATA CDR\nAGE ELSE\nSCENARIO 1\nAGE\nELSE 1\nSCENARIO 3\nAGE\nELSE 2\n",
       "PrepayScript TABLE_FILE syntax error: Expected scenario# 2, but you entered scenario # 3."},
      {"rows without ELSE", "AGE ELSE\nNETRATE\n< 5 1\n",
       "PrepayScript TABLE_FILE syntax error: Missing \"ELSE\" to terminate RATE rows."},
      {"columns without ELSE", "AGE < 12\n",
       "PrepayScript TABLE_FILE syntax error: AGE cases must end terminate with an ELSE keyword "
       "on the record"},
      {"a bound that is not < or <=", "AGE > 12 ELSE\n",
       "Bucketing ranges must be of form: \"<x\", \"<=x\", or \"ELSE\" "},
      {"no rows", "AGE ELSE\n",
       "PrepayScript TABLE_FILE syntax error: Missing \"AGE\" or \"xxRATExx\" records."},
      {"TABLE_FILE as the units", "PREPAY_UNITS TABLE_FILE\nAGE ELSE\nAGE\nELSE 1\n",
       "TABLE_FILE can't be the units of a table file"},
      {"a number for a name", nullptr,
       "PAY_SCRIPT_NODE: TABLE_FILE expression must be a string (identifying a table file)"},
  };
  for (const Case &c : cases) {
    PrepayDeal d;
    const std::string value =
        c.text ? "\"" + files.write("bad.tbl", c.text) + "\"" : std::string("12");
    ASSERT_TRUE(d.script(" TABLE_FILE = " + value + ";\n")) << c.what;
    EXPECT_NE(d.run_at(1), 0) << c.what;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.what;
  }
  PrepayDeal missing;
  ASSERT_TRUE(missing.script(" TABLE_FILE = \"" + (files.dir / "none.tbl").string() + "\";\n"));
  EXPECT_NE(missing.run_at(1), 0);
  EXPECT_THAT(missing.msg(), HasSubstr("PrepayScript TABLE_FILE: can't open table file"));
}

} // namespace
