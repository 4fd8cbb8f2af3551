// The class-tree refresh: member aggregates by mask, support balances, PO promotion, pseudo
// classes and the checks of the refresh.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "deal/items/item_model.h"
#include "payment/support/class_tree_refresh.h"
#include "support/taking_trap.h"

namespace {

// Flag bits set in blk_flags. A block with kExcluded still counts in its class's balances but adds
// nothing to the support amounts; kAfterSettle drops just the original support, so an original
// balance of 150 gives 0 while the current 100 still counts.
constexpr uint16_t kExcluded = 0x0001;
constexpr uint16_t kAfterSettle = 0x0080;
constexpr int32_t kOrigCur = CMO_REFRESH_ORIG | CMO_REFRESH_CUR;

// One tranche per block; every leaf class is pro rata, as the class defaults leave leaves.
struct TreeDeal : ItemModel {
  // The deal holds raw pointers into these two vectors, so they must live as long as any refresh
  // may run. Assigning a new list may move the storage, which is why the setters store the pointer
  // again after each assignment.
  std::vector<classp> tops;
  std::vector<classp> pseudos;

  // Blocks and tranches are numbered from 1, so block n belongs to tranche Tn. The block table is
  // built after the last tranche is added. The level goes to ItemModel and decides which graded
  // checks report; 0 keeps those tested here silent.
  explicit TreeDeal(int32_t nblocks, int32_t level = 0) : ItemModel("", level) {
    deal.deal_name = "TREE";
    for (int32_t i = 1; i <= nblocks; ++i) add_tranche(i, ("T" + std::to_string(i)).c_str(), 1);
    build_vblocks(nblocks);
  }
  // The pro rata setting is a precondition of the refresh: a class that holds blocks directly and
  // has another writedown type raises a fatal error, and its blocks are not added.
  classp leaf(const char *name, std::initializer_list<int32_t> members) {
    classp c = add_class(name, members);
    c->class_writedown_bal = CMO_WDBAL_PRORATA;
    return c;
  }
  // A parent holds subclasses and no blocks of its own, so its amounts can come just from the
  // classes below it. Subclasses must therefore be created first.
  classp parent(const char *name, std::initializer_list<classp> subs) {
    classp c = add_class(name, {}, subs);
    c->class_writedown_bal = CMO_WDBAL_SUBORD;
    return c;
  }
  // Sets the roots from which a refresh with a null class starts. A test that passes a class to
  // the refresh can do without them.
  void set_tops(std::initializer_list<classp> cs) {
    tops = cs;
    deal.items.cmo_vtop_classes = tops.data();
    deal.items.cmo_ntop_classes = static_cast<int32_t>(tops.size());
  }
  // Pseudo classes are listed apart from the tops because they overlap the tree: adding them to
  // the tops would make them ordinary classes. The count field is 16 bits wide, hence the narrower
  // cast.
  void set_pseudos(std::initializer_list<classp> cs) {
    pseudos = cs;
    deal.items.cmo_vpseudo_classes = pseudos.data();
    deal.items.cmo_npseudo_classes = static_cast<int16_t>(pseudos.size());
  }
  block &b(int32_t no) { return *blk(no); }
  void balances(int32_t no, double beg, double cur, double orig) {
    b(no).blk_begbal = beg;
    b(no).blk_curbal = cur;
    b(no).blk_origbal = orig;
  }
  // This body runs before the vectors are destroyed and before the ItemModel destructor, so the
  // base never sees the deal pointing into freed storage.
  ~TreeDeal() {
    deal.items.cmo_vtop_classes = nullptr;
    deal.items.cmo_vpseudo_classes = nullptr;
  }
};

// The amounts a refresh builds, side by side for comparison.
struct Amounts {
  // The tests fill this struct by position, so the order of the fields is part of every expected
  // row. Inserting or moving a field means changing amounts() and those rows together.
  double begbal, curbal, origbal, support_curbal, support_origbal, nosupp_curbal, nosupp_origbal,
      support_notional_curbal, support_notional_origbal, notional_bal;
};
// The initializer is positional and the fields are all doubles, so a swapped pair here would
// compile and compare the wrong amounts.
Amounts amounts(const cmo_class *c) {
  return {c->class_begbal,
          c->class_curbal,
          c->class_origbal,
          c->class_support_curbal,
          c->class_support_origbal,
          c->class_nosupp_curbal,
          c->class_nosupp_origbal,
          c->class_support_notional_curbal,
          c->class_support_notional_origbal,
          c->class_notional_bal};
}
// Uses EXPECT rather than ASSERT, so one run shows each field that differs; the text in what tells
// which case or class it belongs to.
void expect_amounts(const Amounts &got, const Amounts &want, const std::string &what) {
  EXPECT_DOUBLE_EQ(got.begbal, want.begbal) << what << ": begbal";
  EXPECT_DOUBLE_EQ(got.curbal, want.curbal) << what << ": curbal";
  EXPECT_DOUBLE_EQ(got.origbal, want.origbal) << what << ": origbal";
  EXPECT_DOUBLE_EQ(got.support_curbal, want.support_curbal) << what << ": support_curbal";
  EXPECT_DOUBLE_EQ(got.support_origbal, want.support_origbal) << what << ": support_origbal";
  EXPECT_DOUBLE_EQ(got.nosupp_curbal, want.nosupp_curbal) << what << ": nosupp_curbal";
  EXPECT_DOUBLE_EQ(got.nosupp_origbal, want.nosupp_origbal) << what << ": nosupp_origbal";
  EXPECT_DOUBLE_EQ(got.support_notional_curbal, want.support_notional_curbal)
      << what << ": support_notional_curbal";
  EXPECT_DOUBLE_EQ(got.support_notional_origbal, want.support_notional_origbal)
      << what << ": support_notional_origbal";
  EXPECT_DOUBLE_EQ(got.notional_bal, want.notional_bal) << what << ": notional_bal";
}

// One block (beginning 120, current 100, original 150) in one leaf class, refreshed with
// mask 3, under each kind of block and class.
TEST(ClassTreeRefresh, OneBlockByKind) {
  // Three different values, so that a refresh which took the wrong balance for a field would show
  // up in the comparison.
  const double beg = 120, cur = 100, orig = 150;
  struct Case {
    const char *what;
    // Runs after the block has its balances and the leaf exists, but before the refresh, so a case
    // can override either one.
    std::function<void(block &, cmo_class &)> setup;
    Amounts want;
  } cases[] = {
      {"an ordinary block counts everywhere", [](block &, cmo_class &) {},
       {beg, cur, orig, cur, orig, 0, 0, 0, 0, 0}},
      {"a block excluded from support counts only in the balances",
       [](block &b, cmo_class &) { b.blk_flags = kExcluded; },
       {beg, cur, orig, 0, 0, 0, 0, 0, 0, 0}},
      {"a NO_SUPPORT_BALANCE block has its own support-free balances",
       [](block &b, cmo_class &) {
         // Both settings matter: the flag keeps the 100 and 150 out of the support amounts, and
         // blk_no_support_bal sends them to the nosupp amounts instead. With the flag alone, as in
         // the case before, they reach neither.
         b.blk_flags = kExcluded;
         b.blk_no_support_bal = 1;
       },
       {beg, cur, orig, 0, 0, cur, orig, 0, 0, 0}},
      {"a block created after settlement counts for current support only",
       [](block &b, cmo_class &) { b.blk_flags = kAfterSettle; },
       {beg, cur, orig, cur, 0, 0, 0, 0, 0, 0}},
      {"a pseudo tranche's block supports nothing",
       [](block &b, cmo_class &) { b.blk_tr_kind = CMO_TK_PSEUDO; },
       {beg, cur, orig, 0, 0, 0, 0, 0, 0, 0}},
      {"an exchange tranche's block supports",
       [](block &b, cmo_class &) { b.blk_tr_kind = CMO_TK_EXCHANGE; },
       {beg, cur, orig, cur, orig, 0, 0, 0, 0, 0}},
      {"an excluded notional block adds nothing",
       [](block &b, cmo_class &) {
         b.blk_notional = 3;
         b.blk_flags = kExcluded;
       },
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a notional block included in credit support adds to support only",
       [](block &b, cmo_class &) { b.blk_notional = 3; },
       {0, 0, 0, cur, orig, 0, 0, cur, orig, 0}},
      {"a NOTIONAL_WITH_RULES class takes the notional balance",
       [](block &b, cmo_class &c) {
         // The kind is set on the block and on the class. The current balance 100 then lands in
         // class_notional_bal and nowhere else: being notional keeps it out of the balances, and
         // the flag keeps it out of support.
         b.blk_notional = 4;
         b.blk_flags = kExcluded;
         c.class_notional_kind = 4;
       },
       {0, 0, 0, 0, 0, 0, 0, 0, 0, cur}},
      {"a constant intrinsic ratio of 0.5 scales the support amounts",
       [](block &b, cmo_class &) {
         // Static because the block keeps just the pointer and the refresh runs after this lambda
         // has returned. The ratio touches support alone: 100 becomes 50 and 150 becomes 75, while
         // the class balances stay at 100 and 150.
         static cmo_intrinsic_balratio half{1, 0.5, nullptr, nullptr, {}};
         b.blk_intrinsic_balratio = &half;
       },
       {beg, cur, orig, cur * 0.5, orig * 0.5, 0, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    TreeDeal d(1);
    d.balances(1, beg, cur, orig);
    classp leaf = d.leaf("L", {1});
    c.setup(d.b(1), *leaf);
    d.set_tops({leaf});
    cm_refresh_class_trees(&d.deal, nullptr, kOrigCur);
    expect_amounts(amounts(leaf), c.want, c.what);
    // The ratio is a static object that the deal does not own, so the pointer is dropped before
    // the deal is torn down. For the other cases this changes nothing.
    d.b(1).blk_intrinsic_balratio = nullptr;
  }
}

// SEN holds blocks 1 and 2 at shares 1.0 and 0.5; SUB holds block 3; ROOT holds both.
struct SharedTree : TreeDeal {
  classp sen, sub, root;
  // Runs parallel to the member list of SEN: entry 0 is the share of block 1, entry 1 that of
  // block 2. SUB gets no such array, and its block 3 counts in full.
  std::vector<double> shares{1.0, 0.5};
  SharedTree() : TreeDeal(3) {
    balances(1, 650, 600, 1000);
    balances(2, 320, 300, 500);
    balances(3, 210, 200, 400);
    sen = leaf("SEN", {1, 2});
    sen->class_vmember_pct = shares.data();
    sub = leaf("SUB", {3});
    root = parent("ROOT", {sen, sub});
    set_tops({root});
  }
  // The class points into the shares vector, which is destroyed right after this body and before
  // the TreeDeal part, so the pointer has to go first.
  ~SharedTree() { sen->class_vmember_pct = nullptr; }
};

TEST(ClassTreeRefresh, SharesScaleMembersAndParentsSum) {
  SharedTree d;
  cm_refresh_class_trees(&d.deal, nullptr, kOrigCur);
  // Worked out, SEN has current 600 + 150 = 750, beginning 650 + 160 = 810 and original 1000 + 250
  // = 1250. ROOT adds block 3 to each: 950, 1020 and 1650. The share is applied once, at the leaf,
  // and not again on the way up.
  const double sen_cur = 600 + 300 * 0.5, sen_beg = 650 + 320 * 0.5, sen_orig = 1000 + 500 * 0.5;
  expect_amounts(amounts(d.sen), {sen_beg, sen_cur, sen_orig, sen_cur, sen_orig, 0, 0, 0, 0, 0},
                 "SEN");
  expect_amounts(amounts(d.root),
                 {sen_beg + 210, sen_cur + 200, sen_orig + 400, sen_cur + 200, sen_orig + 400, 0,
                  0, 0, 0, 0},
                 "ROOT");
}

TEST(ClassTreeRefresh, MaskBitsRebuildOnlyTheirAmounts) {
  SharedTree d;
  cm_refresh_class_trees(&d.deal, nullptr, kOrigCur);
  const double root_cur = d.root->class_curbal;
  // Only the current amounts: the original ones keep a planted value.
  d.b(3).blk_curbal = 100;
  // The true sum is 1650, so a 7 that survives proves the refresh neither cleared nor rebuilt the
  // original amounts. The current balance meanwhile falls from 950 to 850.
  d.root->class_origbal = 7;
  cm_refresh_class_trees(&d.deal, nullptr, CMO_REFRESH_CUR);
  EXPECT_DOUBLE_EQ(d.root->class_curbal, root_cur - 100);
  EXPECT_DOUBLE_EQ(d.root->class_origbal, 7);
  // Mask 8 clears the period fields and leaves the balances.
  d.sen->class_period.class_coll_p_alloc = 5;
  // Clearing this mark matters beyond its own field: while it is set, an allocation refresh leaves
  // the parent's principal allocation alone.
  d.sen->class_period.class_calc_alloc = 1;
  cm_refresh_class_trees(&d.deal, nullptr, CMO_REFRESH_PERIOD);
  EXPECT_DOUBLE_EQ(d.sen->class_period.class_coll_p_alloc, 0);
  EXPECT_EQ(d.sen->class_period.class_calc_alloc, 0);
  EXPECT_DOUBLE_EQ(d.root->class_curbal, root_cur - 100);
  // Writedowns, scaled by the share.
  d.b(2).blk_writedown = 40;
  d.b(3).blk_writedown = 10;
  cm_refresh_class_trees(&d.deal, nullptr, CMO_REFRESH_WRITEDOWN);
  EXPECT_DOUBLE_EQ(d.root->class_writedown, 40 * 0.5 + 10);
  // The post-parse mask saves the support balance.
  cm_refresh_class_trees(&d.deal, nullptr, CMO_REFRESH_POST_PARSE);
  EXPECT_DOUBLE_EQ(d.root->class_saved_support_curbal, d.root->class_support_curbal);
  // Gives 850, with block 3 still at the 100 set above. The line before compares two fields of the
  // same class, so this one pins the value itself.
  EXPECT_DOUBLE_EQ(d.root->class_saved_support_curbal, 600 + 300 * 0.5 + 100);
}

TEST(ClassTreeRefresh, OneClassRefreshesOnlyItsSubtree) {
  SharedTree d;
  cm_refresh_class_trees(&d.deal, nullptr, kOrigCur);
  const double root_cur = d.root->class_curbal;
  d.b(1).blk_curbal = 0;
  // Starting at SEN works downward and does not carry the result up. SEN drops from 750 to 150,
  // yet ROOT keeps its old 950 until a refresh that includes ROOT runs.
  cm_refresh_class_trees(&d.deal, d.sen, kOrigCur);
  EXPECT_DOUBLE_EQ(d.sen->class_curbal, 300 * 0.5);
  EXPECT_DOUBLE_EQ(d.root->class_curbal, root_cur);
}

TEST(ClassTreeRefresh, AllocationsOfParents) {
  SharedTree d;
  // Allocations are inputs at the leaves and sums at the parents, so the test plants them on SEN
  // and SUB. Item 16, item 15 and the interest to pay each sit on one leaf, which shows that a
  // parent also picks up amounts that its other child lacks.
  d.sen->class_period.class_coll_p_alloc = 10;
  d.sen->class_period.class_coll_p_alloc_item[16] = 3;
  d.sen->class_period.class_coll_i_alloc_item[15] = 4;
  d.sub->class_period.class_coll_p_alloc = 5;
  d.sub->class_period.class_inttopay = 2;
  cm_refresh_class_trees(&d.deal, nullptr, CMO_REFRESH_ALLOC);
  EXPECT_DOUBLE_EQ(d.root->class_period.class_coll_p_alloc, 15);
  EXPECT_DOUBLE_EQ(d.root->class_period.class_coll_p_alloc_item[16], 3);
  EXPECT_DOUBLE_EQ(d.root->class_period.class_coll_i_alloc_item[15], 4);
  EXPECT_DOUBLE_EQ(d.root->class_period.class_inttopay, 2);
  // A parent that a CALC rule allocated to keeps its principal allocation; interest is summed.
  d.root->class_period.class_calc_alloc = 1;
  // The children still add up to 15, so 99 can remain just because the mark set above protects it.
  d.root->class_period.class_coll_p_alloc = 99;
  cm_refresh_class_trees(&d.deal, nullptr, CMO_REFRESH_ALLOC);
  EXPECT_DOUBLE_EQ(d.root->class_period.class_coll_p_alloc, 99);
  EXPECT_DOUBLE_EQ(d.root->class_period.class_inttopay, 2);
}

TEST(ClassTreeRefresh, ShortfallsAndInterestCheck) {
  SharedTree d;
  for (int32_t k = 0; k < CMO_N_SHORTFALL_KINDS; ++k) {
    // Each kind gets its own amount, 10, 20, 30 and so on for block 2 and 1, 2, 3 for block 3, so
    // a mix-up of kinds or blocks changes a sum.
    d.b(2).blk_accum_shortfall[k] = 10.0 * (k + 1);
    d.b(3).blk_accum_shortfall[k] = 1.0 * (k + 1);
  }
  d.b(3).blk_paid_down = 1;
  // Two planted values with opposite outcomes: the 77 must survive because the refresh does not
  // rebuild this kind, while the 55 on ROOT must be reset to 0.
  d.sen->class_shortfall[CMO_SHORTFALL_ALLOCATION] = 77;
  d.root->class_shortfall[CMO_SHORTFALL_WDBALINT] = 55;
  cm_refresh_class_trees(&d.deal, nullptr, CMO_REFRESH_SHORTFALL);
  for (int32_t k = 0; k <= CMO_SHORTFALL_NSINT; ++k) {
    // Block 2 at share 0.5; block 3 is paid down and adds none of kinds 0 to 9.
    EXPECT_DOUBLE_EQ(d.sen->class_shortfall[k], 10.0 * (k + 1) * 0.5) << k;
    EXPECT_DOUBLE_EQ(d.sub->class_shortfall[k], 0) << k;
    EXPECT_DOUBLE_EQ(d.root->class_shortfall[k], 10.0 * (k + 1) * 0.5) << k;
  }
  EXPECT_DOUBLE_EQ(d.sen->class_shortfall[CMO_SHORTFALL_ALLOCATION], 77);
  // Kind 11 of block 3 holds 1 * (11 + 1) = 12 and counts although the block is paid down; that
  // exclusion ends at kind 9.
  EXPECT_DOUBLE_EQ(d.sub->class_shortfall[CMO_SHORTFALL_WDBALINT], 12);
  EXPECT_DOUBLE_EQ(d.root->class_shortfall[CMO_SHORTFALL_WDBALINT], 0); // not summed upward

  d.b(1).blk_period_int = 30;
  d.b(1).blk_cpncap_short = 5;
  d.b(2).blk_period_int = 8;
  d.b(2).blk_no_support_cpn = 1;
  d.b(3).blk_period_int = 6;
  d.b(3).blk_no_support_bal = 1;
  cm_refresh_class_trees(&d.deal, nullptr, CMO_REFRESH_INTCHECK);
  // Block 1 gives its interest less the cap shortfall, 30 - 5 = 25. Block 2 has blk_no_support_cpn
  // set, so its 8 is left out. In ROOT, block 3 still adds its 6, which makes 31;
  // blk_no_support_bal does not hold back interest but adds the block's balance of 200 to
  // class_nosupp_int_bal.
  EXPECT_DOUBLE_EQ(d.sen->class_period.class_bond_int, 30 - 5);
  EXPECT_DOUBLE_EQ(d.root->class_period.class_bond_int, 30 - 5 + 6);
  EXPECT_DOUBLE_EQ(d.root->class_period.class_nosupp_int_bal, 200);
}

// Shortfall kinds k hold 2^k, the writedown balance 4096, and the class pays back every kind
// unless the case says otherwise.
TEST(ClassTreeRefresh, SupportShortfallOfABlock) {
  // Each kind is a separate power of two, so a wrong total tells which kinds were added or lost.
  // The full sum is 2551 for the nine kinds plus 4096, or 6647; without the four NSINT kinds (32 +
  // 64 + 128 + 256 = 480) it is 6167.
  auto sum = [](std::initializer_list<int32_t> kinds, bool wdbal) {
    double s = wdbal ? 4096 : 0;
    for (int32_t k : kinds) s += 1 << k;
    return s;
  };
  const double all = sum({0, 1, 2, 4, 5, 6, 7, 8, 11}, true);
  struct Case {
    const char *what;
    std::function<void(block &, cmo_class &)> setup;
    // Passed through as the last argument. With 1, a kind whose class_shortfalls_earn_int is 4 is
    // left out; other kinds are not affected, as the case without AS_BALANCE shows.
    int32_t skip;
    double want;
  } cases[] = {
      {"kinds 3, 9 and 10 never count", [](block &, cmo_class &) {}, 0, all},
      {"INTEREST not paid back",
       [](block &, cmo_class &c) { c.class_shortfalls_payback[1] = 2; }, 0, all - 2},
      {"a paid-down block's INTEREST", [](block &b, cmo_class &) { b.blk_paid_down = 1; }, 0,
       all - 2},
      {"INTEREST earning AS_BALANCE, skipped",
       [](block &, cmo_class &c) { c.class_shortfalls_earn_int[1] = 4; }, 1, all - 2},
      {"INTEREST earning AS_BALANCE, not skipped",
       [](block &, cmo_class &c) { c.class_shortfalls_earn_int[1] = 4; }, 0, all},
      {"skipping without AS_BALANCE", [](block &, cmo_class &) {}, 1, all},
      {"NSINT not paid back drops the four NSINT kinds",
       [](block &, cmo_class &c) { c.class_shortfalls_payback[9] = 2; }, 0,
       all - sum({5, 6, 7, 8}, false)},
      {"WDBALINT not paid back drops the writedown balance too",
       [](block &, cmo_class &c) { c.class_shortfalls_payback[11] = 2; }, 0,
       all - sum({11}, true)},
      {"a block without class", [](block &b, cmo_class &) { b.blk_classp = nullptr; }, 0, 0},
  };
  for (const Case &c : cases) {
    TreeDeal d(1);
    classp leaf = d.leaf("L", {1});
    for (int32_t k = 0; k < CMO_N_SHORTFALL_KINDS; ++k) d.b(1).blk_accum_shortfall[k] = 1 << k;
    // Lies above the 2048 of kind 11, so the writedown balance cannot be mistaken for a sum of the
    // counted shortfall kinds.
    d.b(1).blk_wdbal = 4096;
    c.setup(d.b(1), *leaf);
    // Asks for the block's amount directly, without a refresh or top classes. The function reads
    // the payback rules through the block's class, and a block with no class yields 0.
    EXPECT_DOUBLE_EQ(cmo_get_blk_support_shortfall_curbal(&d.deal, d.blk(1), c.skip), c.want)
        << c.what;
  }
}

TEST(ClassTreeRefresh, SupportShortfallReachesTheClass) {
  TreeDeal d(1);
  classp leaf = d.leaf("L", {1});
  d.b(1).blk_accum_shortfall[CMO_SHORTFALL_PRINCIPAL_LOSS] = 25;
  d.set_tops({leaf});
  // The current-balance bit is enough to build the support shortfall; the shortfall bit is not
  // needed for it.
  cm_refresh_class_trees(&d.deal, nullptr, CMO_REFRESH_CUR);
  EXPECT_DOUBLE_EQ(leaf->class_support_shortfall_curbal, 25);
}

// ROOT over SEN (block 1) and SUB; SUB over PO (block 2) and JUN (block 3). PO counts toward SEN.
TEST(ClassTreeRefresh, PrincipalOnlyClassSupportsItsSenior) {
  TreeDeal d(3);
  d.balances(1, 0, 500, 800);
  d.balances(2, 0, 60, 90);
  d.balances(3, 0, 40, 70);
  classp sen = d.leaf("SEN", {1});
  classp po = d.leaf("PO", {2});
  classp jun = d.leaf("JUN", {3});
  classp sub = d.parent("SUB", {po, jun});
  classp root = d.parent("ROOT", {sen, sub});
  std::vector<classp> related{po};
  // The link is kept on both sides: the PO names its senior, and the senior lists the PO. Setting
  // one side alone is the inconsistency that the next test expects to be reported.
  po->class_po_related_senior = sen;
  sen->class_vrelated_po = related.data();
  sen->class_nrelated_po = 1;
  d.set_tops({root});
  cm_refresh_class_trees(&d.deal, nullptr, kOrigCur);
  EXPECT_DOUBLE_EQ(po->class_support_curbal, 0);
  EXPECT_DOUBLE_EQ(po->class_support_origbal, 0);
  EXPECT_DOUBLE_EQ(po->class_promoted_support_curbal, 60);
  EXPECT_DOUBLE_EQ(po->class_promoted_support_origbal, 90);
  EXPECT_DOUBLE_EQ(po->class_curbal, 60); // its balance stays its own
  EXPECT_DOUBLE_EQ(sen->class_support_curbal, 500 + 60);
  EXPECT_DOUBLE_EQ(sen->class_support_origbal, 800 + 90);
  // The 60 of PO moves to SEN and is left out here, so ROOT counts it once: 560 + 40 = 600. The
  // plain balance of SUB still includes it, giving 100.
  EXPECT_DOUBLE_EQ(sub->class_support_curbal, 40);
  EXPECT_DOUBLE_EQ(sub->class_curbal, 60 + 40);
  EXPECT_DOUBLE_EQ(root->class_support_curbal, 500 + 60 + 40);
  // The vector is declared after the deal and so is destroyed before it; clearing the pointer
  // keeps the deal from outliving what it points to.
  sen->class_vrelated_po = nullptr;
}

TEST(ClassTreeRefresh, RelatedPoNamingAnotherSeniorIsReportedAtLevel1) {
  for (int32_t level : {0, 1}) {
    TreeDeal d(2, level);
    classp sen = d.leaf("SEN", {1});
    classp po = d.leaf("PO", {2});
    std::vector<classp> related{po};
    sen->class_vrelated_po = related.data();
    sen->class_nrelated_po = 1;
    TakingTrap trap(&d.deal, true);
    cm_refresh_class_trees(&d.deal, sen, kOrigCur);
    if (level == 0) {
      EXPECT_TRUE(trap.messages.empty());
    } else {
      ASSERT_EQ(trap.messages.size(), 1u);
      EXPECT_EQ(trap.messages[0],
                "class PO is in class_vrelated_po of class SEN, but class_po_related_senior is null");
    }
    sen->class_vrelated_po = nullptr;
  }
}

TEST(ClassTreeRefresh, NegativeBalanceCheck) {
  struct Case {
    double balance;
    int32_t level;
    // The limit is strict: -1.0 passes and -1.01 is reported, and then just from level 10 on.
    bool reported;
  } cases[] = {{-1.0, 10, false}, {-1.01, 10, true}, {-1.01, 9, false}};
  for (const Case &c : cases) {
    TreeDeal d(1, c.level);
    classp leaf = d.leaf("L", {1});
    d.b(1).blk_curbal = c.balance;
    TakingTrap trap(&d.deal, true);
    cm_refresh_class_trees(&d.deal, leaf, CMO_REFRESH_CUR);
    if (c.reported) {
      ASSERT_EQ(trap.messages.size(), 1u) << c.balance;
      EXPECT_EQ(trap.messages[0], "Class L has negative balance -1.010000");
    } else {
      EXPECT_TRUE(trap.messages.empty()) << c.balance << " at level " << c.level;
    }
  }
}

TEST(ClassTreeRefresh, LeafOutsideTheProRataFamilyIsFatalWhateverTheMask) {
  for (int32_t mask : {kOrigCur, static_cast<int32_t>(CMO_REFRESH_PERIOD)}) {
    TreeDeal d(1);
    classp leaf = d.leaf("L", {1});
    // Overrides the pro rata type that leaf() has just set.
    leaf->class_writedown_bal = CMO_WDBAL_SUBORD;
    d.b(1).blk_curbal = 100;
    d.set_tops({leaf});
    // The trap takes the fatal error and lets the refresh return, so the class can be inspected
    // afterwards. The balance of 100 set above would appear in it if the block had been added.
    TakingTrap trap(&d.deal);
    cm_refresh_class_trees(&d.deal, nullptr, mask);
    ASSERT_EQ(trap.messages.size(), 1u) << mask;
    EXPECT_EQ(trap.messages[0], "REFRESH_TREE: writedown type not PRORATA for leaf-up class L");
    EXPECT_DOUBLE_EQ(leaf->class_curbal, 0) << "no block is added when the error comes back";
  }
}

// A pseudo class sums its members as they stand, blocks at share 1.
TEST(ClassTreeRefresh, PseudoClassesSumWithoutRefreshing) {
  TreeDeal d(2);
  d.balances(1, 0, 100, 200);
  d.balances(2, 0, 30, 40);
  classp a = d.leaf("A", {1});
  std::vector<double> half{0.5};
  a->class_vmember_pct = half.data();
  classp outside = d.leaf("OUT", {2});
  // Block 2 stands at 30, so a sum of 92 in PS shows that the stored 42 was read; refreshing OUT
  // first would have given 80.
  outside->class_curbal = 42; // in no tree: its last value
  classp p_blocks = d.leaf("PB", {1});
  classp p_subs = d.parent("PS", {a, outside});
  p_blocks->class_pseudo_kind = p_subs->class_pseudo_kind = CMO_CLASS_PSEUDO_PLAIN;
  d.set_tops({a});
  d.set_pseudos({p_blocks, p_subs});
  cm_refresh_class_trees(&d.deal, nullptr, kOrigCur);
  EXPECT_DOUBLE_EQ(a->class_curbal, 50);
  // The half share belongs to class A and not to the block, so PB takes the full 100 where A has
  // 50. PS reads that fresh 50, so the trees have to be refreshed before the pseudo classes.
  EXPECT_DOUBLE_EQ(p_blocks->class_curbal, 100);
  EXPECT_DOUBLE_EQ(p_blocks->class_support_origbal, 200);
  EXPECT_DOUBLE_EQ(p_subs->class_curbal, 50 + 42);
  // Masks without bits 1, 2 and 8 leave pseudo classes alone.
  p_subs->class_curbal = 1;
  cm_refresh_class_trees(&d.deal, nullptr, CMO_REFRESH_WRITEDOWN);
  EXPECT_DOUBLE_EQ(p_subs->class_curbal, 1);
  a->class_vmember_pct = nullptr;
}

// Modes that read a stored value, never evaluating: the formula pointer only has to be there.
TEST(ClassTreeRefresh, SupportFormulaBasisReadsTheSourceClass) {
  TreeDeal d(1);
  classp leaf = d.leaf("L", {1});
  classp top = d.parent("TOP", {leaf});
  // Supplies a non-null address that is never a real expression. A mode that evaluated the formula
  // would read this int as one, so the test must stay with modes that return a stored value.
  int marker = 0;
  top->class_support_basis_expr = reinterpret_cast<exprp>(&marker);
  top->class_orig_support_basis = 250;
  top->class_support_basis_val = 175;
  // Starts at neither 0 nor 1, so the check shows that the function writes the result even when it
  // finds no formula.
  int32_t found = 7;
  EXPECT_DOUBLE_EQ(cm_support_formula_basis(&d.deal, leaf, 1, 0, 0, &found), 0);
  EXPECT_EQ(found, 0) << "a class without the SUPPORT_BASIS mark has no formula";
  leaf->class_flags = CMO_CLF_BASIS_EXPR;
  // The leaf carries the mark but has no formula, so the search goes up to TOP. Mode 1 returns its
  // original basis of 250 and mode 4 its stored value of 175.
  EXPECT_DOUBLE_EQ(cm_support_formula_basis(&d.deal, leaf, 1, 0, 0, &found), 250);
  EXPECT_EQ(found, 1);
  EXPECT_DOUBLE_EQ(cm_support_formula_basis(&d.deal, leaf, 4, 0, 0, &found), 175);
  EXPECT_EQ(found, 1);
  // The 250 is still stored on TOP, yet the answer becomes 0: the formula pointer decides whether
  // a class counts as a source, not the stored amounts.
  top->class_support_basis_expr = nullptr;
  EXPECT_DOUBLE_EQ(cm_support_formula_basis(&d.deal, leaf, 1, 0, 0, &found), 0);
  EXPECT_EQ(found, 0) << "no class up the tree has a formula";
}

} // namespace
