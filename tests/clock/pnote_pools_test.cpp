// The note pool of a loan for a list of note tags: names tried in order, the search cursor, the
// stop at the pool's own note, pools without notes or without names and a pool record that takes
// the notes of the loan it stands for; then the notes of a
// parsed collateral section, and which pools a group tied to notes takes.
#include "clock/pnote_pools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deal/record/test_deal.h"
#include "parser/collateral/collat_fixture.h"

namespace {

// Loan L with notes tagged A (pool N1), S (the loan itself) and B (pool N2), in that order; each
// note pool's own list starts at its note.
struct NotedLoan {
  pool loan{}, n1{}, n2{};
  loanattr loan_attr{}, n1_attr{}, n2_attr{};
  cmo_pnote b{nullptr, const_cast<char *>("B"), &n2, &loan, 0, 0};
  cmo_pnote self{&b, const_cast<char *>("S"), &loan, &loan, 0, 0};
  cmo_pnote a{&self, const_cast<char *>("A"), &n1, &loan, 0, 0};
  NotedLoan() {
    loan.pi_loanattrp = &loan_attr;
    loan_attr.la_pnote_list = &a;
    n1.pi_loanattrp = &n1_attr;
    n1_attr.la_pnote_list = &a;
    n2.pi_loanattrp = &n2_attr;
    n2_attr.la_pnote_list = &b;
  }
  NotedLoan(const NotedLoan &) = delete;
  NotedLoan &operator=(const NotedLoan &) = delete;
};

pool *find(const pool &pip, const std::vector<const char *> &names, int32_t *start = nullptr) {
  return cm_find_pnote_pip(nullptr, &pip, static_cast<int32_t>(names.size()), names.data(),
                           start);
}

TEST(PnotePools, NamesTriedInOrder) {
  NotedLoan l;
  struct Case {
    std::vector<const char *> names;
    pool *want;
    const char *why;
  } cases[] = {
      {{"A"}, &l.n1, "the first note"},
      {{"B", "A"}, &l.n1, "B lies past the loan's own entry, so the next name decides"},
      {{"X", "A"}, &l.n1, "an unknown tag is passed over"},
      {{"a"}, nullptr, "tags match exactly"},
      {{"S"}, nullptr, "the loan's own entry ends the search"},
      {{"X", "B"}, nullptr, "a note after the loan's own entry is not reached"},
      {{}, nullptr, "no names"},
  };
  for (const Case &c : cases) EXPECT_EQ(find(l.loan, c.names), c.want) << c.why;
}

// The cursor steps through the names (their order wins over the order of the notes): after each
// match it points past the matching name, and when nothing more matches it stands at the count.
TEST(PnotePools, CursorWalksTheNames) {
  NotedLoan l;
  l.self.next = nullptr;
  l.a.next = &l.b; // without the loan's own entry, both notes are reachable
  const std::vector<const char *> names = {"B", "X", "A"};
  int32_t at = 0;
  EXPECT_EQ(find(l.loan, names, &at), &l.n2);
  EXPECT_EQ(at, 1);
  EXPECT_EQ(find(l.loan, names, &at), &l.n1);
  EXPECT_EQ(at, 3);
  EXPECT_EQ(find(l.loan, names, &at), nullptr);
  EXPECT_EQ(at, 3);
  at = 0;
  EXPECT_EQ(find(l.n1, names, &at), nullptr) << "a note pool's list starts at its own note";
  EXPECT_EQ(at, 3);
  pool bare{};
  at = 1;
  EXPECT_EQ(find(bare, names, &at), nullptr) << "a pool without loan attributes";
  EXPECT_EQ(at, 3);
  at = 1;
  EXPECT_EQ(cm_find_pnote_pip(nullptr, &l.loan, 3, nullptr, &at), nullptr) << "no name list";
  EXPECT_EQ(at, 1) << "the cursor is left alone without a list";
}

// A parsed section: loan L1 with notes A (pool N1) and B (pool N2), and loan L2 without notes.
// A group naming note B takes L2 only: B stands for L1, and N1 is a note pool.
TEST(PnotePools, ParsedNotes) {
  CollatDeal d;
  const std::string pool_line = " FNMA 00 6.5 1 1000 0.25 0.25 300 290\n";
  ASSERT_EQ(d.parse("COLLATERAL\nGNMA 20200101 1 0\nM L1" + pool_line + "PNOTE \"A\" N1" +
                    pool_line + "PNOTE \"B\" N2" + pool_line + "M L2" + pool_line),
            0)
      << d.msg();
  const auto pools = d.pools();
  ASSERT_EQ(pools.size(), 2u);
  const pool *l1 = pools[0], *l2 = pools[1];
  ASSERT_NE(l1->pi_loanattrp, nullptr);
  const pool *n1 = l1->pi_loanattrp->la_pnote_list->pip;
  const pool *n2 = l1->pi_loanattrp->la_pnote_list->next->pip;
  const std::vector<const char *> names = {"A", "B"};
  int32_t at = 0;
  EXPECT_EQ(find(*l1, names, &at), n1);
  EXPECT_EQ(find(*l1, names, &at), n2);
  EXPECT_EQ(find(*l1, names, &at), nullptr);
  EXPECT_EQ(find(*n2, {"B"}), nullptr) << "a note pool";
  EXPECT_EQ(find(*l2, names), nullptr) << "a loan without notes";
  char tag_b[] = "B";
  char *group_names[] = {tag_b};
  group g;
  g.gp_pnote_assoc_mode = 1;
  g.gp_pnote_names = group_names;
  g.gp_npnote_names = 1;
  EXPECT_FALSE(cm_pnote_group_takes_pip(&d.deal, l1, g)) << "its note B stands there";
  EXPECT_TRUE(cm_pnote_group_takes_pip(&d.deal, l2, g));
  EXPECT_FALSE(cm_pnote_group_takes_pip(&d.deal, n1, g)) << "a note pool counts through its loan";
  g.gp_pnote_names = nullptr;
  g.gp_npnote_names = 0;
  EXPECT_TRUE(cm_pnote_group_takes_pip(&d.deal, l1, g)) << "no names: no note stands there";
}

// A second record of loan L (same name, no notes of its own) searches L's notes when the deal
// runs in settings mode and matches loans; L's own entry still ends the search. A loan backed
// by a child deal is matched only on its child tranche too.
TEST(PnotePools, ARecordWithoutNotesTakesThoseOfTheLoanItStandsFor) {
  struct Case {
    uint8_t settings_mode, loan_matching;
    bool child_backed;   // L is backed by a child deal
    bool same_tranche;   // the record names L's child tranche
    std::vector<const char *> names;
    bool finds_n1;
    const char *why;
  } cases[] = {
      {1, 1, false, false, {"A"}, true, "both switches: L's notes"},
      {1, 1, false, false, {"S", "B"}, false, "L's own entry ends the search"},
      {0, 1, false, false, {"A"}, false, "not in settings mode"},
      {1, 0, false, false, {"A"}, false, "no loan matching in the CDI section"},
      {1, 1, true, true, {"A"}, true, "a child-backed loan with the same tranche"},
      {1, 1, true, false, {"A"}, false, "a child-backed loan of another tranche"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    TestDeal d;
    NotedLoan l;
    cmo child{};
    std::strcpy(l.loan.pi_pnum, "L");
    std::strcpy(l.loan.pi_pooltype, "A1");
    if (c.child_backed) l.loan.pi_cmop = &child;
    pool record{};
    std::strcpy(record.pi_pnum, "L");
    std::strcpy(record.pi_pooltype, c.same_tranche ? "A1" : "B2");
    l.loan.pi_next = &record;
    d.deal.run.pools = &l.loan;
    d.deal.syms.settings_mode = c.settings_mode;
    d.deal.hdr.cdi_loan_matching = c.loan_matching;
    EXPECT_EQ(cm_find_pnote_pip(&d.deal, &record, static_cast<int32_t>(c.names.size()),
                                c.names.data()),
              c.finds_n1 ? &l.n1 : nullptr);
    d.deal.run.pools = nullptr;
  }
}

} // namespace
