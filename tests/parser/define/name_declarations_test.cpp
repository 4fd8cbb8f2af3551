// DEFINE TRANCHE, CLASS, TRIGGER, CREDIT_ENHANCEMENT, OPTIONAL_REDEMPTION, SCHEDULE and EXPENSE:
// the records each name makes, numbering, the declared-only marks, the blocks of tranches, the
// duplicate and trailing-text reports at SERIOUS, and the fatal errors.
#include "parser/define/name_declarations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "deal/items/expenses.h"
#include "deal/items/lookups.h"
#include "deal/items/optredeem.h"
#include "deal/items/schedule_records.h"
#include "deal/items/triggers.h"
#include "parser/define/define_fixture.h"
#include "parser/derivation/tranche_display_order.h"
#include "parser/lexer/item_names.h"
#include "parser/tranches/tranche_declarations.h"
#include "support/taking_trap.h"

namespace {

// Default check level of DeclDeal. The quiet deals below run at kSerious - 1 to show that the
// graded reports disappear just one step under it.
constexpr int32_t kSerious = CMO_ERRCHK_SERIOUS;

// A DEFINE deal without the fixture's tranches and blocks, so that every tranche and block the
// declarations make is the deal's own and is released here.
struct DeclDeal : DefineDeal {
  // Only the list heads, the counts and the block vector pointer are reset; nothing is freed here.
  // With both counts at 0, the first tranche and the first block a DEFINE makes are numbered 1,
  // which the expected strings rely on.
  explicit DeclDeal(int32_t level = kSerious) : DefineDeal(level) {
    deal.items.cmo_trp_list = nullptr;
    deal.items.cmo_ntranches = 0;
    deal.items.cmo_blkp_list = nullptr;
    deal.items.cmo_nblocks = 0;
    deal.items.cmo_blkp_vect = nullptr;
    deal.items.cmo_nblkp_vect = 0;
  }
  // Runs before the destructor of DefineDeal, so the deal record that the release functions take
  // is still alive. A new kind of record made by these tests needs its own release here.
  ~DeclDeal() {
    for (trp t = deal.items.cmo_trp_list; t;) {
      // The link is read before the release, because t->t_next cannot be read once the tranche is
      // gone.
      trp next = t->t_next;
      cmo_free_tranche(&deal, &t);
      t = next;
    }
    // The head still points at released memory after the loop, so it is cleared before the other
    // releases and the base destructor see the deal.
    deal.items.cmo_trp_list = nullptr;
    for (blkp b = deal.items.cmo_blkp_list; b;) {
      blkp next = b->blk_next;
      cmo_free_blkp(&deal, &b);
      b = next;
    }
    deal.items.cmo_blkp_list = nullptr;
    cm_free_classes(&deal, &deal.items.cmo_classp_list);
    cm_free_credits(&deal);
    cm_free_schedules(&deal);
    cm_free_expenses(&deal, &deal.items.cmo_expenses);
  }

  // "name:number/blocks" of each tranche in list order, with "*" for the declared-only mark.
  std::string tranches() {
    std::string text;
    for (trp t = deal.items.cmo_trp_list; t; t = t->t_next) {
      // Each entry ends with a space, the last one too, so expected strings must end with one. The
      // residual has no name and prints as ":0/0 " until blocks are declared for it.
      text += std::string(cm_longname(&t->t_name)) + ":" + std::to_string(t->t_trno) + "/" +
              std::to_string(t->t_nblocks) + (t->t_declared == 'c' ? "*" : "") + " ";
    }
    return text;
  }
  // "block:tranche-position" of each block of the deal's list.
  std::string blocks() {
    std::string text;
    // blk_no counts through the whole deal while blk_tr_pos starts again at 1 in each tranche. For
    // "A"[3], "B" the only block of B prints as "4:B-1 ".
    for (blkp b = deal.items.cmo_blkp_list; b; b = b->blk_next)
      text += std::to_string(b->blk_no) + ":" + cm_longname(&b->blk_trp->t_name) + "-" +
              std::to_string(b->blk_tr_pos) + " ";
    return text;
  }
};

} // namespace

// Each row is a complete DEFINE text with either the error it must give or the two lists it must
// leave.
TEST(DefineTranche, TranchesAndTheirBlocks) {
  struct Case {
    const char *records;
    const char *message; // empty: no error
    const char *tranches;
    const char *blocks;
    const char *reason;
  };
  // Numbers come from the order of declaration: in "A"[3], "B" tranche A is 1 and owns blocks 1 to
  // 3, so B is 2 and its block is 4. The residual keeps number 0 and takes none of the sequence.
  // Declaring "R"[2] therefore adds no tranche but gives the residual blocks 1 and 2 and the
  // declared-only mark.
  const Case cases[] = {
      {"DEFINE TRANCHE \"A\", \"B\" + \"C\" & \"D\"\n", "", ":0/0 A:1/1* B:2/1* C:3/1* D:4/1* ",
       "1:A-1 2:B-1 3:C-1 4:D-1 ", "every separator; the unnamed residual heads the list"},
      {"DEFINE TRANCHE \"A\"[3], \"B\"\n", "", ":0/0 A:1/3* B:2/1* ", "1:A-1 2:A-2 3:A-3 4:B-1 ",
       "blocks in brackets, numbered by the deal's block count"},
      {"DEFINE TRANCHE \"A\"\nDEFINE TRANCHE \"A#2\"\n", "", ":0/0 A:1/2* ", "1:A-1 2:A-2 ",
       "the next block of a declared tranche"},
      {"DEFINE TRANCHE \"A\"\nDEFINE TRANCHE \"A#3\"\n", "Bad block# (#3), (#2) expected", "", "",
       "a block number that skips one"},
      {"DEFINE TRANCHE \"N#5\"\n", "", ":0/0 N:1/1* ", "1:N-1 ",
       "a new name with a block number gets one block"},
      {"DEFINE TRANCHE \"R\"[2]\n", "", "R:0/2* ", "1:R-1 2:R-2 ", "R names the residual"},
      {"DEFINE TRANCHE \"A\" \"B\"\n", "Unexpected info after define tranche statement: \"B\"",
       "", "", "no separator ends the list"},
      {"DEFINE TRANCHE A\n", "Tranche name with quote expected", "", "", "a bare name"},
      {"DEFINE TRANCHE DISPLAY_ORDER \"A\", \"B\"\n", "", "", "",
       "the display order makes no tranche"},
      {"DEFINE TRANCHE DISPLAY_ORDER \"A\"\nDEFINE TRANCHE DISPLAY_ORDER \"B\"\n",
       "Duplicated DEFINE TRANCHE DISPLAY_ORDER.", "", "", "a second display order"},
  };
  for (const Case &c : cases) {
    // A fresh deal for each row, as tranche and block numbers would otherwise run on from the row
    // before.
    DeclDeal d;
    expect_outcome(d, [&] { return d.dispatch(c.records); }, c.message, c.reason);
    // After an error the lists may hold whatever was declared before it, so they are not compared.
    if (*c.message) continue;
    EXPECT_EQ(d.tranches(), c.tranches) << c.reason;
    EXPECT_EQ(d.blocks(), c.blocks) << c.reason;
  }
}

// Looks at the fields a later reader uses to tell a block that is only declared from one that has
// been described.
TEST(DefineTranche, DeclaredBlocksCarryTheUnsetMarkers) {
  DeclDeal d;
  ASSERT_EQ(d.dispatch("DEFINE TRANCHE \"A\"[2]\n"), 0) << d.msg();
  for (blkp b = d.deal.items.cmo_blkp_list; b; b = b->blk_next) {
    EXPECT_EQ(b->blk_declared, 'c');
    EXPECT_EQ(b->blk_xrs_groupno, -999);
    EXPECT_EQ(b->blk_first_coupon, CMO_UNSET_AMOUNT);
    // This compares addresses, not contents: the pointer must lead into the same block. Copying a
    // block byte by byte would leave it pointing at the base stage of the source.
    EXPECT_EQ(b->blk_cur_stage, &b->blk_base_stage) << "the current stage is the base stage";
  }
  // The residual heads the list, so t_next is A. Its first block entry must refer to the very
  // block that heads the deal's list, not to a copy, or a change through one list would be missed
  // by the other.
  EXPECT_EQ(d.deal.items.cmo_trp_list->t_next->t_blocks->blk, d.deal.items.cmo_blkp_list);
}

TEST(DefineTranche, RepeatsAndFullyDefinedTranches) {
  {
    // A repeat is reported once per repeat at SERIOUS and changes nothing; below, it passes.
    DeclDeal d;
    // The nonzero result does not mean the deal was left empty: the first declaration stands, with
    // two blocks. The repeat without brackets neither cuts A down to one block nor adds a third.
    EXPECT_NE(d.dispatch("DEFINE TRANCHE \"A\"[2]\nDEFINE TRANCHE \"A\"\n"), 0);
    EXPECT_NE(d.msg().find("Tranche defined more than once - A"), std::string::npos) << d.msg();
    EXPECT_EQ(d.tranches(), ":0/0 A:1/2* ");
    // One level lower both graded reports are silent, the repeated name and the trailing "junk",
    // and A still has its single block.
    DeclDeal quiet(kSerious - 1);
    EXPECT_EQ(quiet.dispatch("DEFINE TRANCHE \"A\"\nDEFINE TRANCHE \"A\" \"junk\"\n"), 0)
        << quiet.msg();
    EXPECT_EQ(quiet.tranches(), ":0/0 A:1/1* ");
  }
  // A block number for a tranche its own TRANCHE record has described is fatal.
  DeclDeal d;
  ASSERT_EQ(d.dispatch("DEFINE TRANCHE \"A\"\n"), 0) << d.msg();
  // Setting the mark to 1 instead of 'c' imitates a tranche that its own record has described,
  // without the need to parse such a record. "A#2" would otherwise simply add the next block.
  d.deal.items.cmo_trp_list->t_next->t_declared = 1;
  EXPECT_NE(d.dispatch("DEFINE TRANCHE \"A#2\"\n"), 0);
  EXPECT_NE(d.msg().find("Tranche already defined - A"), std::string::npos) << d.msg();
}

// All the kinds are declared on one deal in a single text, which also shows that each kind keeps
// its own count: C2, T2 and S2 are each number 2.
TEST(DefineNames, OtherKindsMakeNumberedDeclaredRecords) {
  DeclDeal d;
  ASSERT_EQ(d.dispatch("DEFINE CLASS \"C1\", \"C2\"\n"
                       "DEFINE TRIGGER \"T1\" + \"T2\"\n"
                       "DEFINE CREDIT_ENHANCEMENT \"CE1\", \"CE2\"\n"
                       "DEFINE OPTIONAL_REDEMPTION \"CALL\"\n"
                       "DEFINE SCHEDULE \"S1\", \"S2\"\n"
                       "DEFINE EXPENSE \"FEE\", \"FEE\"\n"),
            0)
      << d.msg();
  // Records are fetched by name where a lookup exists, so this also proves that a declared name
  // can be found before its full definition is read.
  const classp c2 = get_class_classp_choice(&d.deal, "C2");
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(c2->class_no, 2);
  EXPECT_EQ(d.deal.items.cmo_nclasses, 2);

  const cmo_trigger *t2 = cm_trigname_p(&d.deal, "T2");
  ASSERT_NE(t2, nullptr);
  EXPECT_EQ(t2->trig_no, 2);
  EXPECT_EQ(t2->trig_type, CMO_TRIGGER_DEFINED);

  const credp ce2 = get_credit_credp_choice(&d.deal, "CE2");
  ASSERT_NE(ce2, nullptr);
  // The second credit enhancement has number 1 and the count is 2, so the highest number is
  // n_credits - 1. For classes and schedules the highest number equals the count.
  EXPECT_EQ(ce2->cr_number, 1) << "credit enhancements are numbered from 0";
  EXPECT_EQ(ce2->cr_kind, CMO_CRED_DECLARED);
  EXPECT_EQ(d.deal.items.n_credits, 2);

  const optrp call = cm_name_to_optrp(&d.deal, "CALL");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->optr_no, 1);
  // The mark for declared-only differs by kind: -1 here, 'c' for tranches, blocks and schedules,
  // and a type or kind constant for triggers and credits. Code that tests for it must use the one
  // that belongs to the record.
  EXPECT_EQ(call->optr_declared, -1);

  ASSERT_EQ(d.deal.items.n_schedules, 2);
  // New schedules are appended, so the record after the head is the second one declared.
  const schedp s2 = d.deal.items.schedules->s_next;
  EXPECT_STREQ(cm_longname(&s2->s_name), "S2");
  EXPECT_EQ(s2->s_no, 2);
  EXPECT_EQ(s2->s_kind, 'c');

  ASSERT_NE(d.deal.items.cmo_expenses, nullptr);
  // "FEE" appears twice in the text, yet one record results and the dispatch returns 0 even at
  // SERIOUS. The other kinds report a repeat at this level.
  EXPECT_EQ(d.deal.items.cmo_expenses->exp_next, nullptr) << "a repeated expense is the same";
  EXPECT_EQ(d.deal.items.cmo_has_expenses, 1);
}

TEST(DefineNames, LongNamesAreKeptWhole) {
  DeclDeal d;
  // The name has 33 characters, so one stored in a field of twenty would end at
  // "A_TRIGGER_NAME_LONGE".
  const std::string name = "A_TRIGGER_NAME_LONGER_THAN_TWENTY";
  ASSERT_EQ(d.dispatch("DEFINE TRIGGER \"" + name + "\"\nDEFINE SCHEDULE \"" + name + "\"\n" +
                       "DEFINE CREDIT_ENHANCEMENT \"" + name + "\"\n"),
            0)
      << d.msg();
  EXPECT_NE(cm_trigname_p(&d.deal, name.c_str()), nullptr);
  // The stored text is compared directly. A lookup alone could still succeed if the stored name
  // and the name sought were cut in the same way.
  EXPECT_EQ(cm_longname(&d.deal.items.schedules->s_name), name);
  EXPECT_NE(get_credit_credp_choice(&d.deal, name.c_str()), nullptr);
}

// The two check levels in the table separate the errors that are fatal at any level from the
// graded ones.
TEST(DefineNames, MessagesOfEachKind) {
  struct Case {
    const char *records;
    int32_t level;
    const char *message;
  };
  // A bare word where a quoted name belongs is refused even at level 0. Repeats and trailing text
  // need kSerious. The wording varies by kind, for instance "Class" in the repeat report but
  // "CLASS" in the others, so each message is spelled out in full.
  const Case cases[] = {
      {"DEFINE CLASS C1\n", 0, "CLASS name with quote expected"},
      {"DEFINE TRIGGER T1\n", 0, "TRIGGER name with quote expected"},
      {"DEFINE CREDIT_ENHANCEMENT CE\n", 0, "Credit Enhancement name with quote expected"},
      {"DEFINE OPTIONAL_REDEMPTION X\n", 0, "OPTIONAL REDEMPTION name with quote expected"},
      {"DEFINE SCHEDULE S\n", 0, "SCHEDULE name with quote expected"},
      {"DEFINE EXPENSE FEE\n", 0, "expense name expected"},
      {"DEFINE CLASS \"C\"\nDEFINE CLASS \"C\"\n", kSerious, "Class defined more than once - C"},
      {"DEFINE TRIGGER \"T\", \"T\"\n", kSerious, "Trigger defined more than once - T"},
      {"DEFINE CREDIT_ENHANCEMENT \"E\", \"E\"\n", kSerious,
       "Credit Enhancement defined more than once - E"},
      {"DEFINE OPTIONAL_REDEMPTION \"O\", \"O\"\n", kSerious,
       "OPTIONAL REDEMPTION defined more than once - O"},
      {"DEFINE SCHEDULE \"S\", \"S\"\n", kSerious, "Schedule defined more than once - S"},
      {"DEFINE CLASS \"C\" X\n", kSerious, "Unexpected info after define CLASS statement - X"},
      {"DEFINE TRIGGER \"T\" X\n", kSerious, "Unexpected info after define TRIGGER statement - X"},
      {"DEFINE CREDIT_ENHANCEMENT \"E\" X\n", kSerious,
       "Unexpected info after define Credit Enhancement statement - X"},
      {"DEFINE OPTIONAL_REDEMPTION \"O\" X\n", kSerious,
       "Unexpected info after define OPTIONAL REDEMPTION statement - X"},
      {"DEFINE SCHEDULE \"S\" X\n", kSerious, "Unexpected info after define SCHEDULE statement - X"},
  };
  for (const Case &c : cases) {
    DeclDeal d(c.level);
    // The record text is passed a second time as the label that identifies the row in a failure.
    expect_refused(d, [&] { return d.dispatch(c.records); }, c.message, c.records);
  }
  // Below SERIOUS the graded reports are not made; a trailing "!" comment is no text.
  DeclDeal quiet(kSerious - 1);
  // The text holds both a repeat and a trailing X for the schedule, and a note after "!" for the
  // class. None of them may change the result.
  EXPECT_EQ(quiet.dispatch("DEFINE SCHEDULE \"S\", \"S\" X\nDEFINE CLASS \"C\" ! note\n"), 0)
      << quiet.msg();
  // The repeat is dropped as well as unreported, so S is counted once.
  EXPECT_EQ(quiet.deal.items.n_schedules, 1);
}

// The display order after parsing: the names first, each taking one entry of the declaration
// order, unknown names reported (with collateral tranches made) and left out, the count check.
TEST(DefineTranche, DisplayOrderAfterParse) {
  struct Case {
    // The names as a display order declaration lists them; order is the full list expected once
    // the tranches not named have been added behind them.
    std::vector<std::string> names;
    bool make_collat_tranche;
    std::vector<int32_t> order;
    const char *message; // nullptr: none
  } cases[] = {
      {{"C", "A"}, true, {3, 1, 2, 4}, nullptr},
      {{"A", "A"}, false, {1, 1, 2, 3, 4}, nullptr},
      {{"NOPE"}, true, {1, 2, 3, 4},
       "For deal DEFDEAL tranche \"NOPE\" from DEFINE/AMENDED TRANCHE DISPLAY ORDER is not "
       "declared "},
      {{"A", "A"}, true, {1, 1, 2, 3, 4},
       "Internal error: For deal DEFDEAL ntranches_display_order(5) != cmo_ntranches(4) "},
  };
  // For "C", "A" the names give 3 and 1, and the entries left over, 2 and 4, follow. For "A", "A"
  // the first A uses up entry 1 and the second finds none to take but is still listed, so the
  // result has five entries. The count check reports that only in the row with make_collat_tranche
  // set.
  for (const Case &c : cases) {
    DeclDeal d(CMO_ERRCHK_EXTENDED);
    ASSERT_EQ(d.dispatch("DEFINE TRANCHE \"A\", \"B\", \"C\", \"D\"\n"), 0) << d.msg();
    // The declaration order, as the TRANCHE records leave it.
    for (trp t = d.deal.items.cmo_trp_list; t; t = t->t_next)
      if (t->t_trno > 0) cm_add_to_tranches_display_order(&d.deal, t, 1);
    // The names are put straight into the header, so this exercises the step after parsing by
    // itself.
    d.deal.hdr.tranche_display_names = c.names;
    d.deal.make_collat_tranche = c.make_collat_tranche;
    TakingTrap trap(&d.deal, true);
    cm_pars_process_define_tranche_display_order(&d.deal);
    const cmo_block_fields &f = d.deal.blocks;
    EXPECT_EQ(std::vector<int32_t>(f.cmo_vtranches_display_order,
                                   f.cmo_vtranches_display_order + f.ntranches_display_order),
              c.order);
    if (c.message) {
      EXPECT_FALSE(trap.messages.empty());
      // A failed EXPECT does not stop the test, and front() on an empty list is undefined.
      if (!trap.messages.empty()) {
        EXPECT_EQ(trap.messages.front(), c.message);
      }
    } else {
      // The streamed text is evaluated only when the check fails, so front() is not reached with
      // an empty list.
      EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
    }
    cmo_release(&d.deal, d.deal.blocks.cmo_vtranches_display_order); // not the fixture's
  }
}
