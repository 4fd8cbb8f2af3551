// The payment-rule records: the section and PAYRULE_OK questions of a block, the per-segment work
// vectors, appended records and calc-variable nodes, and the teardown of a holder with all it
// owns (the sanitizer build reports whatever is left).
#include "deal/items/payrules.h"

#include <gtest/gtest.h>

#include <cstring>

#include "deal/items/item_model.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "parser/sections/shifting_interest.h"

namespace {

// A null section is no wildcard: it fits only a block without a section, and a named section fits
// only a block of the same name, so both mixed pairs expect 0.
TEST(Payrules, ApplicableRule) {
  ItemModel d;
  char named[] = "LAST";
  payrule unnamed_block, named_block;
  // The block points at this local array while the cases pass a literal, so the match on "LAST"
  // has to come from comparing the characters, not the addresses.
  named_block.pb_section = named;
  struct Case {
    const char *section;
    const payrule *block;
    int expect;
  } cases[] = {
      {nullptr, &unnamed_block, 1}, {nullptr, &named_block, 0},
      {"LAST", &named_block, 1},    {"OTHER", &named_block, 0},
      {"LAST", &unnamed_block, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_applicable_rule(&d.deal, c.section, c.block), c.expect)
        << (c.section ? c.section : "(unnamed)");
}

TEST(Payrules, PayruleOkListsTheCodeInItsFirstSegment) {
  ItemModel d;
  payrule block;
  EXPECT_EQ(cm_is_payrule_ok(&d.deal, &block, 0), 0) << "no SUBJECT rule";
  prap second, first;
  first.pra_code = 3;
  first.pra_next = &second;
  second.pra_code = 0;
  // One segment whose argument chain holds the codes 3 and then 0. Both rules below share it, so
  // only their subtype can tell them apart.
  argsect segs[] = {&first};
  prp other, ok;
  other.pr_subtype = 5; // PROPORTION lists 0 too, but is no PAYRULE_OK rule
  other.pr_segs = segs;
  other.pr_nsegs = 1;
  other.pr_next = &ok;
  ok.pr_subtype = 8;
  ok.pr_segs = segs;
  ok.pr_nsegs = 1;
  // The walk has to pass the subtype 5 rule and reach the subtype 8 rule behind it. There 0 is
  // found as the second argument and 3 as the first, while 1 is in neither.
  block.pb_subject = &other;
  EXPECT_EQ(cm_is_payrule_ok(&d.deal, &block, 0), 1);
  EXPECT_EQ(cm_is_payrule_ok(&d.deal, &block, 3), 1);
  EXPECT_EQ(cm_is_payrule_ok(&d.deal, &block, 1), 0);
  block.pb_subject = &other;
  // With the subtype 8 rule cut off, code 0 is still listed by the remaining rule, yet the answer
  // drops to 0.
  other.pr_next = nullptr;
  EXPECT_EQ(cm_is_payrule_ok(&d.deal, &block, 0), 0);
}

TEST(Payrules, SegmentWorkVectorsGrowToTheLargestCount) {
  ItemModel d;
  // A reference, so each check below reads the current vector pointers; a pointer saved before a
  // grow could be stale after it.
  cmo_rule_fields &rf = d.deal.items.rules;
  cm_grow_segment_work_vectors(&d.deal, 3);
  ASSERT_EQ(rf.seg_work_cap, 3);
  rf.seg_work1[2] = 7.0;
  rf.seg_work2[0] = 5.0;
  cm_grow_segment_work_vectors(&d.deal, 2);
  EXPECT_EQ(rf.seg_work_cap, 3) << "never shrinks";
  // Growing from 3 to 9 entries carries the old values over and zeroes the new ones; index 8 is
  // the last of the nine.
  cm_grow_segment_work_vectors(&d.deal, 9);
  ASSERT_EQ(rf.seg_work_cap, 9);
  EXPECT_EQ(rf.seg_work1[2], 7.0) << "entries are kept";
  EXPECT_EQ(rf.seg_work2[0], 5.0);
  EXPECT_EQ(rf.seg_work1[8], 0.0);
  cm_free_deal_payrules(&d.deal);
  EXPECT_EQ(rf.seg_work1, nullptr);
  // The capacity goes back to 0 together with the pointers, otherwise a later request for up to 9
  // entries would seem already met with no vector behind it.
  EXPECT_EQ(rf.seg_work_cap, 0);
}

TEST(Payrules, AppendedRecordsAndCalcVariables) {
  ItemModel d;
  d.deal.rec_no = 17;
  prp *list = nullptr;
  prp *a = cm_append_prp(&d.deal, &list);
  prp *b = cm_append_prp(&d.deal, &list);
  ASSERT_EQ(list, a);
  EXPECT_EQ(a->pr_next, b);
  EXPECT_EQ(b->pr_lineno, 17);
  EXPECT_EQ(b->pr_where, nullptr) << "not from a macro";
  const int32_t slot = cm_addnew_symvar(&d.deal, "#H", 0.0);
  cm_addto_prcalcvar_list(&d.deal, a, slot, nullptr);
  // The second node goes to the end of the list, so the nodes keep the order in which they were
  // added: slot, then 2. Adding a node also sets the mark of its variable.
  cm_addto_prcalcvar_list(&d.deal, a, 2, nullptr);
  ASSERT_NE(a->pr_calcvar, nullptr);
  EXPECT_EQ(a->pr_calcvar->cv_var, slot);
  ASSERT_NE(a->pr_calcvar->next, nullptr);
  EXPECT_EQ(a->pr_calcvar->next->cv_var, 2);
  EXPECT_EQ(cm_symvar_entry(&d.deal, slot)->sv_payrule_mark, 2);
  EXPECT_EQ(cm_symvar_entry(&d.deal, 2)->sv_payrule_mark, 2);
  payrule *block = cmo_alloc_record<payrule>(&d.deal);
  // The block takes over the list, so freeing the block releases both rules and the two nodes on
  // the first.
  block->pb_calc = list;
  cm_free_payrule(&d.deal, block);
}

// A holder whose records own every kind of part; the teardown releases them all.
TEST(Payrules, TeardownReleasesEverythingAHolderOwns) {
  ItemModel d;
  // Counted once the model exists, so its own allocations cancel out in the final comparison.
  const size_t before = d.served.size();
  paysect *holder = cmo_alloc_record<paysect>(&d.deal);
  payrule *block = cmo_alloc_record<payrule>(&d.deal);
  holder->ps_blocks = block;
  block->pb_section = cmo_copy_text(&d.deal, "LAST");
  block->pb_goto = cmo_copy_text(&d.deal, "END");
  block->pb_label = cmo_alloc_record<prlabel>(&d.deal);
  block->pb_label->lb_text = cmo_copy_text(&d.deal, "L");
  block->pb_label->lb_as = cmo_copy_text(&d.deal, "A");
  block->pb_next = cmo_alloc_record<payrule>(&d.deal);
  prp *r = cm_append_prp(&d.deal, &block->pb_pay);
  r->pr_expr = expr_dummy_parser("1");
  r->pr_where = cmo_copy_text(&d.deal, "3->5");
  cm_addto_prcalcvar_list(&d.deal, r, 1, expr_dummy_parser("2"));
  r->pr_cleanup = cmo_alloc_record<prcleanup>(&d.deal);
  r->pr_cleanup->block = cmo_alloc_vector<double>(&d.deal, 4);
  ASSERT_GE(cm_add_argsect(&d.deal, r->pr_segs, r->pr_nsegs), 0);
  // Two segments are added but only the second gets an argument, so the teardown also meets an
  // empty segment.
  ASSERT_GE(cm_add_argsect(&d.deal, r->pr_segs, r->pr_nsegs), 0);
  prap *arg = cm_append_prap(&d.deal, r->pr_segs[1], nullptr);
  arg->pra_expr = expr_dummy_parser("3");
  arg->pra_longname = cmo_copy_text(&d.deal, "A LONG NAME");
  prp *c = cm_append_prp(&d.deal, &block->pb_calc);
  c->pr_alloc = cmo_alloc_record<cmo_pr_calc>(&d.deal);
  c->pr_alloc->formula = expr_dummy_parser("4");
  c->pr_alloc->next = cmo_alloc_record<cmo_pr_calc>(&d.deal);
  // Hanging the holder here hands it to the deal; the teardown call below is given nothing but the
  // deal and reaches the records from this pointer.
  d.deal.items.rules.main = holder;
  cm_free_deal_payrules(&d.deal);
  EXPECT_EQ(d.deal.items.rules.main, nullptr);
  EXPECT_EQ(d.served.size(), before) << "blocks of the context left";
}

} // namespace
