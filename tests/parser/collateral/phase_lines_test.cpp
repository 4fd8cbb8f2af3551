// The PHASE lines of a collateral section: the loan on the pool list with its phases, the phase
// names and values, the loan's terms recombined from its phases, and the lines refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "api/handle/opened_deal.h"
#include "deal/items/definevar.h"
#include "deal/items/phase_loan.h"
#include "deal/items/pools.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal.h"
#include "parser/front/expr_eval.h"

namespace {

namespace fs = std::filesystem;

// The deal PHLN with the collateral lines given, in a directory of its own.
struct LinesDeal {
  fs::path dir = fs::temp_directory_path() /
                 ("ocmo_phase_lines_" + std::to_string(static_cast<long>(::getpid())));
  std::unique_ptr<OpenedDeal> d;

  LinesDeal(const std::string &defines, const std::string &lines,
            const std::string &groups = "GROUP 0\n") {
    fs::create_directories(dir);
    std::ofstream(dir / "phln.cdi", std::ios::trunc)
        << "! PHLN.CDI REVISED 20240101 #CMOVER_3.4E\n! Settlement date: 20240130\n"
        << "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240225\n"
        << defines << "TRANCHE \"A\" SEN_SEQ\nBLOCK 1500000 AT 5.5 DELAY 24 NEXT 20240225\n"
        << groups << "COLLATERAL\nGNMA 20240101 1 0\n"
        << lines << "PAYMENT_RULES\n---- PRINCIPAL\nPAY: SEQUENTIAL ( \"A\" )\n";
    d = std::make_unique<OpenedDeal>("PHLN", dir.string() + " " + dir.string());
  }
  ~LinesDeal() {
    d.reset();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  std::string error() const {
    return d->settings.ocmomisc_err_msg1 ? d->settings.ocmomisc_err_msg1 : "";
  }
};

const char kDefines[] = "DEFINE PHASE \"A\" \"B\"\nDEFINE PHASE BALANCE_AS_INTEREST \"X\"\n"
                        "DEFINE PHASEVAL \"B\" #BV = 0\n";

std::string line(const std::string &phase, const std::string &terms, const std::string &tail = "") {
  return "M P FNMA 00 PHASE " + phase + " " + terms + " 0.25 0.25 360 360 360" + tail + "\n";
}

// The first PHASE line of a name puts the loan on the pool list and makes its first phase; a
// later one adds a phase. Each phase is named for its phase, links back to the loan, and the
// loan and its phases run through the loan callback; the loan counts as one live pool.
TEST(PhaseLines, LoanOnTheListWithItsPhases) {
  LinesDeal r(kDefines, line("\"A\"", "6 1 1000000") + "M Q FNMA 00 5 1 100 0.25 0.25 360 360\n" +
                            line("\"B\"", "5 1 500000"));
  ASSERT_NE(r.d->h, nullptr) << r.error();
  cmop deal = r.d->deal();
  ASSERT_EQ(deal->run.n_pools, 2);
  EXPECT_EQ(deal->coll.n_live_pools, 2);
  pool *loan = deal->run.pools;
  EXPECT_STREQ(loan->pi_pnum, "P");
  EXPECT_STREQ(loan->pi_next->pi_pnum, "Q");
  EXPECT_EQ(loan->pi_next->pi_next, nullptr);
  EXPECT_TRUE(loan->pi_cmpiservp->cmpiserv_flags & CMO_SERV_INFO);
  const cm_phase_list *list = cm_pool_phase_list(loan->pi_cmpiservp);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->phases.size(), 2u);
  const char *names[] = {"A", "B"};
  const double origbals[] = {1e6, 5e5};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const cm_loan_phase &ph = list->phases[i];
    EXPECT_EQ(ph.phaseno, static_cast<int32_t>(i));
    EXPECT_STREQ(ph.pip->pi_pnum, "P");
    EXPECT_STREQ(ph.pip->pi_pooltype, names[i]);
    EXPECT_EQ(ph.pip->pi_origbal, origbals[i]);
    EXPECT_EQ(ph.pip->pi_next, nullptr);
    EXPECT_EQ(ph.pip->pi_cmpiservp->serv_phase_loan, loan);
    EXPECT_TRUE(ph.pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_INFO);
    EXPECT_EQ(cm_phase_entry(ph.pip), &ph);
  }
}

// The loan's terms are its phases' balance-weighted average, without an off-balance phase or
// one without a factor; its pool type stays.
TEST(PhaseLines, LoanTermsAreItsPhasesAverage) {
  struct Case {
    const char *name;
    std::string lines;
    double origbal, wac;
  } const cases[] = {
      {"two phases", line("\"A\"", "6 1 1000000") + line("\"B\"", "4.5 1 500000"), 1.5e6,
       (2 * 6 + 4.5) / 3},
      {"off balance", line("\"A\"", "6 1 1000000") + line("\"X\"", "4.5 1 500000"), 1e6, 6.0},
      {"no factor", line("\"A\"", "6 0 1000000") + line("\"B\"", "4.5 1 500000"), 5e5, 4.5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LinesDeal r(kDefines, c.lines);
    ASSERT_NE(r.d->h, nullptr) << r.error();
    const pool *loan = r.d->deal()->run.pools;
    EXPECT_NEAR(loan->pi_origbal, c.origbal, 1e-6);
    EXPECT_NEAR(loan->pi_wac, c.wac, 1e-9);
    EXPECT_EQ(loan->pi_remterm, 360);
    EXPECT_EQ(loan->pi_origterm, 360);
    EXPECT_STREQ(loan->pi_pooltype, "00");
  }
}

// A PHASEVAL item, before or after the line's terms, stays with its phase as the whole
// assignment: evaluated, it stores its value into the variable.
TEST(PhaseLines, PhaseValuesOfALine) {
  const char kItem[] = "PHASEVAL(#BV) := 3 * 4;";
  for (const bool after : {false, true}) {
    SCOPED_TRACE(after);
    LinesDeal r(kDefines, line("\"A\"", "6 1 1000000") +
                              line(after ? "\"B\"" : std::string("\"B\" ") + kItem, "4.5 1 500000",
                                   after ? std::string(" ") + kItem : ""));
    ASSERT_NE(r.d->h, nullptr) << r.error();
    cmop deal = r.d->deal();
    const cm_phase_list *list = cm_pool_phase_list(deal->run.pools->pi_cmpiservp);
    EXPECT_EQ(list->phases[0].exprs.size(), 0u);
    EXPECT_EQ(list->phases[1].exprs.size(), 1u);
    definevar *v = deal->definevars;
    while (v && v->kind != CMO_DEFVAR_PHASEVAL) v = v->next;
    ASSERT_NE(v, nullptr);
    symvar *bv = cm_symvar_entry(deal, v->symvar_slot);
    bv->sv_value = 0.0;
    pool *phase = list->phases[1].pip;
    EXPECT_EQ(cm_eval_pool_expr_collatper(deal, phase, nullptr, list->phases[1].exprs[0], -1), 12.0);
    EXPECT_EQ(bv->sv_value, 12.0);
  }
}

TEST(PhaseLines, LinesRefused) {
  struct Case {
    std::string lines, message, groups = "GROUP 0\n";
  } const cases[] = {
      {line("\"Z\"", "6 1 1000000"), "PHASE name \"Z\" not defined yet"},
      {line("\"A\"", "6 1 1000000") + line("\"B\"", "4.5 1 500000", " GROUP 1"),
       "All PHASES of a loan must belong to same group -- P", "GROUP 0\nGROUP 1\n"},
      {"M P FNMA 00 6 1 1000 0.25 0.25 360 360 PHASEVAL(#BV) := 1;\n",
       "Keyword valid for phased loan only PHASEVAL"},
      {line("\"A\"", "6 1 1000000") + line("\"B\" PHASEVAL(#NOPE) := 1;", "4.5 1 500000"),
       "Not a known symbol var name"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    LinesDeal r(kDefines, c.lines, c.groups);
    EXPECT_EQ(r.d->h, nullptr);
    EXPECT_NE(r.error().find(c.message), std::string::npos) << r.error();
  }
}

} // namespace
