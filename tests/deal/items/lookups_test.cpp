// Record look-ups by number, the long-name reader and the class and group membership tests.
#include "deal/items/lookups.h"

#include <gtest/gtest.h>

#include <cstring>

#include "deal/items/item_model.h"
#include "deal/items/pools.h"
#include "deal/threads/thread_control.h"
#include "expr/parseval.h"

namespace {

// No number vectors are built here, so each lookup has to find its record in the deal's own lists.
// Tranche numbers 0 and -3 are included because zero and negative numbers are valid keys, not
// markers for "none".
TEST(Lookups, NumbersFindTheirRecordsOrEndTheRun) {
  ItemModel m;
  m.add_tranche(0, "ZERO", 1);
  m.add_tranche(-3, "NEG", 1);
  m.add_tranche(7, "SEVEN", 2);
  m.add_sched(4, "S4");
  m.add_class("A", {1});
  EXPECT_EQ(cmo_trancheno_p(&m.deal, 0)->t_trno, 0);
  EXPECT_EQ(cmo_trancheno_p(&m.deal, -3)->t_trno, -3);
  EXPECT_EQ(cmo_schedno_p(&m.deal, 4)->s_no, 4);
  EXPECT_EQ(cmo_classno_p(&m.deal, 1)->class_no, 1);

  // The kind picks the lookup in the loop below: 0 tranche, 1 schedule, 2 class, 3 block. Each
  // number is one the model does not hold; class 2, for instance, is one past the only class.
  struct Case {
    int32_t kind, number;
    const char *message;
  } cases[] = {
      {0, 5, "CMO_TRANCHENO_P: vtranches==NULL, trno not found (5)"},
      {1, 9, "CMO_SCHEDNO_P: vsched==NULL, sched# not found (9)"},
      {2, 2, "CMO_CLASSNO_P: vclasses==NULL, class# not found (2)"},
      {3, 99, "CMO_BLOCKNO_P: vblocks==NULL, blk# not found (99)"},
  };
  for (const Case &c : cases) {
    // A failing lookup does not return a null pointer but ends the run, so the call is wrapped in
    // land, whose non-zero result shows that the lookup did not come back normally.
    const int value = m.land([&] {
      if (c.kind == 0) cmo_trancheno_p(&m.deal, c.number);
      if (c.kind == 1) cmo_schedno_p(&m.deal, c.number);
      if (c.kind == 2) cmo_classno_p(&m.deal, c.number);
      if (c.kind == 3) cmo_blockno_p(&m.deal, c.number);
    });
    EXPECT_NE(value, 0) << c.message;
    EXPECT_NE(m.msg().find(c.message), std::string::npos) << m.msg();
  }
}

TEST(Lookups, BlockLookupWalksFromNearTheVectorEnd) {
  ItemModel m;
  m.add_tranche(1, "A", 6);
  // The vector covers 3 blocks; block 6 was added later.
  m.build_vblocks(3);
  // Block 6 exists only in the list, beyond the vector's reach, while the next lookup asks for a
  // number near the vector's end. Both must give the same record that the model hands out, hence
  // the pointer comparison.
  EXPECT_EQ(cmo_blockno_p(&m.deal, 6), m.blk(6));
  EXPECT_EQ(cmo_blockno_p(&m.deal, 3), m.blk(3));
  // A vector of length 0: the whole list.
  m.build_vblocks(0);
  EXPECT_EQ(cmo_blockno_p(&m.deal, 2), m.blk(2));
  // Length 1: entry 0 is NULL, the lookup falls back to the full walk.
  m.build_vblocks(1);
  EXPECT_EQ(cmo_blockno_p(&m.deal, 1), m.blk(1));
  EXPECT_EQ(cmo_blockno_p(&m.deal, 5), m.blk(5));
}

TEST(Lookups, LongNameReader) {
  char full[] = "A_VERY_LONG_TRANCHE_NAME_X";
  struct Case {
    const char *text; // bytes of the field up to the pointer
    // The length is given explicitly because the text holds a NUL in the middle: "@", seven CRC
    // characters, NUL and the second "@" make 10 bytes, and a string copy would stop before the
    // second "@".
    size_t len;
    char *pointer;
    const char *expect_full; // NULL: the field itself
  } cases[] = {
      {"ABC", 4, nullptr, nullptr},
      {"@LQAJHJ3\0@", 10, full, full},
      {"@LQAJHJ3\0@", 10, nullptr, nullptr},  // CRC only
      {"@LQAJHJ3\0X", 10, full, nullptr},     // no second "@"
      {"@\0@", 3, full, full},                // empty CRC text
  };
  for (const Case &c : cases) {
    cmo_itemname f;
    std::memcpy(f.text, c.text, c.len);
    f.longname = c.pointer;
    const char *got = cm_longname(&f);
    // These compare addresses, not characters. The reader must hand back the long string itself
    // when both "@" marks and the pointer are present, and otherwise the field's own text, even if
    // that is only the CRC form.
    if (c.expect_full) EXPECT_EQ(got, c.expect_full);
    else EXPECT_EQ(got, f.text);
  }
}

TEST(Lookups, ClassMembership) {
  ItemModel m;
  m.add_tranche(1, "T1", 3);
  classp leaf = m.add_class("LEAF", {3});
  classp mid = m.add_class("MID", {2}, {leaf});
  classp root = m.add_class("ROOT", {1}, {mid});
  classp other = m.add_class("OTHER", {});
  m.deal.items.cmo_root_classp = root;
  // The flags are set by hand because membership in the root class is answered from them and not
  // by walking the tree. That is why ROOT in ROOT gives 0 below, while OTHER, which is not the
  // root, counts as a member of itself.
  leaf->class_in_root_tree = 1;
  mid->class_in_root_tree = 1;
  root->class_in_root_tree = 0; // the root's own flag answers for root in root
  EXPECT_EQ(cm_class_is_in_class(&m.deal, leaf->class_no, root->class_no), 1);
  EXPECT_EQ(cm_class_is_in_class(&m.deal, root->class_no, root->class_no), 0);
  EXPECT_EQ(cm_class_is_in_class(&m.deal, leaf->class_no, mid->class_no), 1);
  EXPECT_EQ(cm_class_is_in_class(&m.deal, mid->class_no, leaf->class_no), 0);
  EXPECT_EQ(cm_class_is_in_class(&m.deal, other->class_no, other->class_no), 1);
  // Direct members only.
  EXPECT_EQ(cm_block_is_in_class(&m.deal, 2, mid->class_no), 1);
  // Block 3 belongs to LEAF, a sub-class of MID, so a walk down the tree would have found it.
  EXPECT_EQ(cm_block_is_in_class(&m.deal, 3, mid->class_no), 0);
  // Class 0 ends the run through the class reporter; with a negative level it answers 0.
  EXPECT_NE(m.land([&] { cm_class_is_in_class(&m.deal, leaf->class_no, 0); }), 0);
  EXPECT_NE(m.msg().find("Bad class# 0"), std::string::npos) << m.msg();
  m.err()->errchk_level = -1;
  EXPECT_EQ(cm_class_is_in_class(&m.deal, leaf->class_no, 0), 0);
}

TEST(Lookups, GroupMembership) {
  ItemModel m;
  m.add_group(0);
  group *g1 = m.add_group(1, "ONE");
  m.add_group(2, "TWO", CMO_GROUP_ORDINARY, {1});
  m.add_group(3);
  group *main = m.add_group(4, "MAIN", CMO_GROUP_PNOTE_MAIN, {1});
  group *note = m.add_group(5, "NOTE", CMO_GROUP_PNOTE, {3});
  group *other_note = m.add_group(6, "NOTE2", CMO_GROUP_PNOTE, {3});
  char expr[] = "1";
  main->gp_formula = expr;
  note->gp_formula = expr;
  other_note->gp_formula = expr;
  char a[] = "A", b[] = "B";
  char *names_a[] = {a}, *names_b[] = {b};
  // NOTE and NOTE2 share their kind, formula and constituent 3; the first note name is what
  // separates them. NOTE has "A" like MAIN and is in it, NOTE2 has "B" and is not.
  main->gp_pnote_names = names_a;
  main->gp_npnote_names = 1;
  note->gp_pnote_names = names_a;
  note->gp_npnote_names = 1;
  other_note->gp_pnote_names = names_b;
  other_note->gp_npnote_names = 1;
  // This mark serves two cases: 3 is in 1 directly, and 3 is in 2 because 2 has 1 as a
  // constituent.
  m.assoc_below(g1, 3);

  struct Case {
    // The question is whether group a is in group b, and x turns on look-through. Group 1 is a
    // constituent of group 4, yet 1 in 4 holds only with x = 1.
    int32_t a, b, x, expect;
    const char *reason;
  } cases[] = {
      {3, 0, 0, 1, "group 0 holds every group"},
      {2, 2, 0, 1, "every group holds itself"},
      {1, 2, 0, 1, "a constituent group"},
      {3, 1, 0, 1, "the association table marks 3 below 1"},
      {3, 2, 0, 1, "below a constituent"},
      {2, 1, 0, 0, "not below"},
      {5, 4, 0, 1, "PNOTE in PNOTE_MAIN with the same first note name"},
      {6, 4, 0, 0, "a different first note name"},
      {1, 4, 1, 1, "look-through into the subset group's constituents"},
      {1, 4, 0, 0, "no look-through"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_group_is_in_groupX(&m.deal, c.a, c.b, c.x), c.expect) << c.reason;
  EXPECT_NE(m.land([&] { cm_group_is_in_groupX(&m.deal, 1, 7, 0); }), 0);
  EXPECT_NE(m.msg().find("can't find GROUP# 7"), std::string::npos) << m.msg();
  // The formulas and note names are the test's own, not the deal's to release.
  for (group *g : {main, note, other_note}) {
    g->gp_formula = nullptr;
    g->gp_pnote_names = nullptr;
  }
}

TEST(Lookups, ExpandClassToTranches) {
  ItemModel m;
  m.add_tranche(11, "T11", 2); // blocks 1, 2
  m.add_tranche(12, "T12", 1); // block 3
  m.add_tranche(13, "T13", 1); // block 4
  classp both = m.add_class("BOTH", {1, 2, 3});
  classp excluded = m.add_class("EXCL", {4});
  // Bit 1 marks the class as excluded. The last argument of the expansion decides whether that
  // counts: with 1 the class is skipped, with 0 its tranche T13 is listed too.
  excluded->class_flags = 1;
  classp top = m.add_class("TOP", {}, {both, excluded});
  classp deep = m.add_class("DEEP", {}, {top});

  int32_t out[8] = {};
  // The expansion moves this cursor past each number it writes, so cur - out is the count. It has
  // to be set back to out before each call, or the next list would be appended to the previous
  // one.
  int32_t *cur = out;
  EXPECT_EQ(cm_expand_class_to_tranches(&m.deal, both, &cur, 100, 8, 1), 0);
  ASSERT_EQ(cur - out, 2); // the two blocks of T11 give it once
  EXPECT_EQ(out[0], 11);
  EXPECT_EQ(out[1], 12);

  cur = out;
  EXPECT_EQ(cm_expand_class_to_tranches(&m.deal, top, &cur, 100, 8, 1), 0);
  EXPECT_EQ(cur - out, 2) << "the excluded sub-class is skipped";
  cur = out;
  EXPECT_EQ(cm_expand_class_to_tranches(&m.deal, top, &cur, 100, 8, 0), 0);
  EXPECT_EQ(cur - out, 3);

  // No room: nothing written, 1.
  cur = out;
  EXPECT_EQ(cm_expand_class_to_tranches(&m.deal, both, &cur, 100, 0, 1), 1);
  EXPECT_EQ(cur, out);
  // Room running out inside a sub-class is a failure of the whole expansion.
  cur = out;
  // With room for one number T11 is written and T12 no longer fits. The failure travels up from
  // BOTH through TOP to DEEP, and the number already written stays, so a caller must not take the
  // list as complete after a 1.
  EXPECT_EQ(cm_expand_class_to_tranches(&m.deal, deep, &cur, 100, 1, 1), 1);
  EXPECT_EQ(cur - out, 1);
  // Levels running out above sub-classes never put a class number in the list.
  cur = out;
  // One level is enough for DEEP itself but not for the classes below it, and DEEP has no blocks
  // of its own, so the list stays empty.
  EXPECT_EQ(cm_expand_class_to_tranches(&m.deal, deep, &cur, 1, 8, 1), 1);
  EXPECT_EQ(cur, out);
}

TEST(Lookups, TraversalGuardBorrowsLevelsInThreadMode) {
  ItemModel m;
  cmo_traverse_guard worker;
  worker.nlevels = 0;
  cm_traverse_get_recursion_slots(&m.deal, &worker, 2);
  EXPECT_EQ(worker.nlevels, 0) << "without threads nothing is borrowed";

  cmoth_ctrl ctrl;
  std::mutex mutex;
  ctrl.traverse_mutex = &mutex;
  ctrl.traverse_cond.cv.emplace();
  ctrl.traverse_cond.ready = 1;
  ctrl.mode = CMOTH_MODE_CASHFLOW;
  m.deal.thctrl = &ctrl;
  cmo_traverse_guard &own = m.deal.envp->traverse;
  // The deal's own record is the stock that workers borrow from. The generations 5 and 7 differ so
  // that the check on the worker's copy shows which level it came from.
  own.gen[0] = 5;
  own.gen[1] = 7;
  cm_traverse_get_recursion_slots(&m.deal, &own, 3);
  EXPECT_EQ(own.in_use[0], 0) << "the deal's own record borrows nothing";
  cm_traverse_get_recursion_slots(&m.deal, &worker, 2);
  EXPECT_EQ(worker.nlevels, 2);
  // mark holds, for each of the worker's levels, the index of the deal's level it stands for. The
  // first worker gets 0 and 1, so the second is given 2, the first one still free.
  EXPECT_EQ(worker.mark[0], 0);
  EXPECT_EQ(worker.mark[1], 1);
  EXPECT_EQ(worker.gen[1], 7);
  EXPECT_EQ(own.in_use[0] + own.in_use[1], 2);
  cmo_traverse_guard second;
  cm_traverse_get_recursion_slots(&m.deal, &second, 1);
  EXPECT_EQ(second.mark[0], 2) << "another worker gets other levels";
  worker.gen[0] = 6; // the worker's walks moved the generation on
  cm_traverse_release_recursion_slots(&m.deal, &worker);
  cm_traverse_release_recursion_slots(&m.deal, &second);
  // Releasing carries the worker's generation back through its mark: level 0 goes from 5 to 6.
  // Without this, the next borrower would start from a generation that has already been used.
  EXPECT_EQ(own.gen[0], 6);
  EXPECT_EQ(own.in_use[0] + own.in_use[1] + own.in_use[2], 0);
  EXPECT_EQ(ctrl.traverse_recursion_nslots_in_use, 0);
  // ctrl is declared after the model and so is destroyed before it; the deal must not keep a
  // pointer to it.
  m.deal.thctrl = nullptr;
}

TEST(Lookups, PoolInGroup) {
  ItemModel m;
  m.add_group(0);
  group *ground = m.add_group(1, "G1");
  ground->gp_skip = 2;
  m.add_group(2, "G2");
  m.add_group(3, "ORD", CMO_GROUP_ORDINARY, {1});
  group *yes = m.add_group(4, "YES", CMO_GROUP_SUBSET, {1});
  group *no = m.add_group(5, "NO", CMO_GROUP_SUBSET, {1});
  group *other = m.add_group(6, "OTHER", CMO_GROUP_SUBSET, {2});
  const char *const none[] = {nullptr};
  char msg[256];
  int32_t stop = 0;
  // Constant formulas fix the outcome of the subset test, so a case that still gives 0 with "1"
  // must fail on the constituents.
  char *one = pars_expr_full("1", none, none, msg, &stop, "1", nullptr, &m.deal.ctx);
  char *zero = pars_expr_full("0", none, none, msg, &stop, "0", nullptr, &m.deal.ctx);
  yes->gp_formula = one;
  no->gp_formula = zero;
  // Group 6 has the formula that holds, but its constituent is G2. Pool p is in ground group 1, so
  // the answer is 0 despite the formula; pool q against group 4 is the mirror case.
  other->gp_formula = one;
  pool p{};
  p.pi_groupno = 1;
  pool q{};
  q.pi_groupno = 2;
  struct Case {
    pool *pip;
    int32_t g;
    int expect;
    const char *reason;
  } cases[] = {
      {&p, 0, 1, "group 0"},          {&p, 1, 1, "its own ground group"},
      {&q, 1, 0, "another ground group"}, {&p, 3, 1, "an ordinary group over its group"},
      {&p, 4, 1, "the subset formula holds"}, {&p, 5, 0, "the subset formula fails"},
      {&q, 4, 0, "one ground constituent that is not the pool's"},
      {&p, 6, 0, "a constituent the pool is not in"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_pool_is_in_group_collatper(&m.deal, c.pip, c.g, -1), c.expect) << c.reason;
  other->gp_formula = nullptr; // it shares yes's formula; the deal releases each formula once
}

} // namespace
