// DEFINE PSEUDO_TRANCHE: the five kinds, the blocks they make or adjust, the keywords each kind
// allows, the span of class blocks, the shares of COMBO components, and the refusals.
#include "parser/define/define_pseudo_tranche.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/classes.h"
#include "deal/items/expenses.h"
#include "deal/items/group_record.h"
#include "deal/items/hedges.h"
#include "deal/items/lookups.h"
#include "deal/record/teardown.h"
#include "parser/define/define_fixture.h"
#include "parser/tranches/expense_records.h"
#include "parser/tranches/pseudo_tail.h"

namespace {

// The level at which the kinds' keyword lists are checked.
constexpr int32_t kModerate = CMO_ERRCHK_MODERATE;

// The define deal (tranche A over blocks 1 and 2, tranche B over block 3) with a class C over
// block 1, whose clock the class pseudo-tranche block copies; the blocks and tranches the
// records append are released with the fixture.
struct PseudoDeal : DefineDeal {
  classp c;
  explicit PseudoDeal(int32_t level = kModerate) : DefineDeal(level) {
    c = add_class("C", {1});
    blk(1)->blk_delay = 45;
    blk(1)->blk_base_stage.stage_nextpay = 20240125;
    blk(1)->blk_base_stage.stage_freq = blk(1)->blk_cur_freq = 3;
    blk(1)->blk_groupno = 1;
  }
  ~PseudoDeal() {
    blkp extra = blk(3)->blk_next;
    blk(3)->blk_next = nullptr;
    while (extra) {
      blkp next = extra->blk_next;
      cmo_free_blkp(&deal, &extra);
      extra = next;
    }
    free_tranches_after(&deal, tranches.back());
    cm_free_expenses(&deal, &deal.items.cmo_expenses);
  }
  trp combo() { return tranches.back().t_next; }
};

} // namespace

TEST(PseudoTrancheDefine, ClassBlocks) {
  struct Case {
    const char *record;
    int32_t span;      // months
    uint8_t freq;      // the block's months per period
    double origbal;
    const char *reason;
  };
  // 45 days back from 20240125 on the 30/360 calendar is 20231210: one whole month.
  const Case cases[] = {
      {"DEFINE PSEUDO_TRANCHE CLASS C FREQ M\n", 2, 1, 0.0,
       "its own frequency plus the months of the copied delay"},
      {"DEFINE PSEUDO_TRANCHE CLASS C\n", 1, 3, 0.0,
       "without FREQ the span is the delay months alone; the clock keeps the class's frequency"},
      {"DEFINE PSEUDO_TRANCHE CLASS C DELAY 0 FREQ Q\n", 3, 3, 0.0, "no delay: the frequency"},
      {"DEFINE PSEUDO_TRANCHE CLASS C NOTIONAL\n", 1, 3, 0.001, "a notional class block"},
  };
  for (const Case &k : cases) {
    PseudoDeal d;
    ASSERT_EQ(d.dispatch(k.record), 0) << k.reason << ": " << d.msg();
    const blkp b = d.c->class_pseudo_blkp;
    ASSERT_NE(b, nullptr) << k.reason;
    EXPECT_EQ(b, d.blk(3)->blk_next) << "appended to the deal's blocks";
    EXPECT_EQ(b->blk_no, 4) << "numbered with the new block count";
    EXPECT_EQ(d.deal.items.cmo_nblocks, 4);
    EXPECT_EQ(b->blk_pay_lag_months, k.span) << k.reason;
    EXPECT_EQ(b->blk_cur_freq, k.freq) << k.reason;
    EXPECT_EQ(b->blk_origbal, k.origbal) << k.reason;
    EXPECT_EQ(b->blk_classp, d.c);
    EXPECT_EQ(b->blk_groupno, 1) << "the class's group";
    EXPECT_EQ(b->blk_base_stage.stage_nextpay, 20240125);
    EXPECT_GE(d.deal.blocks.cmo_max_pay_lag_months, k.span) << "the deal's largest span";
  }
}

TEST(PseudoTrancheDefine, RefusedRecords) {
  struct Case {
    const char *records;
    const char *message;
  };
  const Case cases[] = {
      {"DEFINE PSEUDO_TRANCHE TRANCHE A\n", "Not a valid keyword"},
      {"DEFINE PSEUDO_TRANCHE CLASS NOSUCH\n", "class \"NOSUCH\" not defined yet"},
      {"DEFINE PSEUDO_TRANCHE CLASS EMPTY\n", "class \"EMPTY\" not declared yet"},
      {"DEFINE PSEUDO_TRANCHE CLASS C\nDEFINE PSEUDO_TRANCHE CLASS C\n",
       "PSEUDO_TRANCHE CLASS \"C\" already defined"},
      {"DEFINE PSEUDO_TRANCHE CLASS C COUPON_FIX 5\n", "COUPON_FIX"},
      {"DEFINE PSEUDO_TRANCHE HEDGE_NET \"NOH\"\n", "hedge \"NOH\" not defined yet"},
      {"DEFINE PSEUDO_TRANCHE HEDGE_NET \"H\" NOTIONAL\n", "NOTIONAL"},
      {"DEFINE PSEUDO_TRANCHE COMBO A = B\n", "TRANCHE \"A\" already defined"},
      {"DEFINE PSEUDO_TRANCHE COMBO AB = A + NOSUCH\n", "TRANCHE \"NOSUCH\" not defined"},
      {"DEFINE PSEUDO_TRANCHE COMBO AB = A + AB\n", "TRANCHE \"AB\" can't be component of itself"},
      {"DEFINE PSEUDO_TRANCHE EXPENSE \"NOEXP\"\n", "expense \"NOEXP\" not defined yet"},
      {"DEFINE PSEUDO_TRANCHE COLLAT GROUP \"G1\"\nDEFINE PSEUDO_TRANCHE COLLAT GROUP \"G1\"\n",
       "PSEUDO_TRANCHE COLLAT already defined for group 1"},
  };
  for (const Case &k : cases) {
    PseudoDeal d;
    d.add_class("EMPTY", {});
    d.deal.items.cmo_nclasses = 2;
    cm_add_new_hedge(&d.deal, "H");
    EXPECT_NE(d.dispatch(k.records), 0) << k.records;
    EXPECT_NE(d.msg().find(k.message), std::string::npos) << k.records << ": " << d.msg();
  }
  PseudoDeal d;
  d.c->class_no_build_tranche = 1;
  EXPECT_NE(d.dispatch("DEFINE PSEUDO_TRANCHE CLASS C\n"), 0);
  EXPECT_NE(d.msg().find("could not be defined for class with NO_BUILD_TRANCHE"),
            std::string::npos)
      << d.msg();
  PseudoDeal ahead;
  ahead.tranches[1].t_declared = 'c';
  EXPECT_NE(ahead.dispatch("DEFINE PSEUDO_TRANCHE COMBO AB = B\n"), 0);
  EXPECT_NE(ahead.msg().find("Tranche \"B\" must be declared prior to being used in DEFINE "
                             "PSEUDO_TRANCHE COMBO"),
            std::string::npos)
      << ahead.msg();
}

// A COMBO takes copies of its components' block links with the component shares laid over the
// links' own shares, and keeps the components in order.
TEST(PseudoTrancheDefine, ComboComponents) {
  PseudoDeal d;
  d.links[1].prin_share = 0.5; // tranche A takes half of block 2's principal
  ASSERT_EQ(d.dispatch("DEFINE PSEUDO_TRANCHE COMBO AB = PCT 50 100 OF A , B\n"), 0) << d.msg();
  const trp t = d.combo();
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->t_name.text, "AB");
  EXPECT_EQ(t->t_kind, CMO_TK_COMBO);
  EXPECT_EQ(t->t_kind2, CMO_TK2_COMBO);
  EXPECT_EQ(t->t_declared, 0);
  ASSERT_EQ(t->t_nblocks, 3);
  struct Link {
    int32_t blk_no;
    double prin, interest;
  };
  const Link expected[] = {{1, 0.5, 1.0}, {2, 0.25, 1.0}, {3, 1.0, 1.0}};
  const trblk *l = t->t_blocks;
  for (const Link &e : expected) {
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->blk_no, e.blk_no);
    EXPECT_DOUBLE_EQ(l->prin_share, e.prin) << e.blk_no;
    EXPECT_DOUBLE_EQ(l->int_share, e.interest) << e.blk_no;
    l = l->next;
  }
  EXPECT_EQ(l, nullptr);
  const cmo_combo_comp *comp = t->t_combo_comps;
  ASSERT_NE(comp, nullptr);
  EXPECT_EQ(comp->comp_trp, &d.tranches[0]);
  EXPECT_DOUBLE_EQ(comp->prin_share, 0.5);
  EXPECT_DOUBLE_EQ(comp->int_share, 1.0);
  ASSERT_NE(comp->next, nullptr);
  EXPECT_EQ(comp->next->comp_trp, &d.tranches[1]);
  EXPECT_DOUBLE_EQ(comp->next->prin_share, 1.0);
  EXPECT_EQ(comp->next->next, nullptr);
}

// COLLAT gives the group a block of its own outside the deal's list, with the first block's
// clock; a second definition replaces it after the SERIOUS report.
TEST(PseudoTrancheDefine, CollateralBlocks) {
  {
    PseudoDeal d(0);
    ASSERT_EQ(d.dispatch("DEFINE PSEUDO_TRANCHE COLLAT GROUP \"G1\" DELAY 24\n"
                         "DEFINE PSEUDO_TRANCHE COLLAT GROUP \"G1\" DELAY 19\n"
                         "DEFINE PSEUDO_TRANCHE COLLAT\n"),
              0)
        << d.msg();
    const group *g1 = cm_group_at(&d.deal, 1);
    ASSERT_NE(g1->gp_collat_pseudo_blkp, nullptr);
    EXPECT_EQ(g1->gp_collat_pseudo_blkp->blk_delay, 19) << "the later definition holds";
    EXPECT_EQ(g1->gp_collat_pseudo_blkp->blk_collat_pseudo, 1);
    EXPECT_EQ(g1->gp_collat_pseudo_blkp->blk_base_stage.stage_nextpay, 20240125);
    const group *g0 = cm_group_at(&d.deal, 0);
    ASSERT_NE(g0->gp_collat_pseudo_blkp, nullptr);
    EXPECT_EQ(g0->gp_collat_pseudo_blkp->blk_delay, 45) << "the first block's delay";
    EXPECT_EQ(d.blk(3)->blk_next, nullptr) << "not in the deal's block list";
    EXPECT_EQ(d.deal.items.cmo_nblocks, 3);
  }
  PseudoDeal d;
  d.deal.items.cmo_blkp_list = nullptr;
  EXPECT_NE(d.dispatch("DEFINE PSEUDO_TRANCHE COLLAT\n"), 0);
  EXPECT_NE(d.msg().find("can only be defined after first real tranche declaration"),
            std::string::npos)
      << d.msg();
  d.deal.items.cmo_blkp_list = d.blk(1);
}

// HEDGE_NET reads its keywords into the block the hedge is attached to, or, without one, into a
// scratch block that is dropped.
TEST(PseudoTrancheDefine, HedgeNetBlocks) {
  PseudoDeal d;
  hedgep attached = cm_add_new_hedge(&d.deal, "H1");
  attached->hg_balance_block = -3;
  hedgep by_tranche = cm_add_new_hedge(&d.deal, "H2");
  by_tranche->hg_balance_block = 1;
  cm_add_new_hedge(&d.deal, "H3");
  ASSERT_EQ(d.dispatch("DEFINE PSEUDO_TRANCHE HEDGE_NET \"H1\" DELAY 7\n"
                       "DEFINE PSEUDO_TRANCHE HEDGE_NET \"H2\" DELAY 9\n"
                       "DEFINE PSEUDO_TRANCHE HEDGE_NET \"H3\" DELAY 11\n"),
            0)
      << d.msg();
  EXPECT_EQ(d.blk(3)->blk_delay, 7) << "a negated block number";
  EXPECT_EQ(d.blk(1)->blk_delay, 9) << "a tranche number: its first block";
  EXPECT_EQ(d.blk(3)->blk_next, nullptr) << "the scratch block is no deal block";
}

// EXPENSE: the expense's block, built on first use, takes the keywords and its span.
TEST(PseudoTrancheDefine, ExpenseBlocks) {
  PseudoDeal d;
  expp e = cm_name_expp(&d.deal, "FEE", 1, nullptr);
  ASSERT_NE(e, nullptr);
  e->exp_defined = 1;
  ASSERT_EQ(d.dispatch("DEFINE PSEUDO_TRANCHE EXPENSE \"FEE\" FREQ Q\n"), 0) << d.msg();
  ASSERT_NE(e->exp_blkp, nullptr);
  EXPECT_EQ(e->exp_blkp->blk_cur_freq, 3);
  EXPECT_EQ(e->exp_blkp->blk_pay_lag_months, 3) << "no delay: the span is the frequency";
  e->exp_no_build_tranche = 1;
  EXPECT_NE(d.dispatch("DEFINE PSEUDO_TRANCHE EXPENSE \"FEE\"\n"), 0);
  EXPECT_NE(d.msg().find("PSEUDO_TRANCHE EXPENSE \"FEE\" could not be defined for expense with "
                         "NO_BUILD_TRANCHE"),
            std::string::npos)
      << d.msg();
  expp undeclared = cm_name_expp(&d.deal, "LATER", 1, nullptr);
  ASSERT_NE(undeclared, nullptr);
  EXPECT_NE(d.dispatch("DEFINE PSEUDO_TRANCHE EXPENSE \"LATER\"\n"), 0);
  EXPECT_NE(d.msg().find("expense \"LATER\" not declared yet"), std::string::npos) << d.msg();
}
