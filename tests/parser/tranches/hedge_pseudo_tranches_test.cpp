// The pseudo tranches of hedges and legs, made by the driver after HEDGE records: names, kinds,
// block links, the tranche numbers the links become, the hedge's balance from its balance
// block's notional terms, the balance formula's trap and its restoring, the leg currency check,
// and the update-file BALANCE that finds the hedge's tranche again.
#include "parser/tranches/hedge_pseudo_tranches.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "deal/items/lookups.h"
#include "deal/runstate/two_currencies.h"
#include "parser/credit/hedge_fixture.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "parser/tranches/pseudo_tail.h"
#include "parser/tranches/pseudo_tranches.h"
#include "support/taking_trap.h"

namespace {

// The hedge deal whose driver makes the pseudo tranches (no groups, so no collateral tranche);
// what the driver made goes with the fixture.
struct HedgeTrancheDeal : HedgeDeal {
  explicit HedgeTrancheDeal(int32_t level = 0) : HedgeDeal(level) {
    deal.make_collat_tranche = 1;
  }
  ~HedgeTrancheDeal() { free_tranches_after(&deal, tranches.back()); }

  // Runs the driver; the jump value.
  int make() { return land([&] { cm_create_collat_credit_pseudo_tranches(&deal); }); }
  std::vector<std::string> pseudo_names() const { return tranche_names_after(tranches.back()); }
  trp tr(const char *name) { return cm_find_tranche_named(&deal, name); }
  // The block numbers the tranche links, in order.
  static std::vector<int32_t> links(const tranche *t) {
    std::vector<int32_t> out;
    for (const trblk *l = t->t_blocks; l; l = l->next) {
      EXPECT_NE(l->blk, nullptr) << "the link has its block";
      EXPECT_EQ(l->prin_share, 1.0);
      EXPECT_EQ(l->int_share, 1.0);
      out.push_back(l->blk_no);
    }
    return out;
  }
};

constexpr const char kFormulaLeg[] = " LEG F DEAL_PAYS FORMULA 1;";

// A hedge with a tranche leg (its block 5), a formula leg and no BALANCE: the default balance is
// a notional on the leg's tranche B (block 6); tranches numbered after the declared ones.
TEST(HedgePseudoTranches, HedgeAndLegTranches) {
  HedgeTrancheDeal d;
  ASSERT_EQ(d.dispatch("HEDGE SW TYPE CDS FULL_NAME \"Swap one\" LEG O DEAL_PAYS OPTIMAL_INTPMT B "
                       "LEG F DEAL_RECEIVES FORMULA 1;"),
            0)
      << d.msg();
  ASSERT_EQ(d.make(), 0) << d.msg();
  EXPECT_EQ(d.pseudo_names(), (std::vector<std::string>{"SW", "SW_O", "SW_F"}));
  hedgep h = d.find("SW");
  trp t = d.tr("SW"), o = d.tr("SW_O"), f = d.tr("SW_F");
  ASSERT_TRUE(h && t && o && f);
  EXPECT_EQ(t->t_kind, 13);
  EXPECT_EQ(t->t_hedgep, h);
  EXPECT_STREQ(t->t_full_name, "Swap one");
  EXPECT_EQ(HedgeTrancheDeal::links(t), std::vector<int32_t>{6}) << "the balance block";
  EXPECT_EQ(h->hg_balance_block, 3) << "the hedge's link is its tranche's number";
  EXPECT_EQ(t->t_origbal, 4000.0) << "NOTIONAL WITH TRANCHE B: B's one block";
  EXPECT_EQ(t->t_bal, 4000.0);
  EXPECT_EQ(t->t_bal_cdu, 4000.0);
  EXPECT_EQ(t->t_factor, 1.0);
  const blkp balance = d.block_no(6);
  EXPECT_EQ(balance->blk_origbal, 4000.0);
  EXPECT_EQ(balance->blk_curbal, 4000.0);
  EXPECT_NE(t->t_hist_vreported, nullptr) << "history vectors";

  const hleg *leg_o = h->hg_legs, *leg_f = leg_o->hl_next;
  EXPECT_EQ(o->t_kind, 12);
  EXPECT_EQ(o->t_hedge_legp, leg_o);
  EXPECT_EQ(HedgeTrancheDeal::links(o), std::vector<int32_t>{5}) << "the leg's own block";
  EXPECT_EQ(leg_o->hl_block, 4);
  EXPECT_EQ(f->t_hedge_legp, leg_f);
  EXPECT_EQ(f->t_nblocks, 0) << "a formula leg has no block";
  EXPECT_EQ(leg_f->hl_block, 5);
  EXPECT_NE(f->t_hist_vreported, nullptr);
  EXPECT_EQ(d.deal.items.cmo_ntranches, 5);
}

// The hedge's original balance, worked out by hand from the blocks' balances (A: 1000, 2000,
// 3000; B: 4000). A hedge without a balance block gets no link and no balance.
TEST(HedgePseudoTranches, BalanceFromTheBalanceBlock) {
  struct Case {
    const char *balance;
    double expected;
    std::vector<int32_t> links;
    std::function<void(HedgeDeal &)> setup;
    const char *reason;
  } cases[] = {
      {"BALANCE STARTING 5000 BALANCE NOTIONAL WITH FORMULA 100;", 5000.0, {5}, nullptr,
       "a STARTING balance with a formula is kept, the formula not evaluated"},
      {"BALANCE NOTIONAL WITH FORMULA 250 * 4;", 1000.0, {5}, nullptr,
       "the formula (the END formula of plain NOTIONAL WITH FORMULA) evaluated; the "
       "deal-language guide's example"},
      {"BALANCE NOTIONAL WITH FORMULA BEGIN 300 + 20;", 320.0, {5}, nullptr,
       "without END the BEGIN formula"},
      {"BALANCE NOTIONAL WITH FORMULA BEGIN 1; END 2 * 3;", 6.0, {5}, nullptr,
       "END before BEGIN"},
      {"BALANCE NOTIONAL WITH TRANCHE A", 6000.0, {5}, nullptr, "1000 + 2000 + 3000"},
      {"BALANCE NOTIONAL WITH TRANCHE A", 3000.0, {5},
       [](HedgeDeal &d) {
         d.blk(3)->blk_creation_date = 20240301;
         d.deal.clock.base_cdu_date = 20240201;
       },
       "a block created after the base update counts 0: 1000 + 2000"},
      {"BALANCE NOTIONAL WITH TRANCHE A + B", 10000.0, {5}, nullptr,
       "a list of tranches: 6000 + 4000"},
      {"BALANCE NOTIONAL WITH TRANCHE B", 0.0, {5},
       [](HedgeDeal &d) {
         d.blk(4)->blk_origbal = 0.0;
         d.blk(4)->blk_notional = 6;
       },
       "a tranche of schedule notionals may start at 0"},
      {"", 0.0, {}, nullptr, "no balance block: no link, no balance"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    HedgeTrancheDeal d;
    if (c.setup) c.setup(d);
    ASSERT_EQ(d.dispatch(std::string("HEDGE H TYPE CDS ") + c.balance + kFormulaLeg), 0)
        << d.msg();
    ASSERT_EQ(d.make(), 0) << d.msg();
    trp t = d.tr("H");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->t_origbal, c.expected);
    EXPECT_EQ(t->t_bal, c.expected);
    EXPECT_EQ(t->t_bal_cdu, c.expected);
    EXPECT_EQ(t->t_factor, c.expected > 0 ? 1.0 : 0.0);
    EXPECT_EQ(HedgeTrancheDeal::links(t), c.links);
    if (c.links.empty()) continue;
    const blkp b = d.block_no(5);
    EXPECT_EQ(b->blk_origbal, c.expected);
    EXPECT_EQ(b->blk_curbal, c.expected);
    EXPECT_EQ(b->blk_factor, 1.0);
    EXPECT_EQ(b->blk_cdi_factor, 1.0);
    EXPECT_EQ(b->blk_upd_factor, 1.0);
  }
}

// The messages of the balance and the leg currency, each verbatim; the graded ones only at their
// level, and below it the tranche is made.
TEST(HedgePseudoTranches, BalanceMessages) {
  struct Case {
    const char *balance;
    int32_t level; // 0: fatal at every level
    const char *message;
    std::function<void(HedgeDeal &)> setup;
  } cases[] = {
      {"BALANCE STARTING 5000", 0,
       "For deal HEDGEDEAL HEDGE \"H\" BALANCE STARTING requires BALANCE NOTIONAL WITH FORMULA ",
       nullptr},
      {"BALANCE NOTIONAL WITH TRANCHE B", 0,
       "For deal HEDGEDEAL HEDGE \"H\" BALANCE NOTIONAL WITH TRANCHE refers to the tranche with 0 "
       "original balance ",
       [](HedgeDeal &d) { d.blk(4)->blk_origbal = 0.0; }},
      {"BALANCE NOTIONAL WITH FORMULA DBAL;", 0,
       "error in evaluating BALANCE formula for origbal for Hedge \"H\". use explicit BALANCE "
       "STARTING val. Reason: CMOSYMBL: symbol \"DBAL\" is not supported yet",
       nullptr},
      {"BALANCE NOTIONAL WITH FORMULA BEGIN 100; BALANCE NOTIONAL WITH TRANCHE B", 10,
       "For deal HEDGEDEAL HEDGE \"H\" BALANCE NOTIONAL WITH FORMULA and BALANCE NOTIONAL WITH "
       "TRANCHE could not be combined  ",
       nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    const std::string text = std::string("HEDGE H TYPE CDS ") + c.balance + kFormulaLeg;
    {
      HedgeTrancheDeal d(c.level);
      if (c.setup) c.setup(d);
      ASSERT_EQ(d.dispatch(text), 0) << d.msg();
      EXPECT_NE(d.make(), 0);
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
      EXPECT_EQ(d.deal.errtrap, nullptr) << "no trap left behind";
    }
    if (c.level == 0) continue;
    HedgeTrancheDeal below(c.level - 1);
    ASSERT_EQ(below.dispatch(text), 0) << below.msg();
    ASSERT_EQ(below.make(), 0) << below.msg();
    EXPECT_EQ(below.tr("H")->t_origbal, 100.0) << "the formula's balance";
  }
}

// A failing formula whose error a trap takes: the hedge's message reaches the caller's trap, the
// caller's trap is back afterwards, and later evaluations report their own errors and values.
TEST(HedgePseudoTranches, TheBalanceTrapIsPutBack) {
  HedgeTrancheDeal d;
  ASSERT_EQ(d.dispatch("HEDGE H TYPE CDS BALANCE NOTIONAL WITH FORMULA DBAL + 5;" +
                       std::string(kFormulaLeg) +
                       "\nHEDGE G TYPE CDS BALANCE NOTIONAL WITH FORMULA 7 * 6;" + kFormulaLeg),
            0)
      << d.msg();
  TakingTrap trap(&d.deal);
  ASSERT_EQ(d.make(), 0) << d.msg();
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_EQ(trap.messages[0], "error in evaluating BALANCE formula for origbal for Hedge \"H\". "
                              "use explicit BALANCE STARTING val. Reason: CMOSYMBL: symbol "
                              "\"DBAL\" is not supported yet");
  EXPECT_EQ(d.deal.errtrap, &TakingTrap::take);
  EXPECT_EQ(d.deal.errtrap_arg, &trap);
  EXPECT_EQ(d.pseudo_names(), (std::vector<std::string>{"H", "H_F", "G", "G_F"}))
      << "the deal goes on after the taken error";
  EXPECT_EQ(d.tr("G")->t_origbal, 42.0) << "the next hedge's formula evaluates";

  exprp e = cm_pars_expr_str(&d.deal, "DBAL");
  ASSERT_NE(e, nullptr);
  cm_eval_expr(&d.deal, e);
  free_expr_unlink(e);
  ASSERT_EQ(trap.messages.size(), 2u);
  EXPECT_EQ(trap.messages[1], "CMOSYMBL: symbol \"DBAL\" is not supported yet")
      << "a later failure is no hedge's";
}

// NO_BUILD_TRANCHE gives no tranche and a link of 0; a deal that wants no pseudo tranches sets
// every hedge's and leg's link to 0.
TEST(HedgePseudoTranches, HedgesWithoutTranches) {
  HedgeTrancheDeal d;
  ASSERT_EQ(d.dispatch("HEDGE N TYPE TRS NO_BUILD_TRANCHE LEG F DEAL_PAYS FORMULA 1;\n"
                       "HEDGE H TYPE CDS LEG O DEAL_PAYS INTPMT B"),
            0)
      << d.msg();
  ASSERT_EQ(d.find("N")->hg_balance_block, CMO_HEDGE_NO_BUILD);
  ASSERT_EQ(d.make(), 0) << d.msg();
  EXPECT_EQ(d.pseudo_names(), (std::vector<std::string>{"H", "H_O"}));
  EXPECT_EQ(d.find("N")->hg_balance_block, 0);
  EXPECT_EQ(d.find("N")->hg_legs->hl_block, 0) << "the legs of an unbuilt hedge keep no link";

  HedgeTrancheDeal none;
  none.deal.make_collat_tranche = 0;
  ASSERT_EQ(none.dispatch("HEDGE H TYPE CDS LEG O DEAL_PAYS OPTIMAL_INTPMT B"), 0) << none.msg();
  hedgep h = none.find("H");
  ASSERT_LT(h->hg_balance_block, 0);
  ASSERT_LT(h->hg_legs->hl_block, 0);
  ASSERT_EQ(none.make(), 0) << none.msg();
  EXPECT_TRUE(none.pseudo_names().empty());
  EXPECT_EQ(h->hg_balance_block, 0);
  EXPECT_EQ(h->hg_legs->hl_block, 0);
}

// Names past 20 characters take the long-name form, for the hedge and for "<hedge>_<leg>".
TEST(HedgePseudoTranches, LongNames) {
  HedgeTrancheDeal d;
  const std::string hedge = "A_HEDGE_OF_21_LETTERS";
  ASSERT_EQ(hedge.size(), 21u);
  ASSERT_EQ(d.dispatch("HEDGE " + hedge + " TYPE CDS LEG LEG_ONE DEAL_PAYS FORMULA 1;"), 0)
      << d.msg();
  ASSERT_EQ(d.make(), 0) << d.msg();
  EXPECT_EQ(d.pseudo_names(), (std::vector<std::string>{hedge, hedge + "_LEG_ONE"}));
  for (trp t = d.tranches.back().t_next; t; t = t->t_next)
    EXPECT_EQ(t->t_name.text[0], '@') << cm_longname(&t->t_name);
}

// At EXTENDED a leg in a currency other than its tranche's (or, when the tranche has none, the
// deal's) is reported; a deal without any currency has nothing to compare with.
TEST(HedgePseudoTranches, LegCurrencyCheck) {
  enum Tranche { NONE, USD, EUR };
  struct Case {
    Tranche tranche, deal_currency;
    int32_t level;
    bool reported;
  } cases[] = {
      {USD, NONE, 12, true},  {EUR, NONE, 12, false}, {NONE, USD, 12, true},
      {NONE, EUR, 12, false}, {NONE, NONE, 12, false}, {USD, NONE, 11, false},
      {EUR, USD, 12, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.tranche << " " << c.deal_currency << " " << c.level);
    TwoCurrencies<HedgeTrancheDeal> d(c.level);
    auto pick = [&](Tranche which) -> currency_rec * {
      return which == USD ? d.usd : which == EUR ? d.eur : nullptr;
    };
    d.tranches[2].t_currency = pick(c.tranche);
    ASSERT_EQ(d.dispatch("HEDGE H TYPE CDS LEG P CURRENCY EUR DEAL_PAYS INTPMT B "
                         "LEG F CURRENCY EUR DEAL_PAYS FORMULA 1;"),
              0)
        << d.msg();
    ASSERT_EQ(d.find("H")->hg_legs->hl_currency, d.eur) << "the leg's CURRENCY";
    d.deal.run.deal_currency = pick(c.deal_currency);
    const int value = d.make();
    d.tranches[2].t_currency = nullptr;
    if (!c.reported) {
      EXPECT_EQ(value, 0) << d.msg();
      EXPECT_EQ(d.pseudo_names().size(), 3u);
      continue;
    }
    EXPECT_NE(value, 0);
    EXPECT_NE(d.msg().find("For deal HEDGEDEAL hedge H leg P currency EUR does not match "
                           "referred tranche \"B\" currency USD "),
              std::string::npos)
        << d.msg();
  }
}

// After the pseudo tranches, an update file's BALANCE finds the hedge's balance block through the
// hedge's tranche: STARTING counts only under an END formula; a hedge whose tranche has no
// block skips the rest of its record.
TEST(HedgePseudoTranches, UpdateFileBalance) {
  HedgeTrancheDeal d;
  ASSERT_EQ(d.dispatch("HEDGE E TYPE CDS BALANCE NOTIONAL WITH FORMULA BEGIN 100; END 200;" +
                       std::string(kFormulaLeg) +
                       "\nHEDGE G TYPE CDS BALANCE NOTIONAL WITH FORMULA BEGIN 300;" + kFormulaLeg +
                       "\nHEDGE N TYPE CDS" + kFormulaLeg),
            0)
      << d.msg();
  ASSERT_EQ(d.make(), 0) << d.msg();
  const blkp end_block = d.block_no(5), begin_block = d.block_no(6);
  EXPECT_EQ(end_block->blk_origbal, 200.0);
  EXPECT_EQ(begin_block->blk_origbal, 300.0);
  hleg *leg_n = d.find("N")->hg_legs;
  ASSERT_EQ(d.dispatch("HEDGE E BALANCE STARTING 9\n"
                       "HEDGE G BALANCE STARTING 8\n"
                       "HEDGE N BALANCE STARTING 7 LEG F SHORTFALL 30",
                       CMO_PARSE_UPDATE_FILE),
            0)
      << d.msg();
  EXPECT_EQ(end_block->blk_origbal, 9.0);
  EXPECT_EQ(begin_block->blk_origbal, 300.0) << "read and dropped";
  EXPECT_EQ(leg_n->hl_cdu_shortfall, 0.0) << "the rest of the record skipped";
}

} // namespace
