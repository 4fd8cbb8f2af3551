// The pseudo tranches a deal gets once its deal file's records are read: the collateral views of
// group 0 and the tranches of other groups, their names and the reserved-name refusal, the
// IRR, credit, expense, hedge and leg tranches with the name-conflict check, the order of making,
// the once-only driver, and the single-tranche request by full name.
#include "parser/tranches/pseudo_tranches.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "deal/items/credits.h"
#include "deal/items/group_record.h"
#include "deal/items/hedges.h"
#include "deal/items/irr_records.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/currencies.h"
#include "parser/driver/drive_slots.h"
#include "deal/items/classes.h"
#include "deal/items/tolerances.h"
#include "parser/tranches/pseudo_tail.h"
#include "parser/tranches/tranche_decl_fixture.h"
#include "parser/tranches/tranche_fixture.h"
#include "support/taking_trap.h"

using ::testing::HasSubstr;

namespace {

// Blocks 1 (1000 at 5%) and 2 (3000 at 6%) of the deal file, tranches A and B of one block each
// (the model's), and collateral group 0. The pseudo tranches the driver makes are the deal's and
// go with the fixture.
struct PseudoDeal : TrancheDeal {
  std::deque<cmo_expense> expense_records;
  std::deque<cmo_credit> credit_records;
  std::vector<credp> credit_list;

  explicit PseudoDeal(int32_t level = 0) : TrancheDeal(level) {
    deal.settle_date = 20240115;
    deal.clock.first_paydate = 20240225;
    deal.clock.curper_anchor_date = 20240125; // period 1 pays in January 2024
    deal.clock.clock_months = 1;
    EXPECT_EQ(dispatch(old_block("1", 5, 1000, 1, "C", "M", 0, 20240225) +
                       old_block("2", 6, 3000, 1, "C", "M", 0, 20240225)),
              0)
        << msg();
    trp a = add_tranche(1, "A", 0), b = add_tranche(2, "B", 0);
    deal.items.cmo_blkp_list = made_blocks;
    link_blocks(a, {1});
    link_blocks(b, {2});
    add_group(0);
  }
  ~PseudoDeal() {
    free_tranches_after(&deal, tranches.back());
    cmo_release(&deal, deal.pseudo.cmo_partial_tranche_list_saved);
    cmo_release(&deal, deal.single_tranche);
    cm_free_irrs(&deal);
    cm_free_hedges(&deal);
    for (cmo_expense &e : expense_records) cmo_release(&deal, e.exp_full_name);
    for (cmo_credit &c : credit_records) cmo_release(&deal, c.cr_full_name);
  }

  // Runs the driver; the jump value. Blocks it made go with the deal's blocks.
  int make() {
    const int value = land([&] { cm_create_collat_credit_pseudo_tranches(&deal); });
    made_blocks = deal.items.cmo_blkp_list;
    return value;
  }
  // The names of the pseudo tranches in the deal's order.
  std::vector<std::string> pseudo_names() const { return tranche_names_after(tranches.back()); }
  trp tr(const char *name) { return cm_find_tranche_named(&deal, name); }

  cmo_expense *expense(const char *name, double unpaid) {
    cmo_expense &e = expense_records.emplace_back();
    set_name(e.exp_name, name);
    e.exp_no = static_cast<int32_t>(expense_records.size());
    e.exp_unpaid = unpaid;
    if (expense_records.size() > 1) expense_records[expense_records.size() - 2].exp_next = &e;
    deal.items.cmo_expenses = &expense_records.front();
    return &e;
  }
  credp credit(const char *name, int8_t kind) {
    cmo_credit &c = credit_records.emplace_back();
    set_name(c.cr_name, name);
    c.cr_number = static_cast<int32_t>(credit_records.size()) - 1;
    c.cr_kind = kind;
    credit_list.push_back(&c);
    deal.items.credits = credit_list.data();
    deal.items.n_credits = static_cast<int32_t>(credit_list.size());
    return &c;
  }
  void irr(const char *text) { ASSERT_EQ(dispatch(text), 0) << msg(); }
};

} // namespace

// The collateral views by the settings' mode: 0 none, 1 the plain view, 7 every view but NET.
// Group 0's full name is its FULLNAME in the plain mode and the view's name with every view.
TEST(PseudoTranches, CollateralViewsOfGroupZero) {
  struct Case {
    uint8_t mode;
    std::vector<std::string> names;
    std::vector<int> kinds;
    const char *full_name_of_collat;
  } cases[] = {
      {0, {}, {}, nullptr},
      {1, {"COLLAT"}, {CMO_TK_COLLATERAL}, "Whole pool"},
      {7,
       {"COLLAT", "COLLAT_GROSS", "COLLAT_SERV", "COLLAT_PO", "COLLAT_IO"},
       {CMO_TK_COLLATERAL, CMO_TK_COLLAT_GROSS, CMO_TK_COLLAT_SERV, CMO_TK_COLLAT_PO,
        CMO_TK_COLLAT_IO},
       "COLLAT"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    PseudoDeal d;
    d.deal.make_collat_tranche = c.mode;
    d.deal.collat_tranche7 = c.mode == 7;
    d.groups.front().gp_fullname = cmo_copy_text(&d.deal, "Whole pool");
    ASSERT_EQ(d.make(), 0) << d.msg();
    EXPECT_EQ(d.pseudo_names(), c.names);
    std::vector<int> kinds;
    int16_t no = 3;
    for (trp t = d.tranches.back().t_next; t; t = t->t_next) {
      kinds.push_back(t->t_kind);
      EXPECT_EQ(t->t_trno, no++) << "numbered after the declared tranches";
      EXPECT_STREQ(t->t_type, "PSEUDO");
      EXPECT_EQ(t->t_declared, 0);
      EXPECT_EQ(t->t_py_basis_kind, 1);
    }
    EXPECT_EQ(kinds, c.kinds);
    if (c.full_name_of_collat) {
      EXPECT_STREQ(d.tr("COLLAT")->t_full_name, c.full_name_of_collat);
    }
    EXPECT_EQ(d.deal.items.cmo_ntranches, 2 + static_cast<int32_t>(c.names.size()));
  }
}

// A collateral tranche has one block of its own at the tail of the deal's list, in the group,
// on the deal's clock, without index, with factors 0.0 while it has no balance.
TEST(PseudoTranches, TheCollateralBlock) {
  PseudoDeal d;
  d.deal.make_collat_tranche = 1;
  ASSERT_EQ(d.make(), 0) << d.msg();
  trp t = d.tr("COLLAT");
  ASSERT_TRUE(t);
  ASSERT_EQ(t->t_nblocks, 1);
  const trblk *link = t->t_blocks;
  blkp b = link->blk;
  ASSERT_TRUE(b);
  EXPECT_EQ(b->blk_no, 3);
  EXPECT_EQ(link->blk_no, 3);
  EXPECT_EQ(d.deal.items.cmo_nblocks, 3);
  EXPECT_EQ(link->prin_share, 1.0);
  EXPECT_EQ(link->int_share, 1.0);
  EXPECT_EQ(b->blk_trp, t);
  EXPECT_EQ(b->blk_tr_pos, 1);
  EXPECT_EQ(b->blk_pseudo, 1);
  EXPECT_EQ(b->blk_groupno, 0);
  EXPECT_EQ(b->blk_tr_kind, CMO_TK_COLLATERAL);
  EXPECT_EQ(b->blk_index, CMO_INDEX_NONE);
  EXPECT_EQ(b->blk_index_lag, CMO_NO_INDEX_LAG);
  EXPECT_EQ(b->blk_first_coupon, -1e20);
  EXPECT_STREQ(b->blk_base_stage.stage_index_subname, "NONAME");
  EXPECT_EQ(b->blk_base_stage.stage_freq, 1);
  EXPECT_EQ(b->blk_base_stage.stage_nextpay, 20240225) << "the deal's first pay date";
  EXPECT_EQ(b->blk_dated_date, 20240125) << "30 days (30/360) before it, the delay being 0";
  EXPECT_EQ(b->blk_settle_date, 20240115);
  EXPECT_EQ(b->blk_factor, 0.0);
  EXPECT_EQ(b->blk_cdi_factor, 0.0);
  EXPECT_EQ(b->blk_upd_factor, 0.0);
}

// Groups other than 0: "COLLAT_" and the title "COLLAT: " before the name (or the number),
// none with NO_COLLAT_PREFIX, "XRS_" before a band group not beginning with X, the long-name
// form past 20 characters; with every view asked for, still one tranche a group.
TEST(PseudoTranches, TranchesOfOtherGroups) {
  struct Case {
    const char *name;
    const char *fullname;
    uint8_t no_prefix;
    int8_t kind;
    const char *tranche;
    const char *full;
    int tkind;
  } cases[] = {
      {"G1", "First group", 0, CMO_GROUP_ORDINARY, "COLLAT_G1", "COLLAT: First group", 4},
      {"G1", nullptr, 0, CMO_GROUP_ORDINARY, "COLLAT_G1", "COLLAT: G1", 4},
      {"", nullptr, 0, CMO_GROUP_ORDINARY, "COLLAT_1", "COLLAT: 1", 4},
      {"G1", "First group", 1, CMO_GROUP_ORDINARY, "G1", nullptr, 4},
      {"B1", nullptr, 0, CMO_GROUP_XRS, "XRS_B1", nullptr, CMO_TK_XRS_GROUP},
      {"XB1", nullptr, 0, CMO_GROUP_XRS_WACIO, "XB1", nullptr, CMO_TK_XRS_GROUP},
      {"A_RATHER_LONG_NAME", nullptr, 0, CMO_GROUP_ORDINARY, "COLLAT_A_RATHER_LONG_NAME",
       "COLLAT: A_RATHER_LONG_NAME", 4},
  };
  for (uint8_t mode : {1, 7}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.tranche) + " mode " + std::to_string(mode));
      PseudoDeal d;
      d.deal.make_collat_tranche = mode;
      d.deal.collat_tranche7 = mode == 7;
      OCMOMISC settings{};
      settings.ocmomisc_make_xrs_tranche = 1;
      d.deal.ocmomiscp = &settings;
      group *g = d.add_group(1, c.name, c.kind);
      g->gp_no_collat_prefix = c.no_prefix;
      if (c.fullname) g->gp_fullname = cmo_copy_text(&d.deal, c.fullname);
      ASSERT_EQ(d.make(), 0) << d.msg();
      trp t = d.tr(c.tranche);
      ASSERT_TRUE(t);
      EXPECT_EQ(d.pseudo_names().back(), c.tranche) << "group 1's one tranche comes last";
      EXPECT_EQ(d.pseudo_names().size(), mode == 7 ? 6u : 2u);
      if (c.full) {
        EXPECT_STREQ(t->t_full_name, c.full);
      } else {
        EXPECT_EQ(t->t_full_name, nullptr);
      }
      EXPECT_EQ(t->t_kind, c.tkind);
      EXPECT_EQ(t->t_blocks->blk->blk_groupno, 1);
    }
  }
}

// Groups that get no collateral tranche: HMBS groups, note groups not fully associated, band
// groups without the XRS setting, unreferenced subset groups the settings ignore.
TEST(PseudoTranches, GroupsWithoutCollateralTranche) {
  struct Case {
    int8_t kind;
    int32_t pnote_mode;
    int32_t make_xrs;
    int32_t ignore;
    int8_t referenced;
    bool made;
  } cases[] = {
      {CMO_GROUP_HMBS, 0, 1, 0, 1, false},
      {CMO_GROUP_PNOTE, 0, 1, 0, 1, false},
      {CMO_GROUP_PNOTE, CMO_PNOTE_FULLY_ASSOCIATED, 1, 0, 1, true},
      {CMO_GROUP_XRS, 0, 0, 0, 1, false},
      {CMO_GROUP_XRS, 0, 1, 0, 1, true},
      {CMO_GROUP_XRS, 0, 1, 16, 0, false},
      {CMO_GROUP_XRS, 0, 1, 16, 1, true},
      {CMO_GROUP_SUBSET, 0, 0, 8, 0, false},
      {CMO_GROUP_SUBSET, 0, 0, 8, 1, true},
      {CMO_GROUP_SUBSET, 0, 0, 16, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " mode " << c.pnote_mode << " xrs "
                                    << c.make_xrs << " ignore " << c.ignore << " ref "
                                    << int(c.referenced));
    PseudoDeal d;
    d.deal.make_collat_tranche = 1;
    OCMOMISC settings{};
    settings.ocmomisc_make_xrs_tranche = c.make_xrs;
    d.deal.ocmomiscp = &settings;
    OCMOMISC_ALTEROPT opt{};
    opt.alto_ignore_descriptive_info = c.ignore;
    d.deal.alteropt = &opt;
    group *g = d.add_group(1, "XG", c.kind);
    g->gp_pnote_assoc_mode = c.pnote_mode;
    g->gp_referenced = c.referenced;
    char note[] = "N1";
    char *names[] = {note};
    if (c.kind == CMO_GROUP_PNOTE) {
      g->gp_pnote_names = names;
      g->gp_npnote_names = 1;
    }
    ASSERT_EQ(d.make(), 0) << d.msg();
    d.deal.alteropt = nullptr;
    g->gp_pnote_names = nullptr;
    g->gp_npnote_names = 0;
    EXPECT_EQ(d.tr("COLLAT_XG") != nullptr || d.tr("XG") != nullptr, c.made);
    EXPECT_TRUE(d.tr("COLLAT"));
  }
}

// A declared tranche bearing a collateral tranche's name stops the deal; when the error comes
// back, no tranche is made under the name.
TEST(PseudoTranches, ReservedNameFailure) {
  PseudoDeal d;
  d.deal.make_collat_tranche = 1;
  d.set_name(d.tranches.back().t_name, "COLLAT");
  EXPECT_NE(d.make(), 0);
  EXPECT_THAT(d.msg(), HasSubstr("CM_MAKE_COLLAT_TRANCHE: \"COLLAT\" already exists for some "
                                 "reason.  This name is reserved for Orvex use. Please modify "
                                 "existing bond name."));
  PseudoDeal again;
  again.deal.make_collat_tranche = 1;
  again.set_name(again.tranches.back().t_name, "COLLAT_G1");
  again.add_group(1, "G1");
  {
    TakingTrap trap(&again.deal);
    ASSERT_EQ(again.make(), 0) << again.msg();
    EXPECT_TRUE(trap.took("\"COLLAT_G1\" already exists"));
  }
  EXPECT_EQ(again.pseudo_names(), (std::vector<std::string>{"COLLAT"}));
}

// A collateral tranche is in its group's currency; without one, in none of its own.
TEST(PseudoTranches, CollateralTranchesTakeTheGroupCurrency) {
  PseudoDeal d;
  d.deal.make_collat_tranche = 1;
  currency_rec euro{};
  d.add_group(1, "G1")->run.gp_currency = &euro;
  ASSERT_EQ(d.make(), 0) << d.msg();
  ASSERT_NE(d.tr("COLLAT_G1"), nullptr);
  EXPECT_EQ(d.tr("COLLAT_G1")->t_currency, &euro);
  EXPECT_EQ(d.tr("COLLAT")->t_currency, nullptr);
  d.deal.v_groups[1]->run.gp_currency = nullptr;
}

// A group number without a group record is the group error; when it comes back, no tranche.
TEST(PseudoTranches, UnknownGroup) {
  PseudoDeal d;
  trp made = nullptr;
  EXPECT_NE(d.land([&] { made = cm_make_collat_tranche(&d.deal, 9, CMO_TK_COLLATERAL); }), 0);
  EXPECT_THAT(d.msg(), HasSubstr("can't find GROUP# 9"));
  TakingTrap trap(&d.deal);
  ASSERT_EQ(d.land([&] { made = cm_make_collat_tranche(&d.deal, 9, CMO_TK_COLLATERAL); }), 0);
  EXPECT_EQ(made, nullptr);
  EXPECT_TRUE(d.pseudo_names().empty());
}

// IRR, credit, expense and hedge tranches in that order before the collateral; a leg X of hedge
// H is H_X; NO_BUILD_TRANCHE expenses and credit enhancements get none; a credit tranche holds
// the enhancement's starting balance, full name and currency; the driver works once.
TEST(PseudoTranches, ItemTranchesInOrder) {
  PseudoDeal d;
  d.deal.make_collat_tranche = 1;
  d.irr("IRR \"EQ\" FULL_NAME \"Equity return\" OF \"A\" AT 12\n");
  d.credit("LOC", 1);
  credp rf = d.credit("RF", 0);
  rf->cr_starting_balance = 5000.0;
  rf->cr_full_name = cmo_copy_text(&d.deal, "Reserve account");
  currency_rec euro{};
  rf->cr_currency = &euro;
  d.credit("WRAP", 2)->cr_no_build_tranche = 1;
  d.expense("FEE", 250.0)->exp_full_name = cmo_copy_text(&d.deal, "Trustee fee");
  d.expense("SKIP", 0.0)->exp_no_build_tranche = 1;
  hedgep h = nullptr;
  ASSERT_EQ(d.land([&] { h = cm_add_new_hedge(&d.deal, "H"); }), 0) << d.msg();
  cm_add_hedge_leg(&d.deal, h, "X");
  cm_add_hedge_leg(&d.deal, h, "Y");
  ASSERT_EQ(d.make(), 0) << d.msg();
  EXPECT_EQ(d.pseudo_names(), (std::vector<std::string>{"EQ", "LOC", "RF", "FEE", "H", "H_X",
                                                        "H_Y", "COLLAT"}));
  EXPECT_EQ(d.tr("LOC")->t_kind, 6) << "5 + a letter of credit's kind";
  EXPECT_EQ(d.tr("LOC")->t_credp, d.credit_list[0]);
  EXPECT_EQ(d.credit_list[0]->cr_trancheno, d.tr("LOC")->t_trno) << "the credit knows its tranche";
  EXPECT_EQ(d.credit_list[1]->cr_trancheno, d.tr("RF")->t_trno);
  EXPECT_EQ(d.credit_list[2]->cr_trancheno, 0) << "NO_BUILD_TRANCHE: none";
  trp reserve = d.tr("RF");
  EXPECT_EQ(reserve->t_kind, 5);
  EXPECT_EQ(reserve->t_origbal, 5000.0);
  EXPECT_EQ(reserve->t_bal, 5000.0);
  EXPECT_EQ(reserve->t_bal_cdu, 5000.0);
  EXPECT_STREQ(reserve->t_full_name, "Reserve account");
  EXPECT_EQ(reserve->t_currency, &euro);
  EXPECT_EQ(d.tr("LOC")->t_origbal, 0.0);
  EXPECT_EQ(d.tr("LOC")->t_nblocks, 0) << "a credit's block comes from USE OF ECE";
  EXPECT_EQ(d.tr("H")->t_kind, CMO_TK_HEDGE);
  EXPECT_EQ(d.tr("H")->t_hedgep, h);
  EXPECT_EQ(d.tr("H_Y")->t_kind, CMO_TK_HEDGE_LEG);
  EXPECT_EQ(d.tr("H_Y")->t_hedge_legp, h->hg_legs->hl_next);
  trp fee = d.tr("FEE");
  EXPECT_EQ(fee->t_kind, CMO_TK_EXPENSE);
  EXPECT_STREQ(fee->t_full_name, "Trustee fee");
  EXPECT_EQ(fee->t_origbal, 250.0);
  EXPECT_EQ(fee->t_bal_cdu, 250.0);
  EXPECT_EQ(fee->t_factor, 1.0);
  ASSERT_EQ(fee->t_nblocks, 1);
  EXPECT_EQ(fee->t_blocks->blk, d.expense_records[0].exp_blkp) << "the expense's block, built now";
  EXPECT_EQ(fee->t_blocks->blk->blk_trp, fee);
  const size_t made = d.pseudo_names().size();
  ASSERT_EQ(d.make(), 0) << d.msg();
  ASSERT_EQ(d.land([&] { cm_pars_create_pseudo_tranches(&d.deal, CMO_RT_CREATE_PSEUDO_TRANCHES); }),
            0);
  EXPECT_EQ(d.pseudo_names().size(), made) << "made once per deal";
}

// The IRR tranche: the IRR's balance and coupon, interest only, and a block of its own with the
// embedded block's clock, balance and coupon, whose number the embedded block takes.
TEST(PseudoTranches, IrrTranche) {
  PseudoDeal d;
  d.deal.make_collat_tranche = 1;
  d.irr("IRR \"EQ\" OF \"A\" , \"B\" AT 12\n");
  ASSERT_EQ(d.make(), 0) << d.msg();
  trp t = d.tr("EQ");
  ASSERT_TRUE(t);
  cmo_irr *irr = cm_name_irrp(&d.deal, "EQ", 0, nullptr);
  EXPECT_EQ(t->t_kind, CMO_TK_IRR);
  EXPECT_EQ(t->t_irrp, irr);
  EXPECT_EQ(t->t_origbal, 4000.0) << "1000 + 3000";
  EXPECT_EQ(t->t_bal, 4000.0);
  EXPECT_EQ(t->t_factor, 1.0);
  EXPECT_EQ(t->t_coupon, 12.0);
  EXPECT_EQ(t->t_coupon2, 12.0);
  ASSERT_EQ(t->t_nblocks, 1);
  const trblk *link = t->t_blocks;
  EXPECT_EQ(link->prin_share, 0.0);
  EXPECT_EQ(link->int_share, 1.0);
  blkp b = link->blk;
  EXPECT_EQ(b->blk_no, 3);
  EXPECT_EQ(irr->irr_blk.blk_no, 3);
  EXPECT_EQ(b->blk_origbal, 4000.0);
  EXPECT_EQ(b->blk_notional_bal, 4000.0);
  EXPECT_EQ(b->blk_origcpn, 12.0);
  EXPECT_EQ(b->blk_base_stage.stage_nextpay, 20240225);
  EXPECT_EQ(b->blk_trp, t);
  EXPECT_EQ(b->blk_factor, 1.0);
}

// The name-conflict check of the item tranches: at MODERATE a tranche of the same name stops the
// deal, naming the kind and whether the other is a pseudo tranche; below it the duplicate is made.
TEST(PseudoTranches, NameConflicts) {
  struct Case {
    int32_t level;
    const char *taken_by; // "A" the declared tranche, "H" an earlier pseudo tranche
    const char *message;
  } cases[] = {
      {10, "A", "Hedge name \"A\" conflict with a tranche name"},
      {10, "H", "HedgeLeg name \"H_X\" conflict with a pseudo tranche name"},
      {1, "A", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message ? c.message : "below MODERATE");
    PseudoDeal d(c.level);
    d.deal.make_collat_tranche = 1;
    ASSERT_EQ(d.land([&] {
      if (c.taken_by[0] == 'H') cm_add_new_hedge(&d.deal, "H_X");
      hedgep h = cm_add_new_hedge(&d.deal, c.taken_by[0] == 'H' ? "H" : "A");
      if (c.taken_by[0] == 'H') cm_add_hedge_leg(&d.deal, h, "X");
    }),
              0);
    const int value = d.make();
    if (c.message) {
      EXPECT_NE(value, 0);
      EXPECT_THAT(d.msg(), HasSubstr(c.message));
      continue;
    }
    ASSERT_EQ(value, 0) << d.msg();
    EXPECT_EQ(d.pseudo_names(), (std::vector<std::string>{"A", "COLLAT"}));
  }
}

// Without a collateral tranche and CDO tests the deal gets none; CDO tests ask for the plain one.
TEST(PseudoTranches, WhetherPseudoTranchesAreWanted) {
  for (uint8_t cdo : {0, 1}) {
    PseudoDeal d;
    d.irr("IRR \"EQ\" OF \"A\" AT 12\n");
    d.deal.items.records.cdotests_on = cdo;
    ASSERT_EQ(d.make(), 0) << d.msg();
    EXPECT_EQ(d.pseudo_names().size(), cdo ? 2u : 0u);
    EXPECT_EQ(d.deal.make_collat_tranche, cdo);
    EXPECT_EQ(d.deal.pseudo.cmo_pseudo_tranches_made, 1);
  }
}

// A single-tranche request by full name (leading blanks skipped, trailing blanks ignored)
// becomes the tranche's short name, the request as given kept; a request naming no full name
// stays.
TEST(PseudoTranches, SingleTrancheByFullName) {
  struct Case {
    const char *request;
    const char *becomes;
    bool saved;
  } cases[] = {{"  Class A Notes", "A", true},
               {"Class A Notes   ", "A", true},
               {"ClassANotes", "ClassANotes", false},
               {"B", "B", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.request);
    PseudoDeal d;
    d.deal.make_collat_tranche = 1;
    std::string full = "Class A Notes ";
    d.tranches.front().t_full_name = full.data();
    d.deal.single_tranche = cmo_copy_text(&d.deal, c.request);
    ASSERT_EQ(d.make(), 0) << d.msg();
    d.tranches.front().t_full_name = nullptr;
    EXPECT_STREQ(d.deal.single_tranche, c.becomes);
    if (c.saved) {
      EXPECT_STREQ(d.deal.pseudo.cmo_partial_tranche_list_saved, c.request);
    } else {
      EXPECT_EQ(d.deal.pseudo.cmo_partial_tranche_list_saved, nullptr);
    }
  }
}

// The dispatcher makes them at the end of the deal file's records and for the
// CREATE_PSEUDO_TRANCHES record.
TEST(PseudoTranches, DispatcherSlots) {
  const cm_drive_slots &s = cm_drive_builtin_slots();
  EXPECT_EQ(s.record[CMO_RT_CREATE_PSEUDO_TRANCHES], &cm_pars_create_pseudo_tranches);
  {
    PseudoDeal end;
    end.deal.make_collat_tranche = 1;
    ASSERT_EQ(end.land([&] { s.stage[CM_STAGE_END_OF_CDI_RECORDS](&end.deal); }), 0) << end.msg();
    EXPECT_EQ(end.pseudo_names(), (std::vector<std::string>{"COLLAT"}))
        << "the end of the deal file's records";
  }
  PseudoDeal d;
  d.deal.make_collat_tranche = 1;
  ASSERT_EQ(d.dispatch("CREATE_PSEUDO_TRANCHES\n"), 0) << d.msg();
  EXPECT_EQ(d.pseudo_names(), (std::vector<std::string>{"COLLAT"}));
}

// The example of the deal-language guide, read through the dispatcher: the IRR tranche after the
// declared ones, COLLAT from CREATE_PSEUDO_TRANCHES, the class tranches from CROSSOVER on.
TEST(PseudoTranches, TheGuideExample) {
  DeclDeal d;
  d.deal.make_collat_tranche = 1;
  d.deal.settle_date = 20240115;
  d.deal.clock.curper_anchor_date = 20240125;
  d.deal.clock.clock_months = 1;
  d.add_group(0);
  cm_set_tolerance_defaults(&d.deal);
  cm_drive_slots slots = cm_drive_builtin_slots();
  slots.record[CMO_RT_CROSSOVER] = [](cmop, int32_t) { return 0; };
  d.deal.drive_slots = &slots;
  const int value = d.dispatch("TRANCHE \"A\" SEN\n"
                               "BLOCK 1000 AT 5 DELAY 24 NEXT 20240125\n"
                               "TRANCHE \"B\" SEN\n"
                               "BLOCK 3000 AT 6 DELAY 24 NEXT 20240125\n"
                               "IRR \"EQ\" OF \"A\" , \"B\" AT 12\n"
                               "CLASS \"SA\" = A\n"
                               "CLASS \"SB\" = B\n"
                               "CLASS \"ROOT\" WRITEDOWN_BAL SUBORD = \"SA\" \"SB\"\n"
                               "CREATE_PSEUDO_TRANCHES\n"
                               "CROSSOVER\n");
  d.made_blocks = d.deal.items.cmo_blkp_list;
  d.deal.drive_slots = nullptr;
  EXPECT_EQ(value, 0) << d.msg();
  std::vector<std::string> names;
  for (trp t = d.deal.items.cmo_trp_list; t; t = t->t_next)
    names.push_back(std::to_string(t->t_trno) + " " + cm_longname(&t->t_name));
  EXPECT_EQ(names, (std::vector<std::string>{"0 ", "1 A", "2 B", "3 EQ", "4 COLLAT", "5 SA",
                                             "6 SB"}));
  trp eq = d.tr("EQ");
  ASSERT_TRUE(eq && eq->t_blocks && eq->t_blocks->blk);
  EXPECT_EQ(eq->t_blocks->blk->blk_origbal, 4000.0);
  EXPECT_EQ(eq->t_coupon, 12.0);
  cm_free_irrs(&d.deal);
  cm_free_classes(&d.deal, &d.deal.items.cmo_classp_list);
  cm_free_class_vectors(&d.deal);
  cm_free_tolerances(&d.deal);
}
