// Tests of the graded checks: which grades are checked at which error-check level, the code the
// error is raised with, and the graded-check bracket around the raise (open while the error is
// reported, closed again when the error is taken or jumps out).
#include "deal/errors/graded_errors.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/errors/errdie.h"
#include "deal/record/test_deal.h"

namespace {

// What the deal's error trap saw while a graded error was reported.
struct Seen {
  int calls = 0;
  int32_t code = -1;
  int32_t nesting = -1;
  uint8_t flag = 0;
  std::string message;
};

int record_and_take(cmop deal, void *arg, int32_t code, const char *message, int32_t, int32_t) {
  auto *seen = static_cast<Seen *>(arg);
  ++seen->calls;
  seen->code = code;
  seen->nesting = deal->errp->errchk_nesting;
  seen->flag = deal->envp->errchk_flag;
  seen->message = message;
  return 5; // the trap takes the error
}

TEST(GradedErrdief, RaisesOnlyGradesUpToTheLevelInsideTheBracket) {
  struct Case {
    int32_t level;
    int32_t grade;
    bool raised;
    const char *reason;
  };
  const Case cases[] = {
      {0, 0, true, "grade 0 is checked at the default level"},
      {0, 1, false, "a grade above the level is not checked"},
      {2, 2, true, "a grade equal to the level is checked"},
      {3, 1, true, "a grade below the level is checked"},
      {-1, 0, false, "a negative level checks nothing"},
  };
  for (const Case &c : cases) {
    TestDeal t;
    Seen seen;
    t.deal.errtrap = record_and_take;
    t.deal.errtrap_arg = &seen;
    t.err()->errchk_level = c.level;
    t.env.errchk_flag = 0;
    const int result = cm_graded_errdief(&t.deal, c.grade, "Bad value %d in %s", 42, "TR1");
    EXPECT_EQ(seen.calls, c.raised ? 1 : 0) << c.reason;
    EXPECT_EQ(result, c.raised ? 5 : 0) << c.reason;
    if (c.raised) {
      EXPECT_EQ(seen.code, c.grade) << c.reason;
      EXPECT_EQ(seen.message, "Bad value 42 in TR1") << c.reason;
      EXPECT_EQ(seen.nesting, 1) << c.reason << ": the bracket is open while reporting";
      EXPECT_EQ(seen.flag, 1) << c.reason;
    }
    EXPECT_EQ(t.err()->errchk_nesting, 0) << c.reason << ": the bracket is closed afterwards";
    EXPECT_EQ(t.env.errchk_flag, 0) << c.reason;
  }
}

// A graded error that jumps to the entry point leaves the bracket closed, with the nesting count
// at 0 (never below) and the checking flag put back.
TEST(GradedErrdief, AJumpLeavesTheBracketClosed) {
  TestDeal t;
  t.env.errchk_flag = 0;
  cmoerrp e = t.err();
  cmo_entry_frame frame;
  e->jmpbuf = &frame;
  int value = 0;
  try {
    cm_graded_errdief(&t.deal, 0, "Bad %s", "thing");
  } catch (const cmo_jump &jump) {
    value = jump.value;
  }
  e->jmpbuf = nullptr;
  EXPECT_EQ(value, CMO_JUMP_RUNTIME);
  EXPECT_EQ(e->errchk_nesting, 0);
  EXPECT_EQ(t.env.errchk_flag, 0);
  EXPECT_EQ(t.msg().rfind("Bad thing", 0), 0u) << t.msg();
}

} // namespace
