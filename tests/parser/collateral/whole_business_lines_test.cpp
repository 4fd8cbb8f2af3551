// W lines: the whole-business record (current value, income items with their leases, expenses,
// liquidation value), the lease-list checks, duplicate formulas, and mutated lines that end in
// a message or success, never a crash or a leak.
#include "parser/collateral/whole_business_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "deal/items/group_setup.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/pool_record.h"
#include "deal/items/tolerances.h"
#include "parser/collateral/collat_fixture.h"
#include "parser/collateral/collateral_lines.h"
#include "parser/lexer/cursor_fixture.h"
#include "support/taking_trap.h"
#include "util/hash_table.h"

namespace {

// A deal reading one W line of a deal file, with collateral group 0, into a new pool.
struct WLine : Cursor {
  // The line parser gets this pointer by address, so the tests read, and the destructor frees,
  // whatever record it holds when the parse ends.
  pool *pip = nullptr;
  // The cursor starts on empty text and gets the real line only after the file kind, the
  // tolerances and group 0 are set, because the collateral reader works from that deal state.
  // read() must follow load() and come before parse().
  explicit WLine(const std::string &line, int32_t level = 0) : Cursor("", level) {
    deal.rec_file_kind = CMO_PARSE_DEAL_FILE;
    cm_set_tolerance_defaults(&deal);
    cm_setup_group(&deal, 0);
    load(line);
    read();
    pip = cm_new_pip(&deal);
  }
  // This body runs before the base destructor, so the deal and its context still exist while the
  // pool, the loan data table and its name table are released.
  ~WLine() {
    cm_free_pip(&deal, pip);
    cmo_free_loandata_table(&deal);
    Orvexsys_free_hash_table(&deal.loandata_names, &deal.ctx);
  }
  // Returns 0 when the whole line was accepted and nonzero when a fatal message ended it. The
  // tests check this before they follow pointers in the record.
  int parse() {
    return land([&] { cmo_pars_collat_line_to_pip(&deal, &pip, 0, 1, 'W', nullptr, nullptr); });
  }
  std::string text() { return message_text(msg()); }
  // Null when the pool has no servicing record, so a caller that dereferences the result must
  // first know that the line parsed.
  const piwb *wb() const { return pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_piwbp : nullptr; }
};

// The terms fit together: 120 months remaining plus 12 elapsed make the original 132. The trailing
// space lets each test append its items directly.
const char kHead[] = "W SHOP1 1 5000000 120:12 132 ";

// One line covers each kind of item: an income with three leases, an income given by a formula,
// two expenses and a liquidation fraction. The list checks also pin the order, which is that of
// the text.
TEST(WholeBusinessLines, ItemsOfAGoodLine) {
  WLine w(std::string(kHead) +
          "CURVAL (4000000) INCOME \"Rent\" LEASE (REMTERM 12 CURPMT 100) NEXT_LEASE "
          "(ORIGTERM 60 OFFTERM 2 PMTCALC (100 * 1.02)) NEXT_LEASE (ORIGTERM 48) "
          "INCOME AS_PRINC (250) EXPENSE \"Opex\" PAY_BY_DEAL (10) EXPENSE (5) "
          "LIQVAL FRAC (0.5)");
  ASSERT_EQ(w.parse(), 0) << w.msg();
  const pool &p = *w.pip;
  EXPECT_STREQ(p.pi_pnum, "SHOP1");
  EXPECT_EQ(p.pi_agency, CMO_AGENCY_LL);
  EXPECT_EQ(p.pi_category, CMO_POOL_CAT_REVENUE);
  EXPECT_STREQ(p.pi_pooltype, "00");
  EXPECT_EQ(p.pi_factor, 1.0);
  EXPECT_EQ(p.pi_origbal, 5000000.0);
  EXPECT_EQ(p.pi_remterm, 120);
  EXPECT_EQ(p.pi_pars_wala, 12);
  EXPECT_EQ(p.pi_origterm, 132);
  // The mask asks for both bits of 0x14 and ignores the other flags.
  EXPECT_EQ(p.pi_cmpiservp->cmpiserv_flags & 0x14u, 0x14u);
  const piwb *wb = w.wb();
  ASSERT_NE(wb, nullptr);
  EXPECT_NE(wb->curval, nullptr);
  EXPECT_NE(wb->liqval, nullptr);
  EXPECT_EQ(wb->liqval_kind, CMO_WB_LIQVAL_FRAC);

  const piwb_income *rent = wb->incomes;
  ASSERT_NE(rent, nullptr);
  EXPECT_STREQ(rent->desc->name, "Rent") << "the name keeps its case";
  EXPECT_EQ(rent->desc->kind, CMO_WB_INCOME_LEASE);
  const piwb_lease *l1 = rent->leases;
  ASSERT_NE(l1, nullptr);
  EXPECT_EQ(l1->terms->origterm, 0) << "the first lease starts at 0";
  EXPECT_EQ(l1->terms->remterm, 12);
  EXPECT_EQ(l1->terms->curpmt, 100.0);
  const piwb_lease *l2 = l1->next;
  ASSERT_NE(l2, nullptr);
  EXPECT_EQ(l2->terms->origterm, 60);
  EXPECT_EQ(l2->terms->offterm, 2);
  EXPECT_NE(l2->terms->pmtcalc, nullptr);
  const piwb_lease *l3 = l2->next;
  ASSERT_NE(l3, nullptr);
  // The third lease names only ORIGTERM, so its own 48 replaces the 60 before it while the off
  // term and the payment formula carry over.
  EXPECT_EQ(l3->terms->origterm, 48);
  EXPECT_EQ(l3->terms->offterm, 2) << "inherited from the lease before";
  ASSERT_NE(l3->terms->pmtcalc, nullptr) << "parsed again from the lease before";
  // A shared pointer would pass the null check above; this requires the third lease to hold a
  // formula of its own.
  EXPECT_NE(l3->terms->pmtcalc, l2->terms->pmtcalc);
  EXPECT_EQ(l3->next, nullptr);

  const piwb_income *share = rent->next;
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(share->desc->kind, CMO_WB_INCOME_FORMULA) << "INCOME followed by a formula";
  EXPECT_EQ(share->as_princ, 1);
  EXPECT_NE(share->desc->formula, nullptr);
  EXPECT_EQ(share->next, nullptr);

  const piwb_expense *opex = wb->expenses;
  ASSERT_NE(opex, nullptr);
  EXPECT_STREQ(opex->name, "Opex");
  EXPECT_EQ(opex->flags, CMO_WB_PAY_BY_DEAL);
  ASSERT_NE(opex->next, nullptr);
  // PAY_BY_DEAL belongs to the expense that states it: the next expense starts again with no flags
  // and no name.
  EXPECT_EQ(opex->next->flags, 0u);
  EXPECT_EQ(opex->next->name, nullptr);
}

// Lease terms that the parser settles: a remaining term below minus the off term is raised to
// it; a later lease inherits a positive original term.
TEST(WholeBusinessLines, LeaseTermsSettled) {
  // With OFFTERM 6 the floor is -6, so REMTERM -10 becomes -6 while -3, already above it, stays.
  // In the last row the second lease gives only REMTERM 9 and takes its original term of 12 from
  // the first.
  const struct Case {
    const char *leases;
    int32_t remterm, origterm; // of the last lease
  } cases[] = {
      {"(REMTERM -10 OFFTERM 6 CURPMT 1 ORIGTERM 12 PMTCALC (1))", -6, 12},
      {"(REMTERM -3 OFFTERM 6 CURPMT 1 ORIGTERM 12 PMTCALC (1))", -3, 12},
      {"(REMTERM 5 CURPMT 1 ORIGTERM 12 PMTCALC (1)) NEXT_LEASE (REMTERM 9)", 9, 12},
  };
  for (const Case &k : cases) {
    WLine w(std::string(kHead) + "INCOME LEASE " + k.leases);
    ASSERT_EQ(w.parse(), 0) << k.leases << ": " << w.msg();
    const piwb_lease *l = w.wb()->incomes->leases;
    while (l->next) l = l->next;
    EXPECT_EQ(l->terms->remterm, k.remterm) << k.leases;
    EXPECT_EQ(l->terms->origterm, k.origterm) << k.leases;
  }
}

// The lease-list checks and the lease-term refusals, each fatal with its exact message.
TEST(WholeBusinessLines, LeaseListMessages) {
  // A single lease is checked for renewal terms too: with REMTERM and CURPMT but no ORIGTERM it is
  // refused as a next lease, though no NEXT_LEASE is written. PMTCALC_PERIOD 7 fails because 60
  // divided by 7 leaves 4.
  const struct Case {
    const char *items;
    const char *message;
  } cases[] = {
      {"INCOME LEASE (CURPMT 100 ORIGTERM 12 PMTCALC (1))",
       "For deal TESTDEAL asset SHOP1: current lease missing REMTERM"},
      {"INCOME LEASE (REMTERM 12 ORIGTERM 12)",
       "For deal TESTDEAL asset SHOP1: current lease missing CURPMT and PMTCALC"},
      {"INCOME LEASE (REMTERM 12 CURPMT 100)",
       "For deal TESTDEAL asset SHOP1: next lease missing ORIGTERM"},
      {"INCOME LEASE (REMTERM 12 CURPMT 100) NEXT_LEASE (PMTCALC (100))",
       "For deal TESTDEAL asset SHOP1: next lease missing ORIGTERM"},
      {"INCOME LEASE (REMTERM 12 CURPMT 100 ORIGTERM 60)",
       "For deal TESTDEAL asset SHOP1: next lease missing PMTCALC"},
      {"INCOME LEASE (REMTERM 12 CURPMT 100) NEXT_LEASE (ORIGTERM 60 PMTCALC (1) "
       "PMTCALC_PERIOD 7)",
       "For deal TESTDEAL asset SHOP1: next lease PMTCALC_PERIOD not divider of ORIGTERM"},
      {"INCOME LEASE (ORIGTERM -1)", "lease origterm can't be neagtive"},
      {"INCOME LEASE (OFFTERM -1)", "lease offterm can't be neagtive"},
      {"INCOME LEASE (CURPMT -1)", "lease curpmt can't be neagtive"},
      {"INCOME LEASE (PMTCALC_PERIOD -1)", "lease pmtcalc_period can't be neagtive"},
      {"CURVAL 1000", "formula must be in (...); format"},
      {"EXPENSE PAY_BY_DEAL 10", "formula must be in (...); format"},
      {"LIQVAL (0.5)", "Incorrect syntax at \"(0.5)\". Expecting: \"FRAC \""},
  };
  for (const Case &k : cases) {
    WLine w(std::string(kHead) + k.items);
    // The message is compared whole, not searched for a part, so any change of wording in the
    // parser must be made here as well.
    EXPECT_NE(w.parse(), 0) << k.items;
    EXPECT_EQ(w.text(), k.message) << k.items;
  }
  // A next lease with its own term and formula passes; PMTCALC_PERIOD 12 divides 60.
  WLine ok(std::string(kHead) + "INCOME LEASE (REMTERM 12 CURPMT 100) NEXT_LEASE (ORIGTERM 60 "
                                "PMTCALC (1) PMTCALC_PERIOD 12)");
  EXPECT_EQ(ok.parse(), 0) << ok.msg();
}

// CURVAL or LIQVAL given twice: reported at MODERATE, the later formula kept.
TEST(WholeBusinessLines, FormulaGivenTwice) {
  for (const char *name : {"CURVAL", "LIQVAL"}) {
    for (int32_t level : {0, 10}) {
      // LIQVAL needs the word FRAC before its formula and CURVAL takes none; the first letter
      // tells the two apart here and again when the kept formula is fetched.
      const std::string item = std::string(name) + (name[0] == 'L' ? " FRAC " : " ");
      WLine w(std::string(kHead) + item + "(1) " + item + "(2)", level);
      // The trap takes the report so that parsing continues, which lets level 10 also reach the
      // check of the kept formula.
      TakingTrap trap(&w.deal, true);
      ASSERT_EQ(w.parse(), 0) << w.msg();
      const std::string dup =
          std::string("For deal TESTDEAL asset SHOP1: ") + name + " expr defined twice";
      EXPECT_EQ(trap.took(dup), level >= 10) << name << " " << level;
      const char *kept = name[0] == 'C' ? w.wb()->curval : w.wb()->liqval;
      ASSERT_NE(kept, nullptr);
      EXPECT_NE(std::string(kept).find('2'), std::string::npos) << "the later formula: " << kept;
    }
  }
}

// A word that is neither an allowed pool keyword nor an item is refused.
TEST(WholeBusinessLines, UnknownItem) {
  WLine w(std::string(kHead) + "REVENUE (1)");
  EXPECT_NE(w.parse(), 0);
  EXPECT_NE(w.text().find("Not a valid keyword"), std::string::npos) << w.text();
}

// Random cuts and byte changes of good W lines end in a message or success, never a crash or a
// leak (the sanitizer build checks the latter).
TEST(WholeBusinessLines, MutatedLines) {
  const std::string good[] = {
      std::string(kHead) + "CURVAL (4000000) INCOME \"Rent\" LEASE (REMTERM 12 CURPMT 100) "
                           "NEXT_LEASE (ORIGTERM 60 PMTCALC (100 * 1.02)) LIQVAL FRAC (0.5)",
      std::string(kHead) + "EXPENSE \"Opex\" PAY_BY_DEAL (10) INCOME AS_PRINC (250)",
      std::string(kHead) + "INCOME NONE CURVAL (1) CURVAL (2)",
  };
  // The seeds must parse without error first; otherwise the mutations would start from lines
  // already refused and hardly reach the later items.
  for (const std::string &line : good) {
    WLine w(line);
    ASSERT_EQ(w.parse(), 0) << line << ": " << w.msg();
  }
  const char noise[] = "()\"; -0123456789ABCXZ_:.";
  // A fixed seed gives the same sequence of lines on each run, so a failing line can be
  // reproduced.
  std::mt19937 rng(20261227);
  for (int round = 0; round < 400; ++round) {
    // The 3 must match the number of seeds: a larger value would index past the array, a smaller
    // one would leave a seed unused.
    std::string line = good[rng() % 3];
    const int changes = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < changes; ++i) {
      // Positions start at 2 so that the leading "W " survives. The line must hold at least 3
      // characters, or the modulus would be zero; with 3 the only position is 2.
      const size_t at = 2 + rng() % (line.size() - 2);
      switch (rng() % 3) {
      case 0: line.erase(at); break;
      case 1: line[at] = noise[rng() % (sizeof noise - 1)]; break;
      default: line.insert(at, 1, noise[rng() % (sizeof noise - 1)]); break;
      }
      // A cut at position 2 leaves just "W ", too short for another change, so the next one starts
      // again from the first seed.
      if (line.size() < 3) line = good[0];
    }
    // Levels run from 0 to 20, so the optional checks are exercised both switched off and
    // reporting.
    WLine w(line, static_cast<int32_t>(rng() % 21));
    const int rc = w.parse();
    if (rc != 0) {
      EXPECT_FALSE(w.msg().empty()) << line;
    }
  }
}

} // namespace
