// The note pool of a loan for a list of note tags: names tried in order, the search cursor, the
// stop at the pool's own note, and pools without notes or without names; then the notes of a
// parsed collateral section, and which pools a group tied to notes takes.
#include "clock/pnote_pools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

} // namespace
