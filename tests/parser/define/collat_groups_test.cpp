// COLLAT_GROUPS in its four forms, the prospectus list, GRP_LOANSTAT tables and the loan-status
// row reader: what each record leaves on the groups, and the messages of its faults.
#include "parser/define/collat_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/payrules.h"
#include "deal/items/symvar_table.h"
#include "parser/features/loanstat_buckets.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/records_fixture.h"
#include "util/error_record.h"

namespace {

// Group 0 is made up front because records that name no group put their data there. The deal name
// is set because some of the expected messages quote it.
struct GroupsDeal : RecordDeal {
  explicit GroupsDeal(int32_t level = 0) : RecordDeal(level) {
    deal.deal_name = "GRPDEAL";
    add_group(0);
  }
  // Gives a null pointer for a group that was not made, which the declaration tests use to check
  // for gaps.
  group *g(int32_t n) { return cm_group_at(&deal, n); }
  // Copies the gp_nassoc entries of the group's array into a vector so they can be compared as a
  // whole. A missing group and a group without associations both give an empty vector.
  std::vector<int16_t> assoc(int32_t n) {
    group *grp = g(n);
    if (!grp || !grp->gp_vassoc) return {};
    return {grp->gp_vassoc, grp->gp_vassoc + grp->gp_nassoc};
  }
  // A null name becomes an empty string, since a std::string can't be built from a null pointer. A
  // missing group reads the same as a group without a deal.
  std::string reremic(int32_t n) {
    group *grp = g(n);
    return grp && grp->virtual_reremic_deal ? grp->virtual_reremic_deal : "";
  }
};

using Groups = std::vector<int16_t>;

} // namespace

TEST(CollatGroups, DeclareAndRanges) {
  struct Case {
    const char *records;
    std::vector<int32_t> made;
    std::vector<int32_t> not_made;
  };
  // Ranges include both ends, and DECLARE may be left out. The not_made lists check the
  // neighbours: 5 after "1 .. 4", and 4 between the range "2 .. 3" and the single 7.
  const Case cases[] = {
      {"COLLAT_GROUPS 1 .. 4\n", {1, 2, 3, 4}, {5}},
      {"COLLAT_GROUPS DECLARE 2 5\n", {2, 5}, {1, 3, 4}},
      {"COLLAT_GROUPS 2 .. 3 7\n", {2, 3, 7}, {1, 4}},
      {"COLLAT_GROUPS 6 ! a comment ends the list\n", {6}, {1}},
  };
  for (const Case &c : cases) {
    GroupsDeal d;
    ASSERT_EQ(d.dispatch(c.records), 0) << c.records << d.msg();
    for (int32_t n : c.made) EXPECT_NE(d.g(n), nullptr) << c.records << " group " << n;
    for (int32_t n : c.not_made) EXPECT_EQ(d.g(n), nullptr) << c.records << " group " << n;
  }
}

TEST(CollatGroups, IndependentAssociations) {
  GroupsDeal d;
  // A "+" joins its neighbours, with or without blanks around it, and a number without one starts
  // a new set. So the record gives {1, 2}, {3} and {4, 5}, and each member holds the full set,
  // itself included.
  ASSERT_EQ(d.dispatch("COLLAT_GROUPS INDEPENDENT 1 +2 3 4 + 5\n"), 0) << d.msg();
  EXPECT_EQ(d.deal.grp.has_independent_groups, 1);
  EXPECT_EQ(d.assoc(1), (Groups{1, 2}));
  EXPECT_EQ(d.assoc(2), (Groups{1, 2}));
  EXPECT_EQ(d.assoc(3), (Groups{3}));
  EXPECT_EQ(d.assoc(4), (Groups{4, 5}));
  EXPECT_EQ(d.assoc(5), (Groups{4, 5}));
}

TEST(CollatGroups, VirtualReremicDeals) {
  GroupsDeal d;
  // Numbers may be separated by a comma or by "&". The list of DEALA ends at the next name, DEALB,
  // which opens its own.
  ASSERT_EQ(d.dispatch("COLLAT_GROUPS VIRTUAL_REREMIC DEALA = 1, 2 DEALB = 3 & 4\n"), 0) << d.msg();
  EXPECT_EQ(d.reremic(1), "DEALA");
  EXPECT_EQ(d.reremic(2), "DEALA");
  EXPECT_EQ(d.reremic(3), "DEALB");
  EXPECT_EQ(d.reremic(4), "DEALB");
}

TEST(CollatGroups, InterestOnlyGroups) {
  GroupsDeal d;
  ASSERT_EQ(d.dispatch("COLLAT_GROUPS 1 .. 3\nCOLLAT_GROUPS INTEREST_ONLY 1 3\n"), 0) << d.msg();
  EXPECT_EQ(d.deal.clus.io_groups_declared, 1);
  EXPECT_EQ(d.g(1)->gp_pure_io, CMO_GP_PURE_IO_WACIO);
  EXPECT_EQ(d.g(2)->gp_pure_io, 0);
  EXPECT_EQ(d.g(3)->gp_pure_io, CMO_GP_PURE_IO_WACIO);

  GroupsDeal none;
  ASSERT_EQ(none.dispatch("COLLAT_GROUPS 1\nCOLLAT_GROUPS INTEREST_ONLY NONE\n"), 0) << none.msg();
  // NONE marks no group but still counts as a declaration, so the flag separates "no such groups"
  // from "nothing said".
  EXPECT_EQ(none.deal.clus.io_groups_declared, 1);
  EXPECT_EQ(none.g(1)->gp_pure_io, 0);

  // A second list in an update file is passed over without a word.
  GroupsDeal update(CMO_ERRCHK_MODERATE);
  // MODERATE is the level at which a second list in the deal file is refused, so the 0 returned
  // below comes from the update file and not from a lax level. Group 2 must stay unmarked.
  ASSERT_EQ(update.dispatch("COLLAT_GROUPS 1 2\nCOLLAT_GROUPS INTEREST_ONLY 1\n"), 0);
  ASSERT_EQ(update.dispatch("COLLAT_GROUPS INTEREST_ONLY 2\n", CMO_PARSE_UPDATE_FILE), 0)
      << update.msg();
  EXPECT_EQ(update.g(2)->gp_pure_io, 0);
}

TEST(CollatGroups, Refusals) {
  struct Case {
    const char *records;
    int32_t level;
    const char *message; // empty: accepted
  };
  // INTEREST_ONLY without a list is an error at MODERATE and passes at 0. NONE also counts as a
  // second list. A deal name of 12 characters gets the same message as a missing one.
  const Case cases[] = {
      {"COLLAT_GROUPS INTEREST_ONLY\n", CMO_ERRCHK_MODERATE, CMO_MSG_COLLATG_IO_NO_LIST},
      {"COLLAT_GROUPS INTEREST_ONLY\n", 0, ""},
      {"COLLAT_GROUPS 1\nCOLLAT_GROUPS INTEREST_ONLY 1\nCOLLAT_GROUPS INTEREST_ONLY NONE\n",
       CMO_ERRCHK_MODERATE, CMO_MSG_COLLATG_IO_TWICE},
      {"COLLAT_GROUPS VIRTUAL_REREMIC = 1\n", 0, CMO_MSG_COLLATG_NO_DEALNAME},
      {"COLLAT_GROUPS VIRTUAL_REREMIC LONGDEALNAME = 1\n", 0, CMO_MSG_COLLATG_NO_DEALNAME},
  };
  for (const Case &c : cases) {
    GroupsDeal d(c.level);
    expect_outcome(d, [&] { return d.dispatch(c.records); }, c.message, c.records);
  }
}

TEST(CollatGroups, AfterThePaymentRulesOfADealFile) {
  paysect rules;
  GroupsDeal d(CMO_ERRCHK_SERIOUS);
  // The deal only borrows this local object. It stands for payment rules already read, which is
  // the condition the check looks at.
  d.deal.items.rules.main = &rules;
  const std::string message = "For deal GRPDEAL: COLLAT_GROUPS... should be declared before";
  expect_refused(d, [&] { return d.dispatch("COLLAT_GROUPS 1\n"); }, message.c_str(), "deal file");
  // The same record with the same rules in place: only the kind of file differs, and the order
  // rule doesn't hold for update files.
  EXPECT_EQ(d.dispatch("COLLAT_GROUPS 1\n", CMO_PARSE_UPDATE_FILE), 0) << "update file" << d.msg();
  // Taken out again before the deal is destroyed, so that its cleanup never meets an object on the
  // stack.
  d.deal.items.rules.main = nullptr;
}

TEST(CollatGroups, LoanStatusTableOfAMonth) {
  GroupsDeal d;
  // 3MON selects table 3 of the group, and [7] says that each row has seven values, the last being
  // the actual balance.
  std::string record = "COLLAT_GROUPS 2\nGRP_LOANSTAT GROUP 2 3MON [7]";
  // Bucket b gets the count b + 1 and the actual balance 1400 + b, so each row can be told apart:
  // bucket 11 must show 12 and 1411.
  for (int b = 0; b < 12; ++b)
    record += " " + std::to_string(b + 1) + " 2 1500 12 1 0.05 " + std::to_string(1400 + b);
  record += " NA\n"; // bucket 12 NA, bucket 13 missing at the end of the record
  ASSERT_EQ(d.dispatch(record), 0) << d.msg();
  const cmo_loanstat_bucket *table = d.g(2)->lstat_tables[3];
  ASSERT_NE(table, nullptr);
  // A table exists only for the months that were given; the current month, index 0, is still null
  // here.
  EXPECT_EQ(d.g(2)->lstat_tables[0], nullptr);
  EXPECT_EQ(table[0].count, 1);
  EXPECT_EQ(table[11].count, 12);
  EXPECT_EQ(table[11].balance, 1500.0);
  EXPECT_EQ(table[11].actual_balance, 1411.0);
  // An NA row and a row that is not there at all both leave a zeroed bucket.
  for (int b : {12, 13}) {
    EXPECT_EQ(table[b].count, 0) << b;
    EXPECT_EQ(table[b].balance, 0.0) << b;
  }
  // Group 0 without a reference; a later record of the month overwrites its table.
  ASSERT_EQ(d.dispatch("GRP_LOANSTAT CURRENT 4 1 200 0 0 0\n"
                       "GRP_LOANSTAT CURRENT 5 1 300 0 0 0\n"),
            0)
      << d.msg();
  // CURRENT is index 0. Without a width in brackets, a row has six values.
  ASSERT_NE(d.g(0)->lstat_tables[0], nullptr);
  EXPECT_EQ(d.g(0)->lstat_tables[0][0].count, 5);
  EXPECT_EQ(d.g(0)->lstat_tables[0][0].balance, 300.0);
}

TEST(LoanStatusRow, Widths) {
  struct Case {
    const char *text;
    int32_t width;
    cmo_loanstat_bucket want;
    const char *rest; // the record left after the row
  };
  // With width 6 the actual balance is taken from the balance, 1500; with 7 it is the seventh
  // value, 1450. Width 9 also consumes the 8 and 9 without storing them and leaves "7". NA ends
  // the row at once, so the five values after it remain in the record. An expression in
  // parentheses counts as one value.
  const Case cases[] = {
      {"3 2 1500 12 1 0.05", 6, {3, 2, 1500.0, 12.0, 1, 0.05f, 1500.0}, ""},
      {"3 2 1500 12 1 0.05 1450 9", 7, {3, 2, 1500.0, 12.0, 1, 0.05f, 1450.0}, "9"},
      {"3 2 1500 12 1 0.05 1450 8 9 7", 9, {3, 2, 1500.0, 12.0, 1, 0.05f, 1450.0}, "7"},
      {"NA 1 1 1 1 1", 6, {}, "1 1 1 1 1"},
      {"", 6, {}, ""},
      {"! comment", 6, {}, "! comment"},
      {"2 1 (1000 + 500) 0 0 0", 6, {2, 1, 1500.0, 0.0, 0, 0.0f, 1500.0}, ""},
  };
  for (const Case &c : cases) {
    GroupsDeal d;
    d.set(c.text);
    // Filled with nines so that the cases expecting zeros prove that the reader clears the bucket,
    // and doesn't just leave it alone.
    cmo_loanstat_bucket b{9, 9, 9.0, 9.0, 9, 9.0f, 9.0};
    ASSERT_EQ(d.land([&] { cm_read_loanstat_fields(&d.deal, &b, c.width); }), 0) << c.text;
    EXPECT_EQ(b.count, c.want.count) << c.text;
    EXPECT_EQ(b.months, c.want.months) << c.text;
    EXPECT_EQ(b.balance, c.want.balance) << c.text;
    EXPECT_EQ(b.amount, c.want.amount) << c.text;
    EXPECT_EQ(b.number, c.want.number) << c.text;
    EXPECT_EQ(b.rate, c.want.rate) << c.text;
    EXPECT_EQ(b.actual_balance, c.want.actual_balance) << c.text;
    // The reader may stop at the blank before the next value, so blanks are skipped before the
    // rest is compared.
    pars_skip_blanks(&d.deal);
    EXPECT_EQ(d.rest(), c.rest) << c.text;
  }
}

// With "#DEAL_WITH_ACTLOANSTAT" defined, one formula gives both balances.
TEST(LoanStatusRow, ActualLoanStatusFormula) {
  GroupsDeal d;
  const int32_t slot = cm_addnew_symvar(&d.deal, CMO_ACTLOANSTAT_VARNAME, 0.0);
  // The formula is worth 900.5 while the variable is non-zero and 1000.25 while it is 0. One text
  // thus yields the actual balance and the balance, and the ";" separates it from the next value.
  d.set("4 3 (if #DEAL_WITH_ACTLOANSTAT then 900.5 else 1000.25); 12 1 0.05");
  cmo_loanstat_bucket b{};
  ASSERT_EQ(d.land([&] { cm_read_loanstat_fields(&d.deal, &b, 6); }), 0) << d.msg();
  EXPECT_EQ(b.balance, 1000.25);
  EXPECT_EQ(b.actual_balance, 900.5);
  EXPECT_EQ(b.amount, 12.0);
  EXPECT_EQ(b.rate, 0.05f);
  // The variable must be back at 0 after the row, or later formulas that use it would take the
  // wrong branch.
  EXPECT_EQ(cm_symvar_entry(&d.deal, slot)->sv_value, 0.0);
}
