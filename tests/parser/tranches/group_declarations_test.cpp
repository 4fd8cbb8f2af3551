// GROUP and GROUP_MISCINFO records through the dispatcher: properties, constituent lists with
// their reverse links, the used mark of a declaring record, the number-or-name rule, and the
// refusals (trailing text, a second list, a group in its own list, a second root).
#include "parser/tranches/group_declarations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/lookups.h"
#include "deal/runstate/currencies.h"
#include "deal/runstate/forex.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/tranches/tranche_fixture.h"
#include "support/taking_trap.h"

namespace {

std::vector<int16_t> numbers(const int16_t *v, int16_t n) {
  return v ? std::vector<int16_t>(v, v + n) : std::vector<int16_t>{};
}

// The fixture deal of the deal-language document's GROUP section.
constexpr const char kGroups[] =
    "GROUP \"FIXED\" GROUND\n"
    "GROUP \"ARM\" GROUND NO_COLLAT_PREFIX\n"
    "GROUP \"ALL\" SYNTHETIC = \"FIXED\" \"ARM\"\n"
    "GROUP_MISCINFO \"FIXED\" SYNTHETIC\n";

TEST(GroupDeclarations, FixtureDeal) {
  TrancheDeal d;
  d.add_group(0);
  ASSERT_EQ(d.dispatch(kGroups), 0) << d.msg();
  // Names are numbered in order of first mention after group 0.
  ASSERT_EQ(d.deal.top_groupno, 3);
  group *fixed = d.deal.v_groups[1], *arm = d.deal.v_groups[2], *all = d.deal.v_groups[3];
  EXPECT_STREQ(cm_longname(&fixed->gp_name), "FIXED");
  EXPECT_STREQ(cm_longname(&arm->gp_name), "ARM");
  EXPECT_STREQ(cm_longname(&all->gp_name), "ALL");
  EXPECT_EQ(fixed->gp_skip, 2) << "GROUND";
  EXPECT_EQ(arm->gp_skip, 2);
  EXPECT_EQ(all->gp_skip, 0);
  EXPECT_EQ(arm->gp_no_collat_prefix, 1);
  EXPECT_EQ(fixed->gp_no_collat_prefix, 0);
  EXPECT_EQ(all->gp_synthetic, 1);
  EXPECT_EQ(fixed->gp_synthetic, 1) << "GROUP_MISCINFO adds to the group";
  EXPECT_EQ(numbers(all->gp_vsubgroups, all->gp_nsubgroups), (std::vector<int16_t>{1, 2}));
  for (group *sub : {fixed, arm})
    EXPECT_EQ(numbers(sub->gp_vparents, sub->gp_nparents), (std::vector<int16_t>{3}));
  EXPECT_EQ(fixed->gp_nsubsetgroups, 0);
  // The declarations made FIXED and ARM, so the list of ALL is what marks them referred to.
  EXPECT_EQ(all->gp_referenced, 0) << "a declaring record that made the group";
  EXPECT_EQ(fixed->gp_referenced & 1, 1);
}

// Records that fail, each with its message.
TEST(GroupDeclarations, Refusals) {
  struct Case {
    const char *text;
    const char *message;
    const char *why;
  } cases[] = {
      {"GROUP \"G1\"\nGROUP 1 GROUND\n",
       "Group with name (\"G1\") may not be accessed by group number (1)",
       "a named group by number in a deal file"},
      {"GROUP \"A\" GROUND EXTRA\n",
       "Unrecognized characters - EXTRA - we are not expecting any other keywords",
       "a word after the properties"},
      {"GROUP \"A\" = 0\nGROUP \"A\" = 0\n", "Invalid redefinition of group dependent",
       "a second constituent list"},
      {"GROUP \"A\" = \"A\"\n", "Group A cannot be a subgroup of itself", "its own constituent"},
      {"GROUP \"A\" = G\n", "Group name must be quoted by \"\"\"", "an unquoted constituent"},
      {"GROUP \"A\" ROOT\n", "Expecting: \"=\"", "ROOT without its constituents"},
      {"GROUP \"A\" ROOT = 0\nGROUP \"B\" ROOT_LIST = 0\n", "Root GROUP already defined",
       "a second root"},
      {"GROUP \"A\" SUBSET LIBOR_1MO > 5 = 0\n",
       "SUBSET Group allowed only for whole loan deals", "SUBSET outside whole-loan deals"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    TrancheDeal d;
    d.add_group(0);
    EXPECT_NE(d.dispatch(c.text), 0);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
}

// At error-check level 12 two groups made of the same groups fail, in any order; group 0 is
// never reported, and below level 12 the check is not made.
TEST(GroupDeclarations, SameConstituents) {
  constexpr const char kTwoThree[] = "GROUP 2\nGROUP 3\nGROUP 4 = 2 3\n";
  struct Case {
    const char *last;
    int32_t level;
    bool fails;
    const char *why;
  } cases[] = {
      {"GROUP 5 = 3 2\n", 12, true, "the same groups in another order"},
      {"GROUP 5 = 3 2\n", 10, false, "checked from level 12 only"},
      {"GROUP 5 = 3 1\n", 12, false, "other groups"},
      {"GROUP 0 = 3 2\n", 12, false, "group 0 is never reported"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    TrancheDeal d(c.level);
    d.add_group(0);
    d.add_group(1);
    const int jump = d.dispatch(std::string(kTwoThree) + c.last);
    EXPECT_EQ(jump != 0, c.fails) << d.msg();
    if (c.fails) {
      EXPECT_NE(d.msg().find("Group #5 () and #4 () are made up of the same constituent "
                             "subgroups.  Please remove one of them."),
                std::string::npos)
          << d.msg();
    }
  }
}

// UNIQUE ends the keywords: a property after it is text the record does not expect.
TEST(GroupDeclarations, UniqueEndsTheKeywords) {
  TrancheDeal d;
  d.add_group(0);
  EXPECT_NE(d.dispatch("GROUP \"A\" UNIQUE GROUND\n"), 0);
  EXPECT_NE(d.msg().find("Unrecognized characters - GROUND"), std::string::npos) << d.msg();
  ASSERT_NE(d.deal.v_groups[1], nullptr);
  EXPECT_EQ(d.deal.v_groups[1]->gp_skip, 0);
}


// The deal-language document's example of root, subset, HMBS and note groups in a whole-loan
// deal.
constexpr const char kWholeLoanGroups[] =
    "GROUP \"FIXED\" GROUND\n"
    "GROUP \"ARM\" GROUND FULLNAME \"Adjustable loans\"\n"
    "GROUP \"ALL\" ROOT FULLNAME \"All loans\" = \"FIXED\" \"ARM\"\n"
    "GROUP \"HIGH\" SUBSET FORMULA LIBOR_1MO > 7 EXCLUDE_WHEN LIBOR_3MO < 1 = \"ALL\"\n"
    "GROUP \"REVERSE\" SUBSET HMBS = 0\n"
    "GROUP \"NOTES\" SUBSET PNOTE_TRUST \"Note-A\", \"Note-B\" FULLY_ASSOCIATED "
    "BALANCE_TARGET 5000000 = \"FIXED\"\n"
    "GROUP_MISCINFO \"FIXED\" CREDIT_OCY_GROUPS \"ARM\", \"ALL\"\n";

// A whole-loan deal of the kind the groups above declare.
struct WholeLoanDeal : TrancheDeal {
  explicit WholeLoanDeal(int32_t level = 0) : TrancheDeal(level) {
    deal.deal_category = CMO_CATEGORY_WL;
    add_group(0);
  }
};

TEST(GroupDeclarations, WholeLoanFixture) {
  WholeLoanDeal d;
  ASSERT_EQ(d.dispatch(kWholeLoanGroups), 0) << d.msg();
  group *fixed = d.named_group("FIXED"), *arm = d.named_group("ARM"), *all = d.named_group("ALL");
  group *high = d.named_group("HIGH"), *reverse = d.named_group("REVERSE"), *notes = d.named_group("NOTES");
  ASSERT_TRUE(fixed && arm && all && high && reverse && notes);
  const cmo_group_fields &f = d.deal.grp;
  // ROOT
  EXPECT_EQ(f.cmo_root_group, all);
  EXPECT_EQ(f.cmo_root_kind, CMO_ROOT_KIND_ROOT);
  EXPECT_STREQ(all->gp_fullname, "ALL LOANS") << "the record is read upper-cased";
  EXPECT_EQ(numbers(all->gp_vsubgroups, all->gp_nsubgroups), (std::vector<int16_t>{1, 2}));
  // SUBSET with its formulas: the subset group is a subset parent of ALL, not a parent.
  EXPECT_EQ(high->gp_kind, CMO_GROUP_SUBSET);
  EXPECT_STREQ(high->gp_formula, "LIBOR_1MO>7");
  EXPECT_STREQ(high->gp_exclude_when, "LIBOR_3MO<1");
  EXPECT_EQ(numbers(all->gp_vsubsetgroups, all->gp_nsubsetgroups), (std::vector<int16_t>{4}));
  EXPECT_EQ(all->gp_nparents, 0);
  // HMBS: every pool of group 0.
  EXPECT_EQ(reverse->gp_kind, CMO_GROUP_HMBS);
  EXPECT_EQ(f.cmo_hmbs_group, reverse);
  EXPECT_STREQ(reverse->gp_formula, "1");
  // The note group: kind, names, association, target; the deal's note-group mode.
  EXPECT_EQ(notes->gp_kind, CMO_GROUP_PNOTE_TRUST);
  ASSERT_EQ(notes->gp_npnote_names, 2);
  EXPECT_STREQ(notes->gp_pnote_names[0], "NOTE-A");
  EXPECT_STREQ(notes->gp_pnote_names[1], "NOTE-B");
  EXPECT_EQ(notes->gp_pnote_assoc_mode, 999);
  EXPECT_STREQ(notes->gp_balance_target, "5000000");
  EXPECT_STREQ(notes->gp_formula, "1");
  EXPECT_EQ(f.cmo_pnote_kinds, 1 << 3);
  EXPECT_EQ(f.cmo_note_group_mode, 1);
  EXPECT_EQ(f.cmo_has_fully_associated, 1);
  EXPECT_EQ(f.cmo_has_balance_targets, 1);
  EXPECT_EQ(f.cmo_nsubset_groups, 3) << "HIGH, REVERSE and NOTES";
  // CREDIT_OCY_GROUPS from the GROUP_MISCINFO record.
  ASSERT_EQ(fixed->gp_ncredit_ocy_groups, 2);
  EXPECT_EQ(fixed->gp_credit_ocy_groups[0], arm);
  EXPECT_EQ(fixed->gp_credit_ocy_groups[1], all);
  EXPECT_STREQ(arm->gp_fullname, "ADJUSTABLE LOANS");
}

// A deal without note groups stays out of note-group mode; ROOT_LIST has its own root kind.
TEST(GroupDeclarations, RootListAndNoNotes) {
  WholeLoanDeal d;
  ASSERT_EQ(d.dispatch("GROUP \"A\" GROUND\nGROUP \"TOP\" ROOT_LIST = \"A\"\n"), 0) << d.msg();
  EXPECT_EQ(d.deal.grp.cmo_root_kind, CMO_ROOT_KIND_ROOT_LIST);
  EXPECT_EQ(d.deal.grp.cmo_root_group, d.named_group("TOP"));
  EXPECT_EQ(d.deal.grp.cmo_note_group_mode, 0);
}

// The refusals of subset, HMBS and note groups in whole-loan deals.
TEST(GroupDeclarations, WholeLoanRefusals) {
  struct Case {
    const char *text;
    int32_t level;
    const char *message;
    const char *why;
  } cases[] = {
      {"GROUP \"R1\" SUBSET HMBS = 0\nGROUP \"R2\" SUBSET HMBS = 0\n", 0,
       "Deal can have only one HMBS group", "a second HMBS group"},
      {"GROUP 2\nGROUP \"R\" SUBSET HMBS = 0 2\n", 0, "Illegal group list in declaration of HMBS group",
       "HMBS over two groups"},
      {"GROUP 1\nGROUP \"R\" SUBSET HMBS = 1\n", 0,
       "Illegal group list in declaration of HMBS group", "HMBS over another group than 0"},
      {"GROUP \"S\" SUBSET LIBOR_1MO > 5 = 0\nGROUP_MISCINFO \"S\" SUBSET LIBOR_1MO > 6\n", 0,
       "Redefinition of SUBSET Group", "a second membership formula"},
      {"GROUP \"M1\" SUBSET PNOTE_MAIN \"A\" = 0\nGROUP \"M2\" SUBSET PNOTE_MAIN \"B\" = 0\n", 0,
       "multiple PNOTE_MAIN groups not allowed", "a second PNOTE_MAIN group"},
      {"GROUP \"T1\" SUBSET PNOTE_TRUST \"A\" = 0\nGROUP \"T2\" SUBSET PNOTE_TRUST \"B\" = 0\n", 0,
       "multiple PNOTE_TRUST groups not allowed", "a second PNOTE_TRUST group"},
      {"GROUP \"R\" SUBSET HMBS = 0\nGROUP \"M\" SUBSET PNOTE_MAIN \"A\" = 0\n", 0,
       "Deal cannot have both PNOTE_MAIN and HMBS group", "PNOTE_MAIN beside HMBS"},
      {"GROUP \"P\" SUBSET PNOTE \"A\" = 0\n", 12, "PNOTE group missing BALANCE_TARGET",
       "a note group without target at level 12"},
      {"GROUP_MISCINFO \"A\" FULLNAME \"X\" FULLNAME \"Y\"\n", 10,
       "Group A already has FULLNAME defined as X", "a second full name at level 10"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    WholeLoanDeal d(c.level);
    EXPECT_NE(d.dispatch(c.text), 0);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
}

// Below their levels the graded reports are not made: the later value replaces the earlier one,
// and plain PNOTE groups may go without a target.
TEST(GroupDeclarations, GradedReportsBelowTheirLevel) {
  WholeLoanDeal d(9);
  ASSERT_EQ(d.dispatch("GROUP_MISCINFO \"A\" FULLNAME \"X\" FULLNAME \"Y\"\n"
                       "GROUP \"P\" SUBSET PNOTE \"N\" = 0\n"),
            0)
      << d.msg();
  EXPECT_STREQ(d.named_group("A")->gp_fullname, "Y");
  EXPECT_EQ(d.named_group("P")->gp_kind, CMO_GROUP_PNOTE);
  EXPECT_EQ(d.deal.grp.cmo_note_group_mode, 1);
  EXPECT_EQ(d.deal.grp.cmo_pnote_kinds, 0) << "only MAIN and TRUST have bits";
}

// A number in a deal file may not reach a named group (Refusals); in an update file the same
// record reaches group 1.
TEST(GroupDeclarations, NumberOfNamedGroupInUpdateFile) {
  TrancheDeal d;
  d.add_group(0);
  ASSERT_EQ(d.dispatch("GROUP \"G1\"\n"), 0) << d.msg();
  d.load("GROUP 1 GROUND\n");
  d.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
  ASSERT_EQ(d.land([&] {
    if (!cm_drive_next_record(&d.deal)) cm_pars_cdiu_events(&d.deal, 0, 1);
  }), 0) << d.msg();
  EXPECT_EQ(d.deal.top_groupno, 1);
  EXPECT_EQ(d.deal.v_groups[1]->gp_skip, 2);
}

// Taken errors come back and the record goes on safely.
TEST(GroupDeclarations, TakenErrorsComeBackSafely) {
  struct Case {
    const char *text;
    const char *message;
    const char *why;
  } cases[] = {
      {"GROUP \"A\" ROOT = 0\nGROUP \"B\" ROOT = 0\n", "Root GROUP already defined", "a second root"},
      {"GROUP \"R1\" SUBSET HMBS = 0\nGROUP \"R2\" SUBSET HMBS = 0\n",
       "Deal can have only one HMBS group", "a second HMBS group"},
      {"GROUP \"A\" ROOT\n", "Expecting: \"=\"", "no = after ROOT"},
      {"GROUP \"S\" SUBSET LIBOR_1MO > 5 = 0\nGROUP_MISCINFO \"S\" SUBSET LIBOR_1MO > 6\n",
       "Redefinition of SUBSET Group", "a second membership formula"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    WholeLoanDeal d;
    TakingTrap trap(&d.deal);
    EXPECT_EQ(d.dispatch(c.text), 0) << d.msg();
    EXPECT_TRUE(trap.took(c.message));
  }
  TrancheDeal d;
  d.add_group(0);
  TakingTrap trap(&d.deal);
  EXPECT_EQ(d.dispatch("GROUP \"A\" SUBSET LIBOR_1MO > 5 = 0\n"), 0) << d.msg();
  EXPECT_TRUE(trap.took("SUBSET Group allowed only for whole loan deals"));
  EXPECT_TRUE(trap.took("Unrecognized characters - LIBOR_1MO > 5 = 0"))
      << "the refused subset's text is left to the record's end check";
}

// The count of SUBSET declarations stops at 255 instead of wrapping to 0, which would read as
// a deal without subset groups (refused redeclarations count too).
TEST(GroupDeclarations, SubsetCountSaturates) {
  WholeLoanDeal d;
  TakingTrap trap(&d.deal);
  std::string text;
  for (int i = 0; i < 300; ++i) text += "GROUP_MISCINFO \"S\" SUBSET HMBS\n";
  EXPECT_EQ(d.dispatch(text), 0) << d.msg();
  EXPECT_TRUE(trap.took("Redefinition of SUBSET Group"));
  EXPECT_EQ(d.deal.grp.cmo_nsubset_groups, 255);
}

// A deal that knows the US dollar and the euro: a group's currency, and a second one reported
// at level 10.
struct CurrencyGroups : TrancheDeal {
  explicit CurrencyGroups(int32_t level) : TrancheDeal(level) {
    deal.accept_currency = 1;
    cmo_get_currency(&deal, nullptr, "USD", 0, 1);
    currency_rec *head = cmo_alloc_vector<currency_rec>(&deal, 1);
    head->code = orvexsys_cpymalloc("EUR", &deal.ctx);
    cmo_merge_currency_list(&deal, &head);
    add_group(0);
  }
  ~CurrencyGroups() {
    for (int32_t *&v : deal.run.cmo_vcurrencies) cmo_release(&deal, v); // the deal's currency lists
    cm_free_forex_deal_lists(&deal);
    cm_free_env_currencies(&deal, &env);
  }
};

TEST(GroupDeclarations, Currency) {
  {
    CurrencyGroups d(9);
    ASSERT_EQ(d.dispatch("GROUP_MISCINFO \"A\" CURRENCY USD CURRENCY EUR\n"), 0) << d.msg();
    ASSERT_NE(d.deal.v_groups[1]->run.gp_currency, nullptr);
    EXPECT_STREQ(d.deal.v_groups[1]->run.gp_currency->code, "EUR") << "the later one below 10";
  }
  CurrencyGroups d(10);
  EXPECT_NE(d.dispatch("GROUP_MISCINFO \"A\" CURRENCY EUR CURRENCY USD\n"), 0);
  EXPECT_NE(d.msg().find("Group A already has currency defined as EUR"), std::string::npos)
      << d.msg();
  CurrencyGroups e(0);
  EXPECT_NE(e.dispatch("GROUP_MISCINFO \"A\" CURRENCY EURO\n"), 0);
  EXPECT_NE(e.msg().find("Invalid currency code"), std::string::npos) << e.msg();
}

} // namespace
