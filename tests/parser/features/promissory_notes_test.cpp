// PNOTE records of a commercial loan: notes made in the deal file with pool records of their
// own, revisited by an update file, tied to tranches, and the refusals with their messages.
#include "parser/features/promissory_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/blocks.h"
#include "deal/items/group_setup.h"
#include "deal/items/property_note_lists.h"
#include "deal/record/deal_alloc.h"
#include "parser/features/loan_feature_fixture.h"
#include "support/taking_trap.h"

namespace {

// The rest of a note's record after its tag: a collateral line without its kind character.
constexpr const char *kLine = " FNMA 00 6.5 1 600 0.25 0.25 300 290";

// Loan L1 of deal D, group 0, and tranches A (number 1) and B (number 2).
struct NoteLoan : LoanLine {
  std::vector<tranche *> tranches;
  explicit NoteLoan(uint8_t file_kind = CMO_PARSE_DEAL_FILE) : LoanLine("", 0, file_kind) {
    cm_setup_group(&deal, 0);
    for (const char *name : {"B", "A"}) {
      tranche *t = cmo_alloc_record<tranche>(&deal);
      std::snprintf(t->t_name.text, sizeof t->t_name.text, "%s", name);
      t->t_trno = static_cast<int16_t>(name[0] - 'A' + 1);
      t->t_next = deal.items.cmo_trp_list;
      deal.items.cmo_trp_list = t;
      tranches.push_back(t);
    }
  }
  ~NoteLoan() {
    deal.items.cmo_trp_list = nullptr;
    for (tranche *t : tranches) cmo_free_record(&deal, t);
  }
  int read(const std::string &text, int is_new = 1) {
    set(text.c_str());
    return land([&] { pars_pnote_info(&deal, pip, is_new); });
  }
  std::vector<cmo_pnote *> notes() const {
    std::vector<cmo_pnote *> out;
    if (pip->pi_loanattrp)
      for (cmo_pnote *n = pip->pi_loanattrp->la_pnote_list; n; n = n->next) out.push_back(n);
    return out;
  }
  tranche *tranche_named(char name) { return tranches[name == 'A' ? 1 : 0]; }
};

TEST(PromissoryNotes, NotesGetPoolsOfTheirOwnInOrder) {
  NoteLoan l;
  ASSERT_EQ(l.read(std::string("\"A\" N1") + kLine), 0) << l.msg();
  ASSERT_EQ(l.read(std::string("\"B\" ASSOC_TR A N2") + kLine), 0) << l.msg();
  const auto notes = l.notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_STREQ(notes[0]->tag, "A");
  EXPECT_STREQ(notes[1]->tag, "B");
  for (const cmo_pnote *n : notes) {
    EXPECT_EQ(n->loan, l.pip);
    ASSERT_NE(n->pip, nullptr);
    // The note pool's own loan attributes point back at its note.
    ASSERT_NE(n->pip->pi_loanattrp, nullptr);
    EXPECT_EQ(n->pip->pi_loanattrp->la_pnote_list, n);
    EXPECT_TRUE(cm_is_pnote_pool(n->pip));
    EXPECT_DOUBLE_EQ(n->pip->pi_origbal, 600);
  }
  EXPECT_STREQ(notes[0]->pip->pi_pnum, "N1");
  EXPECT_STREQ(notes[1]->pip->pi_pnum, "N2");
  EXPECT_FALSE(cm_is_pnote_pool(l.pip));
  // ASSOC_TR ties note and tranche both ways and counts the tie.
  EXPECT_EQ(notes[0]->trno, 0);
  EXPECT_EQ(notes[1]->trno, 1);
  EXPECT_EQ(l.tranche_named('A')->t_pnote, notes[1]);
  EXPECT_EQ(l.deal.coll.n_pnote_assoc, 1);
}

TEST(PromissoryNotes, UpdateFileRevisitsANote) {
  NoteLoan l;
  ASSERT_EQ(l.read(std::string("\"A\" N1") + kLine), 0) << l.msg();
  pool *note_pool = l.notes()[0]->pip;
  l.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
  ASSERT_EQ(l.read("\"A\" N1 FNMA 00 6.5 0.5 600 0.25 0.25 300 289", 0), 0) << l.msg();
  ASSERT_EQ(l.notes().size(), 1u);
  EXPECT_EQ(l.notes()[0]->pip, note_pool); // the same note and pool, updated
  EXPECT_DOUBLE_EQ(note_pool->pi_factor, 0.5);
}

TEST(PromissoryNotes, RefusedRecords) {
  struct Case {
    std::vector<std::pair<std::string, int>> records; // text and section flag, in order
    const char *message;                              // of the last record
  } cases[] = {
      {{{"\"A\" N1", 1}, {"\"A\" N1", 1}}, "duplicated PNOTE tag"},
      {{{"\"C\" N1", 0}}, "PNOTE tag \"C\" not found in CDI"},
      {{{"\"C\" SCHEDULE N1", 1}}, "PNOTE tag \"C\" not found in CDI"},
      {{{"\"A\" ASSOC_TR Z N1", 1}}, "\"Z\" is not a valid tranche name"},
      {{{"\"A\" ASSOC_TR A N1", 1}, {"\"B\" ASSOC_TR A N2", 1}},
       "Tranche \"A\" is already associated with another PNOTE"},
  };
  for (const Case &c : cases) {
    NoteLoan l;
    int last = 0;
    for (const auto &[text, is_new] : c.records) last = l.read(text + kLine, is_new);
    EXPECT_NE(last, 0) << c.message;
    EXPECT_EQ(l.head(), c.message);
  }
  NoteLoan none;
  EXPECT_NE(none.land([&] { pars_pnote_info(&none.deal, nullptr, 1); }), 0);
  EXPECT_EQ(none.head(), "PNOTE record not allowed before main asset info line");
}

// With the duplicated tag taken by a trap, the record goes on: its second ASSOC_TR is refused,
// and the tranche stays with the first tie.
TEST(PromissoryNotes, NoteTiedTwiceIsRefused) {
  NoteLoan l;
  ASSERT_EQ(l.read(std::string("\"A\" ASSOC_TR A N1") + kLine), 0) << l.msg();
  TakingTrap trap(&l.deal);
  l.read(std::string("\"A\" ASSOC_TR B N1") + kLine);
  EXPECT_TRUE(trap.took("duplicated PNOTE tag"));
  EXPECT_TRUE(trap.took("Duplicated ASSOC_TR definition for a PNOTE"));
  EXPECT_EQ(l.tranche_named('B')->t_pnote, nullptr);
  EXPECT_EQ(l.deal.coll.n_pnote_assoc, 1);
}

// SCHEDULE after a known tag hands the line to the line parser as a schedule line (kind S),
// whose schedule reader reads the block for the note's loan: an unknown kind is its syntax
// error, and an AMORT block the refusal of a note that does not amortise by schedule.
TEST(PromissoryNotes, ScheduleLineOfAKnownNote) {
  struct Case {
    const char *line;
    const char *message;
  } cases[] = {
      {"\"A\" SCHEDULE 1 2 3", "Incorrect syntax at \"1\". Not a valid keyword"},
      {"\"A\" SCHEDULE AMORT", "amort SCHEDULE is not expected for loan (N1)"},
  };
  for (const Case &c : cases) {
    NoteLoan l;
    ASSERT_EQ(l.read(std::string("\"A\" N1") + kLine), 0) << l.msg();
    EXPECT_NE(l.read(c.line), 0) << c.line;
    EXPECT_EQ(l.head(), c.message) << c.line;
  }
}

} // namespace
