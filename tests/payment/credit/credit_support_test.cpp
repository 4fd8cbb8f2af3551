// Credit support of a small senior/subordinate deal: the class support amounts and percentages
// down a SUBORD and a PRORATA tree, the group OC, the block and tranche records for the
// original, latest and current slots, the once-a-period recomputation, the record hand-out with
// its reasons, and the numeric helpers (percentage rounding, loss reach across groups, the OC_Y,
// crossed and related-PO factors, the copy rule).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "clock/child_clock.h"
#include "deal/items/block_principal.h"
#include "deal/items/block_records.h"
#include "deal/items/class_relations.h"
#include "deal/items/credits.h"
#include "deal/items/dealrefs.h"
#include "deal/items/definevar.h"
#include "deal/items/exchanges.h"
#include "deal/items/item_model.h"
#include "deal/record/deal_alloc.h"
#include "util/thlock.h"
#include "deal/threads/thread_control.h"
#include "deal/runstate/period_run_fields.h"
#include "expr/parseval.h"
#include "payment/credit/class_support.h"
#include "payment/credit/basis_amounts.h"
#include "payment/credit/credit_basis.h"
#include "payment/credit/credsupp_state.h"
#include "deal/items/oc_structures.h"
#include "payment/credit/group_overcollat.h"
#include "payment/credit/oc_value_target.h"
#include "payment/credit/pari_passu.h"
#include "payment/credit/paripassu_amounts.h"
#include "payment/credit/pro_rata_by_group.h"
#include "payment/credit/referenced_credsupp.h"
#include "payment/credit/related_tranches.h"
#include "payment/credit/scale_factors.h"
#include "payment/credit/structural_balances.h"
#include "payment/credit/support_formula.h"
#include "payment/credit/tranche_credit_support.h"
#include "payment/credit/tranche_credsupp_query.h"
#include "payment/support/class_tree_refresh.h"
#include "payment/writedowns/writedown_state.h"
#include "support/taking_trap.h"

namespace {

constexpr double kTol = 1e-6;

// Tranches A, B and C of one block each (1,000,000, 500,000 and 250,000), leaf classes over
// them and a root class over the leaves with the writedown type given (SUBORD: A senior to B
// senior to C). Group 0 holds 2,000,000 of collateral at issue and 1,900,000 now; the deal
// measures support against that collateral (AMB_COLLBAL, the basis of a deal without
// CREDIT_SUPPORT_BASIS).
struct SupportDeal : ItemModel {
  std::vector<classp> tops;
  classp a = nullptr, b = nullptr, c = nullptr, root = nullptr;

  explicit SupportDeal(uint8_t root_type = CMO_WDBAL_SUBORD) : ItemModel("", 0) {
    deal.deal_name = "CREDSUPP";
    const double bal[3] = {1000000.0, 500000.0, 250000.0};
    const char *names[3] = {"A", "B", "C"};
    for (int32_t i = 0; i < 3; ++i) {
      trp t = add_tranche(i + 1, names[i], 1);
      block &k = *blk(i + 1);
      k.blk_origbal = k.blk_curbal = k.blk_latest_bal = bal[i];
      for (cmo_cs_record *&r : t->t_cs_records) r = cmo_alloc_record<cmo_cs_record>(&deal);
    }
    build_vblocks(3);
    a = leaf("A", 1);
    b = leaf("B", 2);
    c = leaf("C", 3);
    root = add_class("ROOT", {}, {a, b, c});
    root->class_writedown_bal = root_type;
    deal.items.cmo_root_classp = root;
    tops = {root};
    deal.items.cmo_vtop_classes = tops.data();
    deal.items.cmo_ntop_classes = 1;
    deal.credit_model.cmo_credit_support_basis = 5;
    allocate_matrix(&deal, &deal.credit_model.cmo_class_relations, deal.items.cmo_nclasses + 1);
    group *g = add_group(0);
    g->gp_orig_bal = 2000000.0;
    EXPECT_NE(g->run.gp_mb.mb_vbalance, nullptr);
    if (g->run.gp_mb.mb_vbalance) g->run.gp_mb.mb_vbalance[0] = 1900000.0;
    refresh();
  }
  ~SupportDeal() { deal.items.cmo_vtop_classes = nullptr; }
  classp leaf(const char *name, int32_t blockno) {
    classp k = add_class(name, {blockno});
    k->class_writedown_bal = CMO_WDBAL_PRORATA;
    return k;
  }
  void refresh() { cm_refresh_class_trees(&deal, nullptr, CMO_REFRESH_ORIG | CMO_REFRESH_CUR); }
  cm_class_support &cs(classp k) { return cm_class_cs(&deal, k); }
  cmo_credsupp &tr(int32_t no, int32_t mode) {
    return *cm_tranche_credsupp_rec(&tranches[static_cast<size_t>(no - 1)], mode, 0);
  }
  int open() {
    return land([&] { cm_credit_support_at_open(&deal); });
  }
  // Tranche C declared CREDIT_SUPPORT_FROM_CHILD_DEAL to tranche A of the reference's child.
  trp from_child(cmo_dealref *ref) {
    trp t = &tranches[2];
    t->t_cs_flags |= 0x100;
    t->t_cs_childref = ref;
    t->t_cs_childref_trname = cmo_copy_text(&deal, "A"); // released with the tranche
    return t;
  }
};

// Support percentages rounded to a unit: the nearest multiple, halves upward; no unit leaves
// the percentage as it is.
TEST(CreditSupportRounding, NearestMultipleHalvesUp) {
  struct Case {
    double pct, unit, expected;
  } cases[] = {
      {7.25, 0.5, 7.5},    {7.24, 0.5, 7.0},     {12.26, 0.5, 12.5}, {12.24, 0.5, 12.0},
      {12.24, 0.0, 12.24}, {12.24, -1.0, 12.24}, {3.3, 0.25, 3.25},
  };
  for (const Case &k : cases)
    EXPECT_NEAR(cm_round_credit_support_pct(k.pct, k.unit), k.expected, 1e-12)
        << k.pct << " by " << k.unit;
}

// A SUBORD parent: the most junior child has the parent's own subordinate amount (none at the
// top), each more senior child the support balance and support of the child below it; the
// percentage is over the parent's basis (the collateral: 2,000,000 at issue, 1,900,000 at the
// latest update).
TEST(ClassSupport, SubordinateChildrenStackTheirJuniors) {
  SupportDeal d;
  ASSERT_EQ(d.open(), 0) << d.msg();
  struct Case {
    const char *name;
    classp k;
    double subord;
  } cases[] = {{"C", d.c, 0.0}, {"B", d.b, 250000.0}, {"A", d.a, 750000.0}};
  for (const Case &k : cases) {
    EXPECT_NEAR(d.cs(k.k).class_subord_orig, k.subord, kTol) << k.name;
    EXPECT_NEAR(d.cs(k.k).class_subord_latest, k.subord, kTol) << k.name;
    EXPECT_NEAR(d.cs(k.k).class_orig_support_pct, k.subord * 100.0 / 2000000.0, kTol) << k.name;
    EXPECT_NEAR(d.cs(k.k).class_latest_support_pct, k.subord * 100.0 / 1900000.0, kTol) << k.name;
  }
  EXPECT_NEAR(d.cs(d.root).class_support_basis_orig, 2000000.0, kTol);
  EXPECT_NEAR(d.root->class_support_basis_val, 1900000.0, kTol);
}

// Children of a PRORATA parent are no juniors of each other: each takes the parent's amount.
TEST(ClassSupport, ProRataChildrenShareTheParentsAmount) {
  SupportDeal d(CMO_WDBAL_PRORATA);
  ASSERT_EQ(d.open(), 0) << d.msg();
  for (classp k : {d.a, d.b, d.c}) {
    EXPECT_NEAR(d.cs(k).class_subord_orig, 0.0, kTol) << k->class_name.text;
    EXPECT_NEAR(d.cs(k).class_orig_support_pct, 0.0, kTol) << k->class_name.text;
  }
}

// A rounding unit on the class rounds the stored percentage.
TEST(ClassSupport, RoundingUnitOfTheClass) {
  SupportDeal d;
  d.b->class_credit_support_pct_rounding = 0.5;
  ASSERT_EQ(d.open(), 0) << d.msg();
  EXPECT_NEAR(d.cs(d.b).class_orig_support_pct, 12.5, 1e-12);
  EXPECT_NEAR(d.cs(d.b).class_latest_support_pct, 13.0, 1e-12) << "13.16 to the half point";
}

// The group's OC is its collateral less the balances of the blocks it backs: 2,000,000 -
// 1,750,000 at issue, 1,900,000 - 1,750,000 now.
TEST(GroupOvercollateralisation, CollateralLessBlockBalances) {
  SupportDeal d;
  ASSERT_EQ(d.land([&] { cm_calc_group_overcollat(&d.deal, 5); }), 0) << d.msg();
  EXPECT_NEAR(get_group_oc(&d.deal, 0, 1), 250000.0, kTol);
  EXPECT_NEAR(get_group_oc(&d.deal, 0, 4), 150000.0, kTol);
  EXPECT_NEAR(get_group_oc(&d.deal, 0, 16), 150000.0, kTol);
  EXPECT_NEAR(cm_group_cs(&d.deal, 0).grp_blockbal_orig, 1750000.0, kTol);
}

// A tranche's record is its block's: support = subordinate amount + OC, over the basis.
TEST(TrancheCreditSupport, RecordsOfTheOriginalAndLatestSlots) {
  SupportDeal d;
  ASSERT_EQ(d.open(), 0) << d.msg();
  struct Case {
    int32_t tranche, mode;
    double subord, oc, basis;
  } cases[] = {
      {1, 1, 750000.0, 250000.0, 2000000.0}, {2, 1, 250000.0, 250000.0, 2000000.0},
      {3, 1, 0.0, 250000.0, 2000000.0},      {1, 4, 750000.0, 150000.0, 1900000.0},
      {3, 4, 0.0, 150000.0, 1900000.0},
  };
  for (const Case &k : cases) {
    const cmo_credsupp &r = d.tr(k.tranche, k.mode);
    EXPECT_NEAR(r.cs_subord, k.subord, kTol) << k.tranche << "/" << k.mode;
    EXPECT_NEAR(r.cs_oc, k.oc, kTol) << k.tranche << "/" << k.mode;
    EXPECT_NEAR(r.cs_orig, k.subord + k.oc, kTol) << k.tranche << "/" << k.mode;
    EXPECT_NEAR(r.cs_basis, k.basis, kTol) << k.tranche << "/" << k.mode;
    EXPECT_EQ(r.cs_fully_insured, 0) << k.tranche << "/" << k.mode;
  }
}

// A record given by CREDIT_SUPPORT ORIG (flag bit 8) is left alone; the marker word 8888888 is
// no such flag.
TEST(TrancheCreditSupport, GivenRecordIsKept) {
  SupportDeal d;
  d.tr(1, 1).cs_flags = 0x8;
  d.tr(1, 1).cs_orig = 12.0;
  d.tr(2, 1).cs_flags = 8888888;
  ASSERT_EQ(d.open(), 0) << d.msg();
  EXPECT_EQ(d.tr(1, 1).cs_orig, 12.0);
  EXPECT_NEAR(d.tr(2, 1).cs_orig, 250000.0 + 250000.0, kTol);
}

// CREDIT_SUPPORT_FROM_CHILD_DEAL: the parent's C takes the records of the child's A, computed
// in the child at its open. The child's C is only 100,000: A's juniors are 600,000 and the OC
// 400,000 at issue (2,000,000 - 1,600,000) and 300,000 at the latest update (1,900,000 -
// 1,600,000).
TEST(TrancheCreditSupport, RecordsFromTheChildDealsTranche) {
  SupportDeal child, parent;
  block &c = *child.blk(3);
  c.blk_origbal = c.blk_curbal = c.blk_latest_bal = 100000.0;
  child.refresh();
  ASSERT_EQ(child.open(), 0) << child.msg();
  cmo_dealref ref;
  ref.dr_child = &child.deal;
  trp t = parent.from_child(&ref);
  ASSERT_EQ(parent.open(), 0) << parent.msg();
  struct Case {
    int32_t mode;
    double subord, oc, basis;
  } cases[] = {{1, 600000.0, 400000.0, 2000000.0}, {4, 600000.0, 300000.0, 1900000.0}};
  for (const Case &k : cases) {
    const cmo_credsupp &r = parent.tr(3, k.mode);
    EXPECT_NEAR(r.cs_subord, k.subord, kTol) << k.mode;
    EXPECT_NEAR(r.cs_oc, k.oc, kTol) << k.mode;
    EXPECT_NEAR(r.cs_orig, k.subord + k.oc, kTol) << k.mode;
    EXPECT_NEAR(r.cs_basis, k.basis, kTol) << k.mode;
  }
  // A reference to a tranche the child lacks, or to no child, is fatal unless it may be
  // missing: NO_CHECK, a child still being parsed for the reference, or a deal ended at an
  // optional redemption the current update has reached. A missing source leaves the records.
  struct Missing {
    cmop child;
    const char *tranche;
    uint8_t no_check;
    bool pending;
    int32_t redeem_cdu_date;
    const char *message;
  } missing[] = {
      {&child.deal, "X", 0, false, 0, CMO_MSG_NO_SAMEAS_TRP},
      {nullptr, "A", 0, false, 0, CMO_MSG_NO_SAMEAS_CMOP},
      {nullptr, "A", 1, false, 0, nullptr},
      {nullptr, "A", 0, true, 0, nullptr},
      {nullptr, "A", 0, false, 20240225, nullptr},
      {nullptr, "A", 0, false, 20240325, CMO_MSG_NO_SAMEAS_CMOP}, // after the current update
  };
  parent.deal.clock.cur_cdu_date = 20240225;
  for (const Missing &m : missing) {
    ref.dr_child = m.child;
    cmo_release(&parent.deal, t->t_cs_childref_trname);
    t->t_cs_childref_trname = cmo_copy_text(&parent.deal, m.tranche);
    t->t_cs_child_no_check = m.no_check;
    ref.pending[0] = m.pending ? &child.deal : nullptr;
    ref.n_pending = m.pending ? 1 : 0;
    parent.deal.clock.redeem_cdu_date = m.redeem_cdu_date;
    parent.tr(3, 1).cs_orig = 7.0;
    const int failed = parent.land([&] { cm_set_tranche_credit_support(&parent.deal, 1); });
    EXPECT_EQ(failed, m.message ? 1 : 0) << parent.msg();
    if (m.message) {
      EXPECT_NE(parent.msg().find(m.message), std::string::npos) << parent.msg();
    } else {
      EXPECT_EQ(parent.tr(3, 1).cs_orig, 7.0) << "passed over: the record stays";
    }
  }
  ref.pending[0] = nullptr;
  t->t_cs_childref = nullptr;
}

// The current slot from a child deal's tranche. While the deal is being opened (no public handle
// with its defaults yet) the child computes its current records and they are copied, also in a
// later period, since the child has stored nothing yet. Once the deal is open, before the
// child's first period, the child's current records are copied as they stand.
TEST(TrancheCreditSupport, CurrentRecordsFromTheChildDeal) {
  SupportDeal child, parent;
  ASSERT_EQ(child.open(), 0) << child.msg();
  ASSERT_EQ(parent.open(), 0) << parent.msg();
  cmo_dealref ref;
  ref.dr_child = &child.deal;
  trp t = parent.from_child(&ref);
  OCMO handle = {};
  parent.deal.clock.curper_anchor_date = child.deal.clock.curper_anchor_date = 20240125;
  const int32_t offset = cmo_diff_curper_to_child(&parent.deal, &child.deal);
  struct Case {
    int32_t child_period;
    bool open;
    double support; // of C in the parent
    const char *why;
  } cases[] = {
      {2, false, 750000.0 + 150000.0, "opening: computed in the child"},
      {0, false, 750000.0 + 150000.0, "opening, first period not reached: computed"},
      {0, true, 42.0, "open, before the child's first period: copied as it stands"},
  };
  for (const Case &k : cases) {
    parent.deal.ocmop = k.open ? &handle : nullptr;
    handle.ocmo_run_stage = 1;
    child.tr(1, 16).cs_orig = 42.0;
    parent.deal.curper = k.child_period - offset;
    cm_credsupp(&parent.deal).cmo_credsupp_per = -1;
    ASSERT_EQ(parent.land([&] { cm_set_tranche_credit_support(&parent.deal, 16); }), 0)
        << parent.msg() << " " << k.why;
    EXPECT_NEAR(parent.tr(3, 16).cs_orig, k.support, kTol) << k.why;
    EXPECT_NE(parent.tr(3, 16).cs_basis, 100.0) << k.why << ": no stored percentage";
  }
  parent.deal.ocmop = nullptr;
  t->t_cs_childref = nullptr;
}

// A child deal running with threads is copied from under its lock. When the child's own
// computation ends in an error (a tranche of its own referring to a tranche it lacks), the error
// reaches the parent and the lock is free again: the next copy takes it and succeeds.
TEST(TrancheCreditSupport, ChildLockFreeAfterAnErrorInTheCopy) {
  SupportDeal child, parent;
  ASSERT_EQ(child.open(), 0) << child.msg();
  cmoth_ctrl ctrl;
  for (thlock &l : ctrl.locks) ASSERT_EQ(orvexsys_init_thlock(&l), 0);
  ctrl.mode = CMOTH_MODE_CASHFLOW;
  child.deal.thctrl = &ctrl;
  ASSERT_EQ(orvexsys_init_thlock(&child.deal.th.deal_lock), 0);
  cmoerrp own = child.deal.errp;
  child.deal.errp = parent.deal.errp; // a child shares its parent's error record
  cmo_dealref ref;
  ref.dr_child = &child.deal;
  trp t = parent.from_child(&ref);
  child.tranches[1].t_ref_trno = 9;
  EXPECT_NE(parent.open(), 0) << "the child's error reaches the parent";
  EXPECT_NE(parent.msg().find(CMO_MSG_NO_SAMEAS_TRP), std::string::npos) << parent.msg();
  EXPECT_EQ(child.deal.th.deal_lock.count, 0u) << "the lock went back with the error";
  child.tranches[1].t_ref_trno = 0;
  ASSERT_EQ(parent.open(), 0) << parent.msg();
  EXPECT_EQ(child.deal.th.deal_lock.count, 0u);
  EXPECT_NEAR(parent.tr(3, 1).cs_subord, 750000.0, kTol) << "A's records, copied on the second try";
  t->t_cs_childref = nullptr;
  child.deal.errp = own;
  child.deal.thctrl = nullptr;
  orvexsys_delete_thlock(&child.deal.th.deal_lock);
  for (thlock &l : ctrl.locks) orvexsys_delete_thlock(&l);
}

// A tranche with a referenced tranche number of its own deal takes that tranche's records in
// every slot, after every tranche has its own; a chain is followed whatever the tranche order
// (B takes C's, which takes A's), and the current slot is copied, never a stored percentage.
TEST(TrancheCreditSupport, RecordsFromATrancheOfTheSameDeal) {
  SupportDeal d;
  d.tranches[1].t_ref_trno = 3; // B takes C's
  d.tranches[2].t_ref_trno = 1; // C takes A's
  ASSERT_EQ(d.open(), 0) << d.msg();
  d.deal.curper = 1;
  ASSERT_EQ(d.land([&] { cm_set_tranche_credit_support(&d.deal, 16); }), 0) << d.msg();
  struct Case {
    int32_t mode;
    double subord, oc, basis;
  } cases[] = {{1, 750000.0, 250000.0, 2000000.0},
               {4, 750000.0, 150000.0, 1900000.0},
               {16, 750000.0, 150000.0, 1900000.0}};
  for (const Case &k : cases)
    for (const int32_t no : {2, 3}) {
      const cmo_credsupp &r = d.tr(no, k.mode);
      EXPECT_NEAR(r.cs_subord, k.subord, kTol) << no << "/" << k.mode;
      EXPECT_NEAR(r.cs_oc, k.oc, kTol) << no << "/" << k.mode;
      EXPECT_NEAR(r.cs_basis, k.basis, kTol) << no << "/" << k.mode;
    }
}

// References within the deal that come back to a tranche, or that name no tranche, end in an
// error.
TEST(TrancheCreditSupport, BadReferencesWithinTheDeal) {
  struct Case {
    int32_t ref_a, ref_b;
    const char *message;
  } cases[] = {
      {2, 1, "Credit support reference of tranche"},
      {9, 0, CMO_MSG_NO_SAMEAS_TRP},
  };
  for (const Case &k : cases) {
    SupportDeal d;
    d.tranches[0].t_ref_trno = k.ref_a;
    d.tranches[1].t_ref_trno = k.ref_b;
    EXPECT_EQ(d.open(), 1) << k.message;
    EXPECT_NE(d.msg().find(k.message), std::string::npos) << d.msg();
  }
}

// The current slot is computed once a period: a second call in the same period does no work,
// unless an optional redemption has been executed in the run.
TEST(TrancheCreditSupport, CurrentSlotOncePerPeriod) {
  SupportDeal d;
  ASSERT_EQ(d.open(), 0) << d.msg();
  d.deal.curper = 1;
  ASSERT_EQ(d.land([&] { cm_set_tranche_credit_support(&d.deal, 16); }), 0) << d.msg();
  EXPECT_NEAR(d.tr(1, 16).cs_subord, 750000.0, kTol);
  d.blk(3)->blk_curbal = 0.0;
  d.refresh();
  ASSERT_EQ(d.land([&] { cm_set_tranche_credit_support(&d.deal, 16); }), 0) << d.msg();
  EXPECT_NEAR(d.tr(1, 16).cs_subord, 750000.0, kTol) << "same period: kept";
  d.deal.curper = 2;
  ASSERT_EQ(d.land([&] { cm_set_tranche_credit_support(&d.deal, 16); }), 0) << d.msg();
  EXPECT_NEAR(d.tr(1, 16).cs_subord, 500000.0, kTol) << "next period: recomputed";
  d.blk(3)->blk_curbal = 250000.0;
  d.refresh();
  cm_period_run(&d.deal).optr.optr_first_exec = 20240325;
  ASSERT_EQ(d.land([&] { cm_set_tranche_credit_support(&d.deal, 16); }), 0) << d.msg();
  EXPECT_NEAR(d.tr(1, 16).cs_subord, 750000.0, kTol) << "a redemption was executed: recomputed";
}

// The blocks that pay principal, and those the credit support counts: ordinary blocks, and
// EXCHANGE blocks for support only; no pseudo block, hedge block, IRR block or class block
// (these keep the ordinary kind of a new block), and no block excluded from support.
TEST(SupportedBlocks, BondBlocksAndExchangesOnly) {
  struct Case {
    const char *what;
    void (*set)(block &b, tranche &owner, cmo_class &c);
    bool pays, supported;
  } cases[] = {
      {"ordinary", [](block &, tranche &, cmo_class &) {}, true, true},
      {"EXCHANGE", [](block &b, tranche &, cmo_class &) { b.blk_tr_kind = CMO_TK_EXCHANGE; },
       false, true},
      {"excluded from support", [](block &b, tranche &, cmo_class &) { b.blk_flags |= 0x1; },
       true, false},
      {"collateral pseudo tranche", [](block &b, tranche &, cmo_class &) { b.blk_pseudo = 1; },
       false, false},
      {"hedge leg", [](block &b, tranche &, cmo_class &) { b.blk_pseudo_kind = 1; }, false,
       false},
      {"IRR pseudo tranche", [](block &, tranche &t, cmo_class &) { t.t_kind = CMO_TK_IRR; },
       false, false},
      {"PSEUDO_TRANCHE CLASS block",
       [](block &b, tranche &, cmo_class &c) { c.class_pseudo_blkp = &b; }, false, false},
      {"a member of a class with a block of its own",
       [](block &, tranche &, cmo_class &c) { c.class_pseudo_blkp = nullptr; }, true, true},
  };
  for (const Case &k : cases) {
    block b, own;
    tranche owner;
    cmo_class c;
    c.class_pseudo_blkp = &own;
    b.blk_trp = &owner;
    b.blk_classp = &c;
    k.set(b, owner, c);
    EXPECT_EQ(cm_blk_pays_principal(&b), k.pays) << k.what;
    EXPECT_EQ(cm_cs_supported_block(&b), k.supported) << k.what;
    b.blk_trp = nullptr;
  }
}

// The block pass gives an IRR's block and a class's own block no supported record, however
// they stand in the deal's block list.
TEST(SupportedBlocks, TheBlockPassLeavesItemBlocksOut) {
  SupportDeal d;
  d.tranches[1].t_kind = CMO_TK_IRR;
  d.a->class_pseudo_blkp = d.blk(1);
  ASSERT_EQ(d.open(), 0) << d.msg();
  struct Case {
    int32_t block;
    uint8_t supported;
  } cases[] = {{1, 0}, {2, 0}, {3, 1}};
  for (const Case &k : cases) {
    const cmo_blk_credsupp *part = cm_blk_credsupp(&d.deal, d.blk(k.block));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->supported, k.supported) << "block " << k.block;
  }
  d.a->class_pseudo_blkp = nullptr;
}

// The block pass of the current slot leaves the unrealized writedowns as the period made them
// once the deal's promissory-note groups have been rebuilt at the period's end (the rebuild
// marks the credit support as not computed); the original and latest slots, a deal without note
// groups, and a pass before the rebuild measure them again; the records are computed in every
// case. Block C carries writedowns of 40 with a change of 7 in the period; its support is not
// negative, so a new measure finds none.
TEST(BlockCreditSupport, WritedownsWaitAfterThePromissoryNoteRebuild) {
  struct Case {
    int32_t mode;
    uint8_t note_groups, rebuilt;
    bool kept;
    const char *why;
  } cases[] = {
      {16, 1, 1, true, "current slot after the rebuild"},
      {0, 1, 1, true, "current slot without recomputation, after the rebuild"},
      {16, 1, 0, false, "before the rebuild"},
      {16, 0, 1, false, "no note groups"},
      {1, 1, 1, false, "original slot"},
      {4, 1, 1, false, "latest slot"},
  };
  for (const Case &c : cases) {
    SupportDeal d;
    ASSERT_EQ(d.open(), 0) << d.msg();
    d.deal.curper = 3;
    d.deal.clock.run_per = 3;
    cm_credsupp(&d.deal).cmo_credsupp_per = -1;
    d.deal.grp.cmo_note_group_mode = c.note_groups;
    d.deal.syms.pnote_cf_updated = c.rebuilt;
    cm_block_writedown &w = cm_block_wd(&d.deal, d.blk(3));
    w.uwd_on = 1;
    w.unreal_wd = 40.0;
    w.unreal_wd_change = 7.0;
    cmo_credsupp &a = d.deal.credit_model.blocks[1].own[cmo_credsupp_slot(c.mode)];
    a.cs_basis = -1.0;
    ASSERT_EQ(d.land([&] { cm_set_block_credit_support(&d.deal, c.mode); }), 0) << d.msg();
    EXPECT_GT(a.cs_basis, 0.0) << c.why << ": the records are computed in any case";
    EXPECT_EQ(w.unreal_wd, c.kept ? 40.0 : 0.0) << c.why;
    if (c.kept) {
      EXPECT_EQ(w.unreal_wd_change, 7.0) << c.why;
    }
  }
}

// A block with balance whose basis is nothing and whose support is not negative needs none (the
// original slot, where collateral and block balances are all 0).
TEST(TrancheCreditSupport, NoBasisMeansFullyInsured) {
  SupportDeal d;
  d.groups.front().gp_orig_bal = 0.0;
  for (int32_t i = 1; i <= 3; ++i) d.blk(i)->blk_origbal = 0.0;
  ASSERT_EQ(d.open(), 0) << d.msg();
  const cmo_blk_credsupp *part = cm_blk_credsupp(&d.deal, d.blk(1));
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->own[CMO_CS_SLOT_ORIGINAL].cs_basis, 0.0);
  EXPECT_EQ(part->own[CMO_CS_SLOT_ORIGINAL].cs_fully_insured, 1);
  EXPECT_EQ(d.tr(1, 1).cs_fully_insured, 1) << "the tranche takes its block's verdict";
  EXPECT_EQ(part->own[CMO_CS_SLOT_LATEST].cs_fully_insured, 0) << "the latest slot has a basis";
}

// The copy rule: the information flag never moves; without a source the method and the
// information flag stay and the rest is cleared.
TEST(CreditSupportRecord, CopyRule) {
  cmo_credsupp src;
  src.cs_groupno = -3;
  src.cs_info_flag = 7;
  src.cs_fully_insured = 1;
  src.cs_orig = 10.0;
  src.cs_oc = 2.0;
  cmo_credsupp dest;
  dest.cs_info_flag = 5;
  set_credit_support(&dest, &src);
  EXPECT_EQ(dest.cs_groupno, -3);
  EXPECT_EQ(dest.cs_info_flag, 5);
  EXPECT_EQ(dest.cs_fully_insured, 1);
  EXPECT_EQ(dest.cs_oc, 2.0);
  set_credit_support(&dest, nullptr);
  EXPECT_EQ(dest.cs_groupno, -3);
  EXPECT_EQ(dest.cs_info_flag, 5);
  EXPECT_EQ(dest.cs_fully_insured, 0);
  EXPECT_EQ(dest.cs_orig, 0.0);
  EXPECT_EQ(dest.cs_oc, 0.0);
}

// The hand-out: a record of the slot, or the reason why there is none.
TEST(TrancheCredsuppQuery, RecordOrReason) {
  SupportDeal d;
  ASSERT_EQ(d.open(), 0) << d.msg();
  const char *msg = nullptr;
  int32_t status = -1;
  EXPECT_EQ(cm_get_tranche_credsupp(&d.deal, &d.tranches[0], 1, &msg, &status, 0), &d.tr(1, 1));
  EXPECT_EQ(msg, nullptr);
  // The period slot stands for the latest one until a period was computed.
  EXPECT_EQ(cm_get_tranche_credsupp(&d.deal, &d.tranches[0], 2, &msg, &status, 0), &d.tr(1, 4));
  EXPECT_EQ(cm_get_tranche_credsupp(&d.deal, &d.tranches[0], 0, &msg, &status, 64), nullptr);
  EXPECT_STREQ(msg, credsupp_errmsgs[7]);
  EXPECT_EQ(status, 1);
  d.tranches[1].t_kind = CMO_TK_PSEUDO;
  EXPECT_EQ(cm_get_tranche_credsupp(&d.deal, &d.tranches[1], 0, &msg, &status, 0), nullptr);
  EXPECT_STREQ(msg, "Pseudo Tranche \"%s\" doesn't have credit support");
  d.deal.credit_model.cmo_class_relations = {};
  EXPECT_EQ(cm_get_tranche_credsupp(&d.deal, &d.tranches[2], 0, &msg, &status, 0), nullptr);
  EXPECT_STREQ(msg, "Credit support is not meaningful for deals without losses");
  EXPECT_EQ(status, 0);
}

// The share of the whole collateral a loss reaches through member k: with no OC it is the loss
// over the member's collateral; a member with OC absorbs first.
TEST(ProRataByGroupLoss, LossReachAcrossMembers) {
  struct Case {
    std::vector<double> c, o;
    int32_t k;
    double loss, expected;
    const char *why;
  } cases[] = {
      {{100, 100}, {0, -5}, 1, 10, 200.0 * 10 / 100, "no OC: S x L / c[k]"},
      {{100, 100}, {0, 0}, 1, 150, 200.0, "a loss beyond the member reaches S"},
      {{100, 100}, {20, 0}, 1, 10, 20.0, "the OC member's absorption exceeds the loss"},
      {{100, 100}, {20, 0}, 1, 90, 170.0, "the OC member is used up, then the rest"},
      {{100, 100}, {20, 0}, 0, 10, 20.0, "the OC member itself"},
      {{100, 100}, {20, 0}, 1, 0, 0.0, "no loss"},
  };
  for (const Case &k : cases)
    EXPECT_NEAR(cm_calc_pbg_bal_to_coll(nullptr, k.c, k.o, 2, k.k, k.loss), k.expected, 1e-9)
        << k.why;
}

// The OC_Y factor: the group's OC over the deficit of its parent's members, 1.0 without one;
// crossed support between one group is 1.0; the related-PO factor T / (T - Q).
TEST(ScaleFactors, OcyCrossedAndRelatedPo) {
  SupportDeal d;
  d.add_group(1, "", CMO_GROUP_ORDINARY);
  d.add_group(2, "", CMO_GROUP_ORDINARY);
  group &g0 = *d.deal.v_groups[0];
  int16_t members[2] = {1, 2};
  g0.gp_vsubgroups = members;
  g0.gp_nsubgroups = 2;
  cm_credsupp(&d.deal);
  cm_group_cs(&d.deal, 1).grp_oc_orig = -200.0;
  cm_group_cs(&d.deal, 2).grp_oc_orig = 300.0;
  double total = 0.0;
  EXPECT_NEAR(get_ocy_scale_factor(&d.deal, 1, 0, 1, &total), 1.0, 1e-12);
  EXPECT_NEAR(total, 100.0, 1e-12);
  cm_group_cs(&d.deal, 2).grp_oc_orig = -600.0;
  EXPECT_NEAR(get_ocy_scale_factor(&d.deal, 1, 0, 1, &total), -200.0 / -800.0, 1e-12);
  cm_group_cs(&d.deal, 2).grp_oc_orig = -0.0004;
  EXPECT_NEAR(get_ocy_scale_factor(&d.deal, 2, 0, 1, &total), -0.0004 / -200.0, 1e-12);
  g0.gp_vsubgroups = nullptr;
  g0.gp_nsubgroups = 0;

  EXPECT_EQ(cm_get_crossed_support_scale_factor(&d.deal, d.a, 1), 1.0);

  d.a->class_support_origbal = 1000.0;
  d.c->class_promoted_support_origbal = 200.0;
  classp po[1] = {d.c};
  d.a->class_vrelated_po = po;
  d.a->class_nrelated_po = 1;
  EXPECT_NEAR(cm_calc_related_po_scale_factor(&d.deal, d.a, 1), 1000.0 / 800.0, 1e-12);
  d.c->class_promoted_support_origbal = 1000.0;
  EXPECT_EQ(cm_calc_related_po_scale_factor(&d.deal, d.a, 1), 1.0);
  d.a->class_vrelated_po = nullptr;
  d.a->class_nrelated_po = 0;
}

// The share of the root class's balance held by a class's branch.
TEST(CreditBasis, ShareOfTheRootBalance) {
  SupportDeal d;
  EXPECT_NEAR(get_share_collbal_fraction(&d.deal, d.root, d.b, 1, nullptr), 500000.0 / 1750000.0,
              1e-12);
  EXPECT_EQ(get_share_collbal_fraction(&d.deal, d.root, d.root, 1, nullptr), 1.0);
  EXPECT_EQ(get_share_collbal_fraction(&d.deal, d.root, nullptr, 1, nullptr), 1.0);
  d.root->class_origbal = 0.0004;
  EXPECT_EQ(get_share_collbal_fraction(&d.deal, d.root, d.b, 1, nullptr), 1.0);
}

// The sub-shares of a class's children: their share of its balance; with no balance the first
// child takes all.
TEST(ClassSupport, SubShares) {
  SupportDeal d;
  cm_calc_sub_share(&d.deal, d.root);
  EXPECT_NEAR(d.cs(d.a).class_sub_share, 1000000.0 / 1750000.0, 1e-12);
  EXPECT_NEAR(d.cs(d.c).class_sub_share, 250000.0 / 1750000.0, 1e-12);
  d.root->class_curbal = 0.0;
  cm_calc_sub_share(&d.deal, d.root);
  EXPECT_EQ(d.cs(d.a).class_sub_share, 1.0);
  EXPECT_EQ(d.cs(d.b).class_sub_share, 0.0);
}

// Structural balances: a supported block counts in slots 0 and 1 (and 2 and 3 when notional)
// with its paid-back shortfalls in 4; an unsupported NO_SUPPORT_BALANCE block only in 5 and 6;
// any other unsupported block only in 4; every block created after settlement marks the original
// slots not applicable.
TEST(StructuralBalances, SlotsByBlockKind) {
  SupportDeal d;
  d.blk(1)->blk_accum_shortfall[CMO_SHORTFALL_PRINCIPAL_LOSS] = 10.0;
  d.a->class_shortfalls_payback[CMO_SHORTFALL_PRINCIPAL_LOSS] = CMO_TRUE_CODE;
  d.blk(2)->blk_flags |= 0x1;
  d.blk(2)->blk_no_support_bal = 1;
  d.blk(3)->blk_flags |= 0x1;
  d.blk(3)->blk_accum_shortfall[CMO_SHORTFALL_INTEREST_LOSS] = 7.0;
  d.c->class_shortfalls_payback[CMO_SHORTFALL_INTEREST_LOSS] = CMO_TRUE_CODE;
  struct Case {
    int32_t tranche;
    double expected[CMO_SB_N];
    const char *why;
  } cases[] = {
      {1, {1000000.0, 1000000.0, 0, 0, 10.0, 0, 0}, "supported"},
      {2, {0, 0, 0, 0, 0, 500000.0, 500000.0}, "NO_SUPPORT_BALANCE"},
      {3, {0, 0, 0, 0, 7.0, 0, 0}, "excluded"},
  };
  for (const Case &k : cases) {
    double v[CMO_SB_N] = {};
    EXPECT_EQ(get_tranche_structural_balances(&d.deal, &d.tranches[size_t(k.tranche - 1)], v), 0);
    for (int32_t i = 0; i < CMO_SB_N; ++i)
      EXPECT_NEAR(v[i], k.expected[i], kTol) << k.why << " slot " << i;
  }
  d.tranches[0].t_cs_flags |= 0x80;
  double v[CMO_SB_N] = {};
  get_tranche_structural_balances(&d.deal, &d.tranches[0], v);
  EXPECT_EQ(v[CMO_SB_ORIG], 8888888.0);
  EXPECT_EQ(v[CMO_SB_NOSUPP_ORIG], 8888888.0);
  EXPECT_NEAR(v[CMO_SB_CUR], 1000000.0, kTol);
}

// The pari passu tranches: every class ranking with the class gives its tranches, each number
// once in order of first appearance; a class without partner gives its own.
TEST(PariPassu, TranchesOfTheClassesRankingTogether) {
  SupportDeal d;
  cmo_relation_matrix &m = d.deal.credit_model.cmo_class_relations;
  for (classp k : {d.a, d.b, d.c}) m[k->class_no][k->class_no] = 2;
  m[d.b->class_no][d.c->class_no] = m[d.c->class_no][d.b->class_no] = 2;
  std::vector<int32_t> list(static_cast<size_t>(2 * d.deal.items.cmo_ntranches), 0);
  int32_t n = 0;
  get_pari_passu_tranches(&d.deal, d.b, list.data(), &n, 0);
  EXPECT_EQ(std::vector<int32_t>(list.begin(), list.begin() + n), (std::vector<int32_t>{2, 3}));
  n = 0;
  get_pari_passu_tranches(&d.deal, d.a, list.data(), &n, 0);
  EXPECT_EQ(std::vector<int32_t>(list.begin(), list.begin() + n), (std::vector<int32_t>{1}));
  m[d.a->class_no][d.a->class_no] = 0;
  n = 0;
  get_pari_passu_tranches(&d.deal, d.a, list.data(), &n, 0);
  EXPECT_EQ(std::vector<int32_t>(list.begin(), list.begin() + n), (std::vector<int32_t>{1}))
      << "no partner: its own tranches";
}

// Supporting and supported tranches follow the tranche relation matrix, in display order when
// the deal gives one; the supporting answer carries the tranche's subordinate amounts. Tranches
// that get no answer leave the outputs alone.
// Parent tranche C takes its credit support from tranche A of a child deal, where B and C
// support A: C's supporting tranches are A's in the child, whose handle the caller receives.
// No answer when current amounts are asked of another deal, when the reference has no child
// linked, or when the child lacks the tranche.
TEST(RelatedTranches, ATrancheSupportedFromAChildDealHasTheChildTranchesRelations) {
  struct Case {
    const char *why;
    bool linked, use_current;
    const char *name;
    int32_t rc;
  } cases[] = {
      {"the child's A", true, false, "A", 0},
      {"current amounts of another deal", true, true, "A", 1},
      {"no child linked", false, false, "A", 1},
      {"a tranche the child lacks", true, false, "X", 1},
  };
  for (const Case &k : cases) {
    SupportDeal child, parent;
    ASSERT_EQ(child.open(), 0) << child.msg();
    cmo_relation_matrix &m = child.deal.credit_model.cmo_tranche_relations;
    allocate_matrix(&child.deal, &m, child.deal.items.cmo_ntranches + 1);
    m[1][2] = m[1][3] = 1;
    OCMO child_handle{};
    child.deal.ocmop = &child_handle;
    cmo_dealref ref;
    ref.dr_child = &child.deal;
    trp c = parent.from_child(&ref);
    ASSERT_EQ(parent.open(), 0) << parent.msg();
    ref.dr_child = k.linked ? &child.deal : nullptr;
    cmo_release(&parent.deal, c->t_cs_childref_trname);
    c->t_cs_childref_trname = cmo_copy_text(&parent.deal, k.name);
    cm_credsupp(&parent.deal).cmo_credsupp_use_current = k.use_current;
    int32_t n = -1;
    int32_t *list = nullptr;
    OCMO *handle = nullptr;
    double v[8] = {};
    int32_t rc = -1;
    ASSERT_EQ(parent.land([&] {
      rc = cm_get_related_tranches(&parent.deal, c, &n, &list, &handle, 0, v,
                                   CMO_RELATED_SUPPORTING, 0);
    }),
              0)
        << parent.msg();
    EXPECT_EQ(rc, k.rc) << k.why;
    if (k.rc == 0) {
      EXPECT_EQ(handle, &child_handle) << k.why;
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(std::vector<int32_t>(list, list + std::max(n, 0)), (std::vector<int32_t>{2, 3}));
      EXPECT_NEAR(v[0], 750000.0, kTol) << "A's subordinate amount in the child";
    }
    cmo_release(&parent.deal, list);
    child.deal.ocmop = nullptr;
  }
}

TEST(RelatedTranches, SupportingAndSupportedLists) {
  SupportDeal d;
  ASSERT_EQ(d.open(), 0) << d.msg();
  cmo_relation_matrix &m = d.deal.credit_model.cmo_tranche_relations;
  allocate_matrix(&d.deal, &m, d.deal.items.cmo_ntranches + 1);
  m[1][2] = m[1][3] = m[2][3] = 1; // A is supported by B and C, B by C
  auto listed = [&](int32_t trno, int32_t kind, double *v) {
    int32_t n = -1;
    int32_t *list = nullptr;
    double scratch[8] = {};
    const int32_t rc = cm_get_related_tranches(&d.deal, &d.tranches[size_t(trno - 1)], &n, &list,
                                               nullptr, 0, v ? v : scratch, kind, 0);
    std::vector<int32_t> out =
        list ? std::vector<int32_t>(list, list + std::max(n, 0)) : std::vector<int32_t>{};
    cmo_release(&d.deal, list);
    return rc == 0 ? out : std::vector<int32_t>{-1};
  };
  double v[8] = {};
  EXPECT_EQ(listed(1, CMO_RELATED_SUPPORTING, v), (std::vector<int32_t>{2, 3}));
  EXPECT_NEAR(v[0], 750000.0, kTol);
  EXPECT_NEAR(v[1], 750000.0, kTol) << "before any period: the latest record";
  EXPECT_EQ(listed(3, CMO_RELATED_SUPPORTED, nullptr), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(listed(3, CMO_RELATED_SUPPORTING, nullptr), (std::vector<int32_t>{}));
  int32_t order[3] = {3, 2, 1};
  d.deal.blocks.cmo_vtranches_display_order = order;
  d.deal.blocks.ntranches_display_order = 3;
  EXPECT_EQ(listed(1, CMO_RELATED_SUPPORTING, nullptr), (std::vector<int32_t>{3, 2}));
  d.deal.blocks.cmo_vtranches_display_order = nullptr;
  d.deal.blocks.ntranches_display_order = 0;
  d.tranches[0].t_ref_trno = 2; // A takes B's support: B's supporting tranches
  EXPECT_EQ(listed(1, CMO_RELATED_SUPPORTING, nullptr), (std::vector<int32_t>{3}));
  d.tranches[0].t_ref_trno = 0;

  struct Case {
    const char *why;
    void (*spoil)(tranche &);
  } none[] = {
      {"unnumbered", [](tranche &t) { t.t_trno = 0; }},
      {"pseudo", [](tranche &t) { t.t_kind = CMO_TK_PSEUDO; }},
      {"all notional", [](tranche &t) { t.t_notional_type = 2; }},
      {"excluded", [](tranche &t) { t.t_cs_flags |= 1; }},
  };
  for (const Case &k : none) {
    tranche &t = d.tranches[1];
    const tranche saved = t;
    k.spoil(t);
    int32_t n = 42;
    int32_t *list = nullptr;
    double w[8] = {};
    EXPECT_EQ(
        cm_get_related_tranches(&d.deal, &t, &n, &list, nullptr, 0, w, CMO_RELATED_SUPPORTING, 0),
        1)
        << k.why;
    EXPECT_EQ(n, 42) << k.why;
    EXPECT_EQ(list, nullptr) << k.why;
    t.t_trno = saved.t_trno;
    t.t_kind = saved.t_kind;
    t.t_notional_type = saved.t_notional_type;
    t.t_cs_flags = saved.t_cs_flags;
  }
  double sb[7] = {};
  EXPECT_EQ(cm_get_tr_structural_balances(&d.deal, &d.tranches[0], sb), 0);
  EXPECT_NEAR(sb[CMO_SB_ORIG], 1000000.0, kTol);
}

// The formula text: the junior classes along the next-junior chain, the OC term and the
// collateral basis, by name or by amount; the most junior class has only the OC.
TEST(SupportFormula, JuniorsOcOverCollateral) {
  SupportDeal d;
  ASSERT_EQ(d.open(), 0) << d.msg();
  d.a->class_next_junior = d.b;
  d.b->class_next_junior = d.c;
  std::vector<char> buf(1000);
  auto text = [&](int32_t trno, int32_t numeric, int32_t orig) {
    int32_t pbg = -1;
    std::string out;
    EXPECT_EQ(d.land([&] {
      const int32_t n =
          cm_get_credit_support_formula(&d.deal, &d.tranches[size_t(trno - 1)], nullptr, buf.data(),
                                        buf.data() + buf.size(), 0, numeric, orig, &pbg);
      out.assign(buf.data(), static_cast<size_t>(n));
    }),
              0)
        << d.msg();
    EXPECT_EQ(pbg, 0);
    return out;
  };
  const std::string b2 = dbgname_from_blockno(&d.deal, 2);
  const std::string b3 = dbgname_from_blockno(&d.deal, 3);
  EXPECT_EQ(text(1, 0, 1), "( " + b2 + " + " + b3 + " + OC ) / COLLAT");
  EXPECT_EQ(text(3, 0, 1), "( OC ) / COLLAT");
  EXPECT_EQ(text(1, 1, 1), "( 500000 + 250000 + 250000 ) / 2000000");
  EXPECT_EQ(text(2, 1, 0), "( 250000 + 150000 ) / 1900000") << "as of the latest update";
  d.tranches[2].t_ref_trno = 1; // C takes A's support, and A's formula
  EXPECT_EQ(text(3, 1, 1), "( 500000 + 250000 + 250000 ) / 2000000");
  d.tranches[2].t_ref_trno = 0;
}

// With A senior to B senior to C, tranche C's block is an EXCHANGE block of no class (or of a
// pseudo class) in an exchange of A and B for C: its formula is the weakest of A's and B's whole-tranche formulas, leaving out a
// component the exchange's minimum leaves out, one without a latest record and one senior to the
// next component; a REFI exchange is none, and without one a block of no class has no formula.
TEST(SupportFormula, AnExchangeBlockTakesItsComponentsFormulas) {
  struct Case {
    const char *why;
    int32_t kind;
    bool pseudo_class, b_left_out, b_no_latest, a_senior_to_b;
    int32_t expected; // 0 empty, 1 A's, 2 B's, 3 MIN of both
  } cases[] = {
      {"both components", 1, false, false, false, false, 3},
      {"a pseudo class looks the exchange up too", 1, true, false, false, false, 3},
      {"B left out of the minimum", 1, false, true, false, false, 1},
      {"B without a latest record", 1, false, false, true, false, 1},
      {"A senior to B", 1, false, false, false, true, 2},
      {"a REFI exchange", 11, false, false, false, false, 0},
  };
  for (const Case &c : cases) {
    SupportDeal d;
    ASSERT_EQ(d.open(), 0) << d.msg();
    std::vector<char> buf(1000);
    auto text = [&](int32_t trno) {
      int32_t pbg = 0;
      std::string out;
      EXPECT_EQ(d.land([&] {
        const int32_t n = cm_get_credit_support_formula(&d.deal, &d.tranches[size_t(trno - 1)],
                                                        nullptr, buf.data(),
                                                        buf.data() + buf.size(), 0, 1, 1, &pbg);
        out.assign(buf.data(), static_cast<size_t>(n));
      }),
                0)
          << d.msg();
      return out;
    };
    d.a->class_next_junior = d.b;
    d.b->class_next_junior = d.c;
    cmo_exchange x;
    x.xd_kind = c.kind;
    x.xd_vright = {1, 2};
    x.xd_vleft = {3};
    d.deal.pseudo.cmo_exchange_list = &x;
    d.blk(3)->blk_tr_kind = CMO_TK_EXCHANGE;
    if (c.pseudo_class) d.c->class_role_bits |= CMO_CLASS_PSEUDO;
    else d.blk(3)->blk_classp = nullptr;
    if (c.b_left_out) d.tranches[1].t_cs_flags |= 0x1;
    cmo_cs_record *b_latest = d.tranches[1].t_cs_records[1];
    if (c.b_no_latest) d.tranches[1].t_cs_records[1] = nullptr;
    cmo_relation_matrix &m = d.deal.credit_model.cmo_tranche_relations;
    allocate_matrix(&d.deal, &m, 4);
    if (c.a_senior_to_b) m[1][2] = CMO_REL_SENIOR;
    const std::string a = text(1), b = text(2);
    ASSERT_NE(a, b);
    const std::string expected[] = {"", a, b, "MIN( " + a + ", " + b + " )"};
    EXPECT_EQ(text(3), expected[c.expected]) << c.why;
    d.tranches[1].t_cs_records[1] = b_latest;
    d.deal.pseudo.cmo_exchange_list = nullptr;
  }
}

// A junior chain that loops ends with the circular-reference message, and so do tranches that
// take each other's support with the reference message; a buffer too small for the text raises
// the overflow message instead of writing past its end.
TEST(SupportFormula, LoopAndOverflow) {
  SupportDeal d;
  ASSERT_EQ(d.open(), 0) << d.msg();
  d.a->class_next_junior = d.b;
  d.b->class_next_junior = d.a;
  std::vector<char> buf(100000);
  EXPECT_NE(d.land([&] {
    cm_get_credit_support_formula(&d.deal, &d.tranches[0], nullptr, buf.data(),
                                  buf.data() + buf.size(), 0, 1, 1, nullptr);
  }),
            0);
  EXPECT_NE(d.msg().find("Circular reference in class_next_junior chain (at class"),
            std::string::npos)
      << d.msg();
  d.b->class_next_junior = d.c;
  char small[12] = {};
  EXPECT_NE(d.land([&] {
    cm_get_credit_support_formula(&d.deal, &d.tranches[0], nullptr, small, small + sizeof small, 0,
                                  1, 1, nullptr);
  }),
            0);
  EXPECT_NE(d.msg().find("Buffer overflow while"), std::string::npos) << d.msg();
  // Tranches that take each other's support have no formula to end at.
  d.tranches[0].t_ref_trno = 2;
  d.tranches[1].t_ref_trno = 1;
  EXPECT_NE(d.land([&] {
    cm_get_credit_support_formula(&d.deal, &d.tranches[0], nullptr, buf.data(),
                                  buf.data() + buf.size(), 0, 1, 1, nullptr);
  }),
            0);
  EXPECT_NE(d.msg().find("Credit support reference of tranche"), std::string::npos) << d.msg();
}

// Pari passu and senior amounts under a SUBORD root where A is supported by B and C, and B by C:
// B's pari passu amount is its own support balance; C's senior amount is the pari passu amounts of
// A and B with their tranches; the split of B's total at issue follows from them (B = its
// subordinate amount 250,000, C = 500,000, D = 1,000,000).
TEST(PariPassu, PariPassuAndSeniorAmounts) {
  SupportDeal d;
  ASSERT_EQ(d.open(), 0) << d.msg();
  cmo_relation_matrix &m = d.deal.credit_model.cmo_class_relations;
  for (classp k : {d.a, d.b, d.c}) m[k->class_no][k->class_no] = 2;
  m[d.a->class_no][d.b->class_no] = m[d.a->class_no][d.c->class_no] = 1;
  m[d.b->class_no][d.c->class_no] = 1;
  double pp[8] = {};
  ASSERT_EQ(d.land([&] { get_pari_passu_amount(&d.deal, nullptr, d.b, pp, 0); }), 0) << d.msg();
  EXPECT_NEAR(pp[0], 500000.0, kTol);
  EXPECT_NEAR(pp[1], 500000.0, kTol);
  double sen[8] = {};
  std::vector<int32_t> list(6, 0);
  int32_t n = 0;
  ASSERT_EQ(d.land([&] { get_senior_amount(&d.deal, nullptr, d.c, sen, list.data(), &n, 0); }), 0)
      << d.msg();
  EXPECT_NEAR(sen[0], 1500000.0, kTol);
  EXPECT_EQ(std::vector<int32_t>(list.begin(), list.begin() + n), (std::vector<int32_t>{1, 2}));
  ASSERT_EQ(d.land([&] { cm_set_all_support_bals(&d.deal, d.b, 1); }), 0) << d.msg();
  const cm_class_support &b = d.cs(d.b);
  EXPECT_NEAR(b.class_paripassu_orig, 500000.0, kTol);
  EXPECT_NEAR(b.class_senior_orig, 1000000.0, kTol);
  EXPECT_NEAR(b.class_total_orig, 250000.0 + 500000.0 + 1000000.0, kTol);
  // With a total the stored amounts answer: the pari passu amount of B is its stored C.
  double again[8] = {};
  get_pari_passu_amount(&d.deal, nullptr, d.b, again, 0);
  EXPECT_NEAR(again[0], 500000.0, kTol);

  // The related-tranche questions of kinds 3 and 4; the pari passu list is kept on the tranche.
  int32_t count = 0;
  int32_t *out = nullptr;
  double v[8] = {};
  ASSERT_EQ(cm_get_pari_passu_tranches(&d.deal, &d.tranches[1], 0, &count, &out, nullptr, v), 0);
  EXPECT_EQ(std::vector<int32_t>(out, out + count), (std::vector<int32_t>{2}));
  m[d.b->class_no][d.c->class_no] = m[d.c->class_no][d.b->class_no] = 2;
  ASSERT_EQ(cm_get_pari_passu_tranches(&d.deal, &d.tranches[1], 0, &count, &out, nullptr, v), 0);
  EXPECT_EQ(std::vector<int32_t>(out, out + count), (std::vector<int32_t>{2})) << "kept list";
  m[d.b->class_no][d.c->class_no] = 1;
  m[d.c->class_no][d.b->class_no] = 0;
  double w[8] = {};
  ASSERT_EQ(cm_get_senior_tranches(&d.deal, &d.tranches[2], 0, &count, &out, nullptr, w), 0);
  EXPECT_EQ(std::vector<int32_t>(out, out + count), (std::vector<int32_t>{1, 2}));
  EXPECT_NEAR(w[0], 1500000.0, kTol);
  cmo_release(&d.deal, out);
}

// The original AUW of DEFINE STANDARDIZE ORIG_COLL_AUW comes off the original basis; a credit
// enhancement covering collection principal is the principal collection account, at issue its
// starting balance.
TEST(CreditBasis, OriginalAuwAndCollectionAccount) {
  SupportDeal d;
  definevar auw{};
  auw.std_type = 53; // ORIG_COLL_AUW
  auw.group = 0;
  auw.std_value = 100000.0;
  d.deal.cmo_standardvars = &auw;
  cmo_credit account;
  account.cr_covers_collection[2] = 1; // COVERS COLLECTION principal
  account.cr_starting_balance = 50000.0;
  credp credits[1] = {&account};
  d.deal.items.credits = credits;
  d.deal.items.n_credits = 1;
  EXPECT_NEAR(cm_get_credit_basis(&d.deal, 0, nullptr, 1, nullptr), 1900000.0, kTol);
  EXPECT_NEAR(cm_get_credit_basis(&d.deal, 0, nullptr, 4, nullptr), 1900000.0, kTol)
      << "the latest basis has no AUW to take off";
  EXPECT_NEAR(cm_get_principal_collection_account_balance(&d.deal, 1, 0), 50000.0, kTol);
  // Before a run has made the credits' balances, the account stands at its starting balance.
  EXPECT_NEAR(cm_get_principal_collection_account_balance(&d.deal, 16, 0), 50000.0, kTol);
  EXPECT_EQ(d.land([&] { cm_calc_group_overcollat(&d.deal, 1); }), 0) << d.msg();
  d.deal.cmo_standardvars = nullptr;
  d.deal.items.credits = nullptr;
  d.deal.items.n_credits = 0;
}

// An exchange's result tranche takes the weakest record of its components: B's (support over
// basis 0.25 against A's 0.5), not fully insured; a REFI exchange passes nothing on.
TEST(TrancheCreditSupport, ExchangeResultTakesTheWeakestComponent) {
  for (const int32_t kind : {1, 11}) {
    SupportDeal d;
    cmo_exchange x;
    x.xd_kind = kind;
    x.xd_vright = {1, 2};
    x.xd_vleft = {3};
    cmo_exchange *list[2] = {&x, nullptr};
    d.deal.pseudo.cmo_vexchanges = list;
    ASSERT_EQ(d.open(), 0) << d.msg();
    const double expected = kind == 11 ? 250000.0 : 500000.0;
    EXPECT_NEAR(d.tr(3, 1).cs_orig, expected, kTol) << "kind " << kind;
    EXPECT_NEAR(d.tr(3, 1).cs_basis, 2000000.0, kTol) << "kind " << kind;
    EXPECT_EQ(d.tr(3, 1).cs_fully_insured, 0);
    d.deal.pseudo.cmo_vexchanges = nullptr;
  }
}

// OC_Y blocks also get a group-directed record, measured against their class's senior group
// (here the deal's own group 0: its OC and subordinate balance, its basis); the tranche's
// group-directed record carries the OC_Y marker that the hand-out asks for.
TEST(TrancheCreditSupport, OcyBlocksGetGroupDirectedRecords) {
  SupportDeal d;
  for (int32_t i = 1; i <= 3; ++i) d.blk(i)->blk_credit_basis_2 = -3;
  ASSERT_EQ(d.open(), 0) << d.msg();
  const cmo_blk_credsupp *part = cm_blk_credsupp(&d.deal, d.blk(1));
  ASSERT_NE(part, nullptr);
  const cmo_credsupp &own = part->own[CMO_CS_SLOT_LATEST];
  const cmo_credsupp &grp = part->grp_directed[CMO_CS_SLOT_LATEST];
  EXPECT_NEAR(own.cs_orig, 750000.0 + 150000.0, kTol) << "own OC covers the subordinates: kept";
  EXPECT_NEAR(grp.cs_oc, 150000.0, kTol);
  EXPECT_NEAR(grp.cs_basis, 1900000.0, kTol);
  EXPECT_EQ(grp.cs_groupno, -3);
  const cmo_credsupp *r = cm_get_tranche_credsupp(&d.deal, &d.tranches[0], 0, nullptr, nullptr, 64);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r, cm_tranche_credsupp_rec(&d.tranches[0], 4, 1));
  EXPECT_NEAR(r->cs_oc, 150000.0, kTol);
}

// The loss fraction under a PRORATA_BY_GROUP class P (group 0, 2,000,000 at issue) of its child
// in member group 1 (1,000,000): the plain collateral ratio for a loss below 0.0005 and for a
// member missing from the OC_Y list (found 0); with members 1 and 2 of 1,000,000 each and no OC
// a loss reaches P's collateral twice over, and 200,000 of OC in group 2 halves that.
TEST(ProRataByGroupLoss, LossFractionOfAMember) {
  SupportDeal d;
  group *g1 = d.add_group(1);
  group *g2 = d.add_group(2);
  g1->gp_orig_bal = g2->gp_orig_bal = 1000000.0;
  d.a->class_groupno = 1;
  d.root->class_writedown_bal = CMO_WDBAL_PRORATA_BY_GROUP;
  cm_credsupp(&d.deal);
  int32_t found = -1;
  double deficit = -1.0;
  EXPECT_NEAR(cm_prorata_by_group_loss_scale_frac(&d.deal, d.a, d.root, d.a, 1, 0.0001, &found,
                                                  &deficit, nullptr),
              2.0, 1e-12);
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(cm_prorata_by_group_loss_scale_frac(&d.deal, d.a, d.root, d.a, 1, 100000.0, &found,
                                                  &deficit, nullptr),
              2.0, 1e-12);
  EXPECT_EQ(found, 0) << "group 1 is no member of group 0's OC_Y list";
  group *members[2] = {g1, g2};
  group &g0 = d.groups.front();
  g0.gp_credit_ocy_groups = members;
  g0.gp_ncredit_ocy_groups = 2;
  EXPECT_NEAR(cm_prorata_by_group_loss_scale_frac(&d.deal, d.a, d.root, d.a, 1, 100000.0, &found,
                                                  &deficit, nullptr),
              2.0, 1e-9);
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(deficit, 0.0, 1e-6);
  cm_group_cs(&d.deal, 2).grp_oc_orig = 200000.0;
  EXPECT_NEAR(cm_prorata_by_group_loss_scale_frac(&d.deal, d.a, d.root, d.a, 1, 100000.0, &found,
                                                  &deficit, nullptr),
              1.0, 1e-9);
  g0.gp_credit_ocy_groups = nullptr;
  g0.gp_ncredit_ocy_groups = 0;
}

// Under SHARE_COLLBAL a block's OC and basis are its branch's share of the group's: class B holds
// 500,000 of the root's 1,750,000.
TEST(TrancheCreditSupport, ShareOfCollateralBalance) {
  SupportDeal d;
  d.deal.credit_model.cmo_credit_support_basis = CMO_CSB_SHARE_COLLBAL;
  ASSERT_EQ(d.open(), 0) << d.msg();
  const double share = 500000.0 / 1750000.0;
  const cmo_credsupp &r = cm_blk_credsupp(&d.deal, d.blk(2))->own[CMO_CS_SLOT_ORIGINAL];
  EXPECT_NEAR(r.cs_oc, 250000.0 * share, kTol);
  EXPECT_NEAR(r.cs_basis, 2000000.0 * share, kTol);
  EXPECT_NEAR(get_block_oc_amount(&d.deal, d.b, -1, 1), 0.0, kTol) << "no group: no OC";
  EXPECT_NEAR(get_block_oc_amount(&d.deal, nullptr, 0, 1), 0.0, kTol) << "no class: no OC";
}

// Under a PRORATA_BY_GROUP root the amounts of a class come from the structure's stored split.
// Stored pari passu and subordinate amounts, original / latest / current: A 1,000,000 + 750,000 /
// 900,000 + 700,000 / 800,000 + 600,000; B 600,000 + 400,000 / 500,000 + 300,000 / 450,000 +
// 250,000; C 250,000 / 200,000 / 150,000 with no subordinate amount. The senior amount of C is
// what the head of its branch (the root's first child not passed over) holds above C's own.
struct ProRataByGroupDeal : SupportDeal {
  ProRataByGroupDeal() {
    root->class_writedown_bal = CMO_WDBAL_PRORATA_BY_GROUP;
    set(a, {1'000'000, 900'000, 800'000}, {750'000, 700'000, 600'000});
    set(b, {600'000, 500'000, 450'000}, {400'000, 300'000, 250'000});
    set(c, {250'000, 200'000, 150'000}, {0, 0, 0});
    cm_credsupp(&deal).cmo_credsupp_per = deal.curper; // no recomputation of the split
  }
  // The senior amount of C (of tranche t when given) as get_senior_amount adds it to zeros.
  std::array<double, 8> senior_of_c(trp t, int32_t group_flag) {
    std::array<double, 8> v{};
    std::vector<int32_t> list(6, 0);
    int32_t n = 0;
    EXPECT_EQ(land([&] { get_senior_amount(&deal, t, c, v.data(), list.data(), &n, group_flag); }),
              0)
        << msg();
    return v;
  }
  void set(classp k, std::array<double, 3> pp, std::array<double, 3> sub) {
    cm_class_support &x = cs(k);
    x.class_paripassu_orig = pp[0];
    x.class_paripassu_latest = pp[1];
    x.class_paripassu_cur = pp[2];
    x.class_subord_orig = sub[0];
    x.class_subord_latest = sub[1];
    x.class_subord_cur = sub[2];
  }
};

TEST(PariPassu, ProRataByGroupSeniorAmountFromTheBranchHead) {
  struct Case {
    bool a_passed_over; // A's first block is an IO strip under WRITEDOWN_LIMIT OPTIMAL
    bool use_current;   // slot 1 asks for the current computation
    double slot0, slot1;
    const char *why;
  } cases[] = {
      {false, false, 1'750'000 - 250'000, 1'600'000 - 200'000, "A heads; slot 1 latest"},
      {false, true, 1'750'000 - 250'000, 1'400'000 - 150'000, "slot 1 current"},
      {true, false, 1'000'000 - 250'000, 800'000 - 200'000, "A passed over: B heads"},
  };
  for (const Case &k : cases) {
    ProRataByGroupDeal d;
    if (k.a_passed_over) {
      d.a->class_writedown_limit = CMO_WDLIMIT_OPTIMAL;
      d.blk(1)->blk_xrs_strip = -2;
    }
    cm_credsupp(&d.deal).cmo_credsupp_use_current = k.use_current;
    const std::array<double, 8> sen = d.senior_of_c(nullptr, 0);
    EXPECT_NEAR(sen[0], k.slot0, kTol) << k.why;
    EXPECT_NEAR(sen[1], k.slot1, kTol) << k.why;
  }
  // The group-directed computation walks the tree instead: nothing is senior to C there.
  ProRataByGroupDeal d;
  EXPECT_NEAR(d.senior_of_c(nullptr, 1)[0], 0.0, kTol);
}

// The pari passu amount of a tranche in the structure is its class's stored one; a tranche whose
// supported blocks lie in two classes keeps what the walk found (here the root's support balance)
// and its senior amount stays 0.
TEST(PariPassu, ProRataByGroupAmountsOfATranche) {
  ProRataByGroupDeal d;
  double pp[8] = {};
  ASSERT_EQ(d.land([&] { get_pari_passu_amount(&d.deal, &d.tranches[2], d.c, pp, 0); }), 0)
      << d.msg();
  EXPECT_NEAR(pp[0], 250'000, kTol);
  EXPECT_NEAR(pp[1], 200'000, kTol);

  trblk &second = d.links.emplace_back(); // tranche C also holds block 1, of class A
  second.blk_no = 1;
  second.blk = d.blk(1);
  d.tranches[2].t_blocks->next = &second;
  double split[8] = {};
  ASSERT_EQ(d.land([&] { get_pari_passu_amount(&d.deal, &d.tranches[2], d.c, split, 0); }), 0)
      << d.msg();
  EXPECT_NEAR(split[0], d.root->class_support_origbal, kTol);
  ASSERT_GT(d.root->class_support_origbal, 250'000);
  EXPECT_NEAR(d.senior_of_c(&d.tranches[2], 0)[0], 0.0, kTol);
  d.tranches[2].t_blocks->next = nullptr;
}

// A class with a SUPER_SUPPORT_BALANCE (here worth 1) is measured from its SUBORD ancestor, the
// root: the root's amounts scaled down by B's support balance over the part the expression does
// not cover.
TEST(PariPassu, SuperSupportBalanceFromTheSubordAncestor) {
  SupportDeal d;
  d.b->class_super_support_bal_expr = expr_dummy_parser("1");
  d.b->class_orig_super_support_bal = 1.0;
  double v[8] = {};
  ASSERT_EQ(d.land([&] { get_pari_passu_amount(&d.deal, nullptr, d.b, v, 0); }), 0) << d.msg();
  EXPECT_NEAR(v[0], 1750000.0 * 499999.0 / 500000.0, 1e-6);
  EXPECT_NEAR(v[1], 1750000.0 * 499999.0 / 500000.0, 1e-6);
  EXPECT_NEAR(v[4], 0.0, 1e-12) << "no shortfalls";
  free_expr_unlink(d.b->class_super_support_bal_expr);
  d.b->class_super_support_bal_expr = nullptr;
}

// The formula of a SUPER_SUPPORT_BALANCE class writes its expression at its SUBORD ancestor,
// scaled by the ancestor's over the class's balance.
TEST(SupportFormula, SuperSupportBalanceAtTheSubordAncestor) {
  SupportDeal d;
  ASSERT_EQ(d.open(), 0) << d.msg();
  d.b->class_super_support_bal_expr = expr_dummy_parser("SUP");
  std::vector<char> buf(1000);
  std::string out;
  ASSERT_EQ(d.land([&] {
    const int32_t n = cm_get_credit_support_formula(&d.deal, &d.tranches[1], nullptr, buf.data(),
                                                    buf.data() + buf.size(), 0, 0, 1, nullptr);
    out.assign(buf.data(), static_cast<size_t>(n));
  }),
            0)
      << d.msg();
  EXPECT_EQ(out, "( (ROOT/B)*SUP + OC ) / COLLAT");
  free_expr_unlink(d.b->class_super_support_bal_expr);
  d.b->class_super_support_bal_expr = nullptr;
}

} // namespace

namespace {

// The support deal with credit enhancements over its blocks: a reserve fund of 100,000 over A's
// block, a financial guaranty without a payout cap (unlimited) over B's and a letter of credit
// with a balance cap of 50,000, 10,000 of it drawn at issue, over C's.
struct EnhancedSupportDeal : SupportDeal {
  std::vector<uint8_t> covered[3];
  credp rf = nullptr, fg = nullptr, loc = nullptr;
  EnhancedSupportDeal() {
    rf = credit("RF", CMO_CRED_RESERVE_FUND);
    fg = credit("FG", CMO_CRED_FINANCIAL_GUARANTY);
    loc = credit("LOC", CMO_CRED_LETTER_OF_CREDIT);
    rf->cr_starting_balance = rf->cr_cdu_starting_balance = 100000.0;
    loc->cr_starting_balance = loc->cr_cdu_starting_balance = 10000.0;
    loc->cr_has_balance_cap = 1;
    loc->cr_balance_cap = 50000.0;
    for (int32_t i = 0; i < 3; ++i) {
      covered[i].assign(3, 0);
      covered[i][static_cast<size_t>(i)] = 1;
      blk(i + 1)->blk_credit_enhanced = covered[i].data();
    }
  }
  ~EnhancedSupportDeal() {
    for (int32_t i = 1; i <= 3; ++i) blk(i)->blk_credit_enhanced = nullptr;
    cm_free_credits(&deal);
  }
  credp credit(const char *name, int8_t kind) {
    cmo_itemname field;
    set_name(field, name);
    return cm_add_new_credit(&deal, &field, kind);
  }
};

// Each credit adds what it can pay to its kind's component of the covered block's support;
// unlimited cover insures the block fully; a credit covering the collection's principal and
// named by no class is left out.
TEST(TrancheCreditSupport, CreditEnhancementsCoveringTheBlocks) {
  EnhancedSupportDeal d;
  ASSERT_NE(d.loc, nullptr);
  ASSERT_EQ(d.open(), 0) << d.msg();
  const cmo_credsupp &a = cm_blk_credsupp(&d.deal, d.blk(1))->own[CMO_CS_SLOT_ORIGINAL];
  EXPECT_NEAR(a.cs_reserve_fund, 100000.0, kTol);
  EXPECT_NEAR(a.cs_orig, 750000.0 + 250000.0 + 100000.0, kTol);
  EXPECT_EQ(a.cs_fully_insured, 0);
  const cmo_credsupp &b = cm_blk_credsupp(&d.deal, d.blk(2))->own[CMO_CS_SLOT_ORIGINAL];
  EXPECT_EQ(b.cs_fully_insured, 1);
  EXPECT_EQ(b.cs_financial_guaranty, 0.0);
  EXPECT_EQ(d.tr(2, 1).cs_fully_insured, 1);
  const cmo_credsupp &c = cm_blk_credsupp(&d.deal, d.blk(3))->own[CMO_CS_SLOT_LATEST];
  EXPECT_NEAR(c.cs_letter_of_credit, 40000.0, kTol);
  EXPECT_NEAR(c.cs_orig, 0.0 + 150000.0 + 40000.0, kTol);

  EnhancedSupportDeal e;
  e.rf->cr_covers_collection[CMO_ACCOUNT_PRINCIPAL] = 1;
  const auto reserve_fund_of_a = [&] {
    EXPECT_EQ(e.land([&] { cm_set_block_credit_support(&e.deal, 1); }), 0) << e.msg();
    const cmo_blk_credsupp *part = cm_blk_credsupp(&e.deal, e.blk(1));
    return part ? part->own[CMO_CS_SLOT_ORIGINAL].cs_reserve_fund : -1.0;
  };
  EXPECT_EQ(reserve_fund_of_a(), 0.0);
  e.rf->cred_supports_class = 1;
  EXPECT_NEAR(reserve_fund_of_a(), 100000.0, kTol) << "named in a class's SUPPORT_CREDITS";
}

// The formula text ends with the credits covering the tranche's block, by name or amount; a
// credit of unlimited cover adds no term.
TEST(SupportFormula, CreditEnhancementTerms) {
  EnhancedSupportDeal d;
  ASSERT_EQ(d.open(), 0) << d.msg();
  std::vector<char> buf(1000);
  auto text = [&](int32_t trno, int32_t numeric) {
    std::string out;
    EXPECT_EQ(d.land([&] {
      const int32_t n = cm_get_credit_support_formula(&d.deal, &d.tranches[size_t(trno - 1)], nullptr,
                                                      buf.data(), buf.data() + buf.size(), 0,
                                                      numeric, 1, nullptr);
      out.assign(buf.data(), static_cast<size_t>(n));
    }),
              0)
        << d.msg();
    return out;
  };
  EXPECT_EQ(text(1, 0), "( OC + RF ) / COLLAT");
  EXPECT_EQ(text(1, 1), "( 250000 + 100000 ) / 2000000");
  EXPECT_EQ(text(2, 0), "( OC ) / COLLAT");
  EXPECT_EQ(text(3, 1), "( 250000 + 40000 ) / 2000000");
}

} // namespace

namespace {

// Group 0 with an OC structure targeting 2,000,000: the target is held to the original balance
// of the non-notional blocks it backs (1,750,000) and the value is its collateral (1,900,000)
// less that balance; without any OC structure nothing is set.
TEST(OcValueAndTarget, TargetHeldToTheBlocksAndValueOverThem) {
  SupportDeal d;
  ASSERT_EQ(d.open(), 0) << d.msg();
  EXPECT_EQ(cm_group_cs(&d.deal, 0).grp_oc_target, 0.0);
  for (tranche &t : d.tranches) t.t_notional_type = 0;
  cmo_oc_struct *oc = cm_add_oc_struct(&d.deal, &d.groups.front(), nullptr, 0);
  ASSERT_NE(oc, nullptr);
  oc->oc_init_oct = 2000000.0;
  ASSERT_EQ(d.land([&] { cm_build_oc_val_and_target_info(&d.deal); }), 0) << d.msg();
  EXPECT_NEAR(cm_group_cs(&d.deal, 0).grp_oc_target, 1750000.0, kTol);
  EXPECT_NEAR(cm_group_cs(&d.deal, 0).grp_oc_value, 1900000.0 - 1750000.0, kTol);
  oc->oc_init_oct = 100000.0;
  ASSERT_EQ(d.land([&] { cm_build_oc_val_and_target_info(&d.deal); }), 0) << d.msg();
  EXPECT_NEAR(cm_group_cs(&d.deal, 0).grp_oc_target, 100000.0, kTol);
}

} // namespace
