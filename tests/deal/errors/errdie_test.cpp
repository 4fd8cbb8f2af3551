// Tests of the central error routine: the context texts of run time, script and file parsing, the
// currency substitution, the skip rule, the error trap, the caller's error-message function, the
// message buffer limit, the error information, the call recording of a run-time error, the
// parse-error exit and the fatal stop.
#include "support/recording_file.h"
#include "deal/errors/errdie.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/recorder/call_recorder.h"
#include "deal/errors/parse_errors.h"
#include "deal/errors/error_landing.h"
#include "deal/record/test_deal.h"
#include "deal/threads/thread_access.h"
#include "util/alloc.h"

namespace {

// Sends errors through the central routine and checks both the text left in the deal's message
// buffer and the way the call ended. raise runs the routine inside a landing and returns 0 if it
// came back, 1 for the parse-error exit and 2 for a run-time jump. Tests first set the deal's
// parse status, file name, line and month, because these decide which context is added and which
// exit is taken. Traps, message functions and recordings are hung on the deal the same way, before
// the raise. The last tests work without a landing, where the error ends the process.
int raise(TestDeal &t, int32_t code, const char *message, const char *x1 = "",
          const char *x2 = "", const char *const *choices = nullptr) {
  return with_landing(t, [&] { cm_errdie(&t.deal, code, choices, message, x1, x2); });
}

// A file-parsing error prints its report and waits for Return on standard input. The tests that
// raise one check the recorded texts, not the report, so they hide it: the test program then never
// waits, whatever its standard input.
void hide_parse_report(TestDeal &t) { t.err()->hide_errmsgs = 1; }

// The first six members set up the deal; expected and jump give the completed text and the value
// raise must return.
struct ContextCase {
  uint8_t parse_status;
  const char *filename;
  int32_t lineno;
  int32_t curper;
  bool child;
  bool synthetic;
  const char *expected;
  int jump;
  const char *reason;
};

TEST(CmErrdieContext, CompletesTheMessageWithWhereTheErrorArose) {
  const ContextCase cases[] = {
      {CMO_PARSED, nullptr, 0, 12, false, false, "Bad thing, (at time 20240125, month 12)", 2,
       "run time: date and month"},
      {CMO_PARSED, nullptr, 0, 12, true, false,
       "Bad thing, (at time 20240125, month 12, deal CHILD1)", 2, "a child deal is named"},
      {CMO_PARSED, nullptr, 0, 0, false, false, "Bad thing", 2, "no period yet: no context"},
      {CMO_PARSE_SCRIPT, nullptr, 0, 12, false, false, "Bad thing one two", 2,
       "script: extras appended, no time context"},
      {CMO_PARSE_SCRIPT_TABLE, nullptr, 0, 12, false, false,
       "Bad thing one two, (at time 20240125, month 12)", 2, "script table keeps the time"},
      {CMO_PARSE_DEAL_FILE, "deal.cdi", 57, 0, false, false,
       "Bad thing one two, (at line 57 of file deal.cdi)", 1, "file parsing at a line"},
      {CMO_PARSE_DEAL_FILE, "deal.cdi", 0, 0, false, false,
       "Bad thing one two, (during parsing of file deal.cdi)", 1, "file parsing before a line"},
      {CMO_PARSE_DEAL_FILE, "", 0, 0, false, false,
       "Bad thing one two, (during parsing deal CHILD1)", 1, "file parsing with an empty name"},
      {CMO_PARSE_DEAL_FILE, "deal.cdi", 57, 0, false, true,
       "Bad thing one two, (during parsing deal CHILD1)", 1, "synthetic deal names the deal"},
      {CMO_PARSED, "upd.cdu", 7, 3, false, false,
       "Bad thing, (at time 20240125, month 3)\n  (Run-time parsing error at line #7 of upd.cdu)",
       2, "run time with a file: the file is named, the extras are not appended"},
      {CMO_PARSED, "upd.cdu", 7, 3, false, true, "Bad thing, (at time 20240125, month 3)", 2,
       "a synthetic deal has no file to name"},
  };
  for (const ContextCase &c : cases) {
    // The parent is declared before the child, so it is destroyed after it and the child's pointer
    // stays valid.
    TestDeal parent("PARENT");
    TestDeal t("CHILD1");
    hide_parse_report(t);
    t.deal.parse_status = c.parse_status;
    t.deal.cur_filename = c.filename;
    t.deal.lineno = c.lineno;
    t.deal.curper = c.curper;
    t.deal.curdate = 20240125;
    t.deal.synthetic = c.synthetic;
    if (c.child) t.deal.parent = &parent.deal;
    // The same two extras go into each row, so their absence from the run-time texts shows that
    // they were dropped there.
    EXPECT_EQ(raise(t, 0, "Bad thing", "one", "two"), c.jump) << c.reason;
    EXPECT_EQ(t.msg(), c.expected) << c.reason;
  }
}

TEST(CmErrdieContext, ScriptErrorShowsTheParsingDataAndTheValidChoices) {
  TestDeal t;
  t.deal.parse_status = CMO_PARSE_SCRIPT;
  char record[] = "SET X = FOO";
  t.deal.rdrec_buffer = record;
  // Offset 8 is the F of FOO, and the report shows the record from the cursor on, not from its
  // start.
  t.deal.pars_cursor = record + 8;
  // The list of choices ends at the null pointer; no count is passed.
  const char *const choices[] = {"ALPHA", "BETA", nullptr};
  EXPECT_EQ(raise(t, 0, "Unknown name", "", "", choices), 2);
  EXPECT_EQ(t.msg(), "Unknown name\n\nParsing data:\nFOO\n\nValid choices are:\n  ALPHA  BETA");
  EXPECT_EQ(t.err()->error_set, CMO_ERROR_RECORDED);
}

// The currency code and parse status decide whether dollar signs in the message are replaced;
// expected is the whole resulting text.
struct CurrencyCase {
  const char *code;
  const char *message;
  uint8_t parse_status;
  const char *expected;
  const char *reason;
};

TEST(CmErrdieCurrency, DollarSignsBecomeTheDealCurrency) {
  // A replaced sign becomes the code and a blank, so $100 turns into EUR 100. The sign is kept for
  // USD, for an empty code and for a message about a keyword.
  const CurrencyCase cases[] = {
      {"EUR", "Bad price $100", CMO_PARSED, "Bad price EUR 100", "EUR replaces $"},
      {"USD", "Bad price $100", CMO_PARSED, "Bad price $100", "the dollar stays"},
      {"", "Bad price $100", CMO_PARSED, "Bad price $100", "no code set"},
      {"EUR", "$X is not a valid keyword", CMO_PARSED, "$X is not a valid keyword",
       "keyword messages are left alone"},
      {"GBP", "Fee $1 over $2", CMO_PARSE_DEAL_FILE,
       "Fee GBP 1 over GBP 2 cap GBP 3, (at line 4 of file d.cdi)",
       "every $ of message and extras while parsing"},
  };
  for (const CurrencyCase &c : cases) {
    TestDeal t;
    hide_parse_report(t);
    t.deal.currency = std::make_unique<cmo_currency>(cmo_currency{c.code});
    t.deal.parse_status = c.parse_status;
    // The file name is set only for a row that parses, because at run time a named file would add
    // a further line to the message.
    if (c.parse_status != CMO_PARSED) {
      t.deal.cur_filename = "d.cdi";
      t.deal.lineno = 4;
    }
    // These extras reach the text only while a file is parsed, where $3 shows that they are
    // substituted too.
    raise(t, 0, c.message, "cap", "$3");
    EXPECT_EQ(t.msg(), c.expected) << c.reason;
  }
}

// The inputs to the skip decision of one deal; expected is 1 when a non-fatal error is to be
// skipped.
struct SkipCase {
  int32_t paid_down;
  uint8_t info_only;
  uint8_t no_rules;
  const char *portfolio;
  uint8_t no_skipqa;
  uint8_t parse_status;
  const char *filename;
  int expected;
  const char *reason;
};

TEST(CmSkipNonFatalError, FollowsThePaidDownAndInformationOnlyRule) {
  // A decoded setting wins over the string: CMO_INFO_ONLY_NO with "INFO_ONLY" is not skipped. Only
  // an undecoded deal is judged by the string, which must begin with all nine characters of
  // INFO_ONLY. Asking for QA stops the skip while a deal file or script is being parsed, but not
  // at run time, even if a file name is still set.
  const SkipCase cases[] = {
      {20200101, CMO_INFO_ONLY_NO, 0, "", 0, CMO_PARSED, nullptr, 1, "paid down"},
      {0, CMO_INFO_ONLY_NO, 0, "INFO_ONLY", 0, CMO_PARSED, nullptr, 0, "decoded without it"},
      {0, CMO_INFO_ONLY_YES, 0, "", 0, CMO_PARSED, nullptr, 1, "decoded INFO_ONLY"},
      {0, CMO_INFO_ONLY_NO, 1, "", 0, CMO_PARSED, nullptr, 1, "no payment rules"},
      {0, CMO_INFO_ONLY_UNDECODED, 0, "INFO_ONLY,X", 0, CMO_PARSED, nullptr, 1,
       "undecoded string starting INFO_ONLY"},
      {0, CMO_INFO_ONLY_UNDECODED, 0, "INFO_ONL", 0, CMO_PARSED, nullptr, 0, "eight letters"},
      {0, CMO_INFO_ONLY_YES, 0, "", 1, CMO_PARSED, nullptr, 1, "QA asked for, run time"},
      {0, CMO_INFO_ONLY_YES, 0, "", 1, CMO_PARSE_DEAL_FILE, "d.cdi", 0, "QA asked, parsing"},
      {0, CMO_INFO_ONLY_YES, 0, "", 1, CMO_PARSE_SCRIPT, nullptr, 0, "QA asked, script"},
      {0, CMO_INFO_ONLY_YES, 0, "", 1, CMO_PARSED, "d.cdi", 1, "file name but parsed"},
      {0, CMO_INFO_ONLY_NO, 0, "", 0, CMO_PARSE_DEAL_FILE, "d.cdi", 0, "ordinary deal"},
  };
  for (const SkipCase &c : cases) {
    TestDeal t;
    t.deal.paid_down_date = c.paid_down;
    t.deal.info_only = c.info_only;
    t.deal.cmo_no_payrules = c.no_rules;
    t.deal.portfolio = c.portfolio;
    t.deal.no_skipqa_info_only = c.no_skipqa;
    t.deal.parse_status = c.parse_status;
    t.deal.cur_filename = c.filename;
    EXPECT_EQ(cm_skip_non_fatal_error(&t.deal), c.expected) << c.reason;
  }
}

TEST(CmErrdieSkip, PositiveCodeOfASkippedDealReturnsWithoutTouchingTheMessage) {
  TestDeal t;
  t.deal.info_only = CMO_INFO_ONLY_YES;
  t.deal.curper = 5;
  // The buffer is filled beforehand, so a skipped error that wrote even a partial message would
  // show.
  std::strcpy(t.err()->msgbuf, "earlier");
  EXPECT_EQ(raise(t, CMO_ERRCHK_MODERATE, "minor"), 0);
  EXPECT_EQ(t.msg(), "earlier");
  EXPECT_EQ(raise(t, 0, "fatal"), 2) << "code 0 is never skipped";
  EXPECT_EQ(raise(t, CMO_ERR_READ_FAILURE, "unreadable"), 2) << "nor is -1";
}

// The test picks the result the trap returns; the other members record what the trap was given.
// The start code 99 is replaced on the first call.
struct TrapState {
  explicit TrapState(int r) : result(r) {}
  int result;
  int calls = 0;
  int32_t code = 99;
  std::string message;
};

int trap(cmop, void *arg, int32_t code, const char *message, int32_t, int32_t) {
  auto *s = static_cast<TrapState *>(arg);
  ++s->calls;
  s->code = code;
  // The text is copied into a string, so it can be checked after the raise has ended.
  s->message = message;
  return s->result;
}

TEST(CmErrdieTrap, ANonZeroTrapResultIsReturnedAndZeroGoesOn) {
  TestDeal t;
  t.deal.curper = 2;
  TrapState taking(7);
  t.deal.errtrap = trap;
  t.deal.errtrap_arg = &taking;
  std::strcpy(t.err()->msgbuf, "before");
  int returned = -1;
  // The landing reports 0 because nothing jumped, and the routine hands the trap's own 7 back to
  // its caller.
  EXPECT_EQ(with_landing(t, [&] {
              returned = cm_errdie(&t.deal, CMO_ERR_READ_FAILURE, nullptr, "trapped", "", "");
            }),
            0);
  EXPECT_EQ(returned, 7);
  EXPECT_EQ(taking.code, -1) << "the trap sees the caller's code";
  // The month is 2, yet the trap gets the bare message: it runs before the context is added.
  EXPECT_EQ(taking.message, "trapped");
  EXPECT_EQ(t.msg(), "before") << "a trapped error leaves the message buffer alone";

  TrapState passing(0);
  t.deal.errtrap_arg = &passing;
  // With a result of 0 the trap is still called once, and then the error takes its usual course
  // with context and jump.
  EXPECT_EQ(raise(t, 0, "not trapped"), 2);
  EXPECT_EQ(passing.calls, 1);
  EXPECT_EQ(t.msg(), "not trapped, (at time 0, month 2)");
}

// The caller's error-message function as a test sees it.
struct MsgFcnState {
  int result = 1;
  std::vector<std::string> messages;
  std::vector<int32_t> codes;
  OCMO *handle = nullptr;
  cmoerrp record = nullptr;
  // These are copied while the callback runs, since the depths are put back before the test
  // regains control.
  int32_t call_depth = -1, callback_depth = -1, error_set = -1;
  // Optional: when set, the callback also notes how often the lock is held and by which thread.
  thlock *lock = nullptr;
  uint32_t lock_count = 0;
  orvexsys_thread_t lock_owner = 0;
};

int msg_fcn(void *userp, int32_t code, char *message, OCMO *handle, int32_t, int32_t) {
  auto *s = static_cast<MsgFcnState *>(userp);
  s->messages.emplace_back(message);
  s->codes.push_back(code);
  // The deal's error record is reached through the state, because the callback is handed the
  // handle and not the record.
  s->handle = handle;
  s->call_depth = s->record->call_depth;
  s->callback_depth = s->record->callback_depth;
  s->error_set = s->record->error_set;
  if (s->lock) {
    s->lock_count = s->lock->count;
    s->lock_owner = s->lock->owner;
  }
  return s->result;
}

// Hangs msg_fcn on the deal through its altu settings and gives it a month and a date, so the
// messages carry a time context. The result defaults to 1, which lets the error go on.
struct MsgFcnFixture : ::testing::Test {
  TestDeal t;
  MsgFcnState state;
  cmo_altu_settings altu;
  void SetUp() override {
    state.record = t.err();
    altu.altu_errmsg_fcn = msg_fcn;
    altu.altu_errmsg_userp = &state;
    t.deal.altu = &altu;
    t.deal.curper = 4;
    t.deal.curdate = 20230301;
  }
};

TEST_F(MsgFcnFixture, SeesTheCompletedMessageAsACallback) {
  // With depths of 3 and 1 before the error, the callback sees 0 and 2. Both have to be back at 3
  // and 1 afterwards, although the error leaves by a jump.
  t.err()->call_depth = 3;
  t.err()->callback_depth = 1;
  EXPECT_EQ(raise(t, 0, "Broken"), 2);
  ASSERT_EQ(state.messages.size(), 1u);
  EXPECT_EQ(state.messages[0], "Broken, (at time 20230301, month 4)");
  EXPECT_EQ(state.handle, &t.handle) << "the top deal's handle";
  EXPECT_EQ(state.call_depth, 0) << "no entry point in progress for the callback";
  EXPECT_EQ(state.callback_depth, 2);
  EXPECT_EQ(state.error_set, 0) << "run time without a file";
  EXPECT_EQ(t.err()->call_depth, 3);
  EXPECT_EQ(t.err()->callback_depth, 1);
}

TEST_F(MsgFcnFixture, ErrorIsMarkedRecordedForTheCallbackWhileAFileIsNamed) {
  // The parse status is still the run-time one; the file name alone makes the difference from the
  // 0 seen in the test above.
  t.deal.cur_filename = "upd.cdu";
  raise(t, 0, "Broken");
  EXPECT_EQ(state.error_set, 1);
}

TEST_F(MsgFcnFixture, DeclinesOnlyPositiveCodes) {
  // A result of 0 declines the error, which is honoured for the positive code only: the light one
  // returns, while 0 and the read failure still jump.
  state.result = 0;
  struct Case {
    int32_t code;
    int jump;
    const char *reason;
  } cases[] = {
      {CMO_ERRCHK_LIGHT, 0, "a declined non-fatal error returns"},
      {0, 2, "the result is ignored for a fatal error"},
      {CMO_ERR_READ_FAILURE, 2, "and for a read failure"},
  };
  for (const Case &c : cases) {
    state.messages.clear();
    EXPECT_EQ(raise(t, c.code, "Odd value"), c.jump) << c.reason;
    EXPECT_EQ(state.messages.size(), 1u) << c.reason;
  }
  // The last row raised -1, but this function is given 0. A trap on the deal, by contrast, gets
  // the code unchanged.
  EXPECT_EQ(state.codes.back(), 0) << "a read failure is shown as a fatal error";
}

TEST_F(MsgFcnFixture, RunsUnderTheGlobalLockWhileThreadsAreActive) {
  cmoth_ctrl ctrl;
  // All locks are initialised before the mode is switched on, because from then on the error
  // routine takes a lock.
  for (thlock &l : ctrl.locks) ASSERT_EQ(orvexsys_init_thlock(&l), 0);
  ctrl.mode = CMOTH_MODE_CASHFLOW;
  t.deal.thctrl = &ctrl;
  // The callback runs under the first lock of the control block, so that is the one it inspects.
  state.lock = &ctrl.locks[0];
  EXPECT_EQ(raise(t, 0, "Broken"), 2);
  EXPECT_EQ(state.lock_count, 1u);
  EXPECT_EQ(state.lock_owner, orvexsys_thread_self());
  EXPECT_EQ(ctrl.locks[0].count, 0u) << "released after the callback";
  EXPECT_EQ(ctrl.errmsg_kind, CMO_JUMP_RUNTIME) << "the run keeps its first error";
  EXPECT_STREQ(ctrl.errmsg, t.err()->msgbuf);
  // A second deal shares the same control block, as another worker of the run would. Its error
  // goes into its own buffer and leaves the shared text of the first error as it was.
  TestDeal other;
  other.deal.thctrl = &ctrl;
  raise(other, 0, "Second");
  EXPECT_STREQ(ctrl.errmsg, t.err()->msgbuf) << "later errors change nothing";
  for (thlock &l : ctrl.locks) orvexsys_delete_thlock(&l);
}

TEST(CmErrdieLimits, MessagesAreCutAtTheBufferEnd) {
  TestDeal t;
  t.deal.curper = 9;
  const std::string longtext(3000, 'x');
  raise(t, 0, longtext.c_str());
  EXPECT_EQ(t.msg(), std::string(CMO_MSGBUF_CHARS, 'x')) << "no room left for the context";

  // 1990 characters and the 10 of ", (at time" make 2000, so the context breaks off in the middle
  // of its sentence.
  const std::string almost(1990, 'y');
  raise(t, 0, almost.c_str());
  EXPECT_EQ(t.msg(), almost + ", (at time") << "the context is cut at the end";

  t.deal.currency = std::make_unique<cmo_currency>(cmo_currency{"CHF"});
  t.deal.curper = 0;
  // Each sign grows to the four characters "CHF ", so 1000 of them would need 4000. The buffer
  // keeps 1999 and the terminating zero; month 0 keeps a context from being added.
  const std::string dollars(1000, '$');
  raise(t, 0, dollars.c_str());
  EXPECT_EQ(t.msg().size(), 1999u) << "a substituted text is cut to its 2000-byte buffer";
}

TEST(CmErrdieno, AppendsTheNumber) {
  TestDeal t;
  t.deal.curper = 1;
  t.deal.curdate = 20250101;
  EXPECT_EQ(with_landing(t, [&] { cm_errdieno(&t.deal, "CM_PAY: Bad tranche", 7); }), 2);
  // The number becomes part of the message and so stands before the time context.
  EXPECT_EQ(t.msg(), "CM_PAY: Bad tranche (7), (at time 20250101, month 1)");
}

TEST(CmErrdie, ClearsTheCheckingNestingOfTheDealRecord) {
  TestDeal t;
  // A jump passes over the code that would close the open brackets, so the routine itself sets the
  // count to 0.
  t.err()->errchk_nesting = 2;
  raise(t, 0, "x");
  EXPECT_EQ(t.err()->errchk_nesting, 0);
}

TEST(CmErrdie, AllocationContextErrorsAreFatalErrorsOfTheDeal) {
  TestDeal t;
  t.deal.curper = 3;
  const int got =
      with_landing(t, [&] { orvexsys_errdie("ERROR: Not enough memory", &t.deal.ctx, nullptr); });
  EXPECT_EQ(got, 2);
  EXPECT_EQ(t.msg(), "ERROR: Not enough memory, (at time 0, month 3)");
}

TEST(CmGetErrinfo, FillsTheErrorInformationWithAFreshFileCopyEachCall) {
  TestDeal t;
  EXPECT_EQ(cm_get_errinfo(&t.deal), nullptr) << "no error set";
  t.deal.cur_filename = "deals/abc.cdu";
  t.deal.lineno = 31;
  t.deal.saved_column = 5;
  cm_set_error(&t.deal, "Something failed");
  ERRINFO *a = cm_get_errinfo(&t.deal);
  ASSERT_NE(a, nullptr);
  // The pointer is saved before the next call, which fills in the error information again.
  char *first = a->errfile;
  // The message is the deal's own buffer and not a copy, so a later error changes what it shows.
  // The file name, by contrast, is a new copy each time.
  EXPECT_EQ(a->errmsg, t.err()->msgbuf);
  EXPECT_STREQ(a->errmsg, "Something failed");
  EXPECT_EQ(a->errline, 31);
  EXPECT_EQ(a->errcolumn, 5) << "no cursor: the saved column";
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "deals/abc.cdu");
  ERRINFO *b = cm_get_errinfo(&t.deal);
  EXPECT_NE(b->errfile, first) << "each call makes a new copy";
  EXPECT_STREQ(b->errfile, "deals/abc.cdu");
  // The file name copies belong to the caller, who releases them with free.
  std::free(first);
  std::free(b->errfile);

  char record[40] = "KEY = VALUE";
  t.deal.rdrec_buffer = record;
  // Offset 6 is the V of VALUE, which gives column 7. A cursor inside the record takes precedence
  // over the saved column 5.
  t.deal.pars_cursor = record + 6;
  t.deal.cur_filename = nullptr;
  ERRINFO *c = cm_get_errinfo(&t.deal);
  EXPECT_EQ(c->errcolumn, 7) << "the cursor's 1-based column";
  EXPECT_EQ(c->errfile, nullptr);
}

TEST(CmGetErrinfo, KindFollowsTheParseStatus) {
  // Update files, index files and scripts have kinds of their own, 3, 4 and 7; the other states
  // listed share kind 2.
  const struct {
    uint8_t status;
    int32_t kind;
  } cases[] = {{CMO_PARSE_NONE, 2},        {CMO_PARSE_DEAL_FILE, 2}, {CMO_PARSE_UPDATE_FILE, 3},
               {CMO_PARSE_INDEX_FILE, 4},  {CMO_PARSED, 2},          {CMO_PARSE_SCRIPT_TABLE, 2},
               {CMO_PARSE_SCRIPT, 7},      {CMO_PARSE_INTERFACE_EXPR, 2}};
  for (const auto &c : cases) {
    TestDeal t;
    t.deal.parse_status = c.status;
    cm_set_error(&t.deal, "x");
    EXPECT_EQ(cm_get_errinfo(&t.deal)->errkind, c.kind) << int(c.status);
    EXPECT_EQ(t.deal.cmo_pars_errkind, c.kind) << "kept as the deal's error kind";
  }
}

TEST(CmParsErrdie, FileParsingErrorsLeaveWithTheParseValueAndTheirState) {
  TestDeal t;
  hide_parse_report(t);
  t.deal.parse_status = CMO_PARSE_UPDATE_FILE;
  t.deal.cur_filename = "x.cdu";
  t.deal.lineno = 3;
  char record[] = "BAL 100 200";
  t.deal.rdrec_buffer = record;
  t.deal.pars_cursor = record + 4;
  // The error leaves with 1, the parse-error exit, not with the 2 of a run-time error, even though
  // the code is a read failure.
  EXPECT_EQ(raise(t, CMO_ERR_READ_FAILURE, "Cannot read"), 1);
  const std::string expected = "Cannot read, (at line 3 of file x.cdu)";
  EXPECT_EQ(t.msg(), expected);
  EXPECT_STREQ(t.deal.cmo_pars_errmsg1, expected.c_str());
  EXPECT_STREQ(t.deal.cmo_pars_errmsg2, "");
  // The read failure takes precedence over the kind of the file. The same deal gives 3, for an
  // update file, once the code is 0.
  EXPECT_EQ(t.deal.cmo_pars_errkind, 6) << "a read failure";
  // The cursor stands at offset 4, the first digit of 100, which is column 5.
  EXPECT_EQ(t.deal.saved_column, 5);
  EXPECT_EQ(t.err()->error_set, CMO_ERROR_RECORDED);

  EXPECT_EQ(raise(t, 0, "Bad field"), 1);
  EXPECT_EQ(t.deal.cmo_pars_errkind, 3) << "update file";
  EXPECT_STREQ(t.deal.cmo_pars_errmsg1, "Bad field, (at line 3 of file x.cdu)");
}

TEST(CmGetParsReccol, ColumnOnlyInsideTheRecordBuffer) {
  TestDeal t;
  // The ten extra characters keep the cursor inside the same array when it is placed just past the
  // limit.
  std::vector<char> buffer(CMO_RDREC_CHARS + 10, 'a');
  EXPECT_EQ(cm_get_pars_reccol(&t.deal), 0) << "no cursor";
  t.deal.rdrec_buffer = buffer.data();
  t.deal.pars_cursor = buffer.data();
  EXPECT_EQ(cm_get_pars_reccol(&t.deal), 1);
  t.deal.pars_cursor = buffer.data() + CMO_RDREC_CHARS - 1;
  // The last valid offset is one less than the limit and gives a column equal to it; one step
  // further gives 0, the same as having no cursor.
  EXPECT_EQ(cm_get_pars_reccol(&t.deal), CMO_RDREC_CHARS);
  t.deal.pars_cursor = buffer.data() + CMO_RDREC_CHARS;
  EXPECT_EQ(cm_get_pars_reccol(&t.deal), 0) << "beyond 16,384 characters";
}

// A recording file in the test's temporary directory.
struct RecordingFixture : ::testing::Test {
  TestDeal t;
  std::filesystem::path file;
  void SetUp() override {
    // The process number in the name keeps test programs that run at the same time from sharing a
    // file.
    file = std::filesystem::path(::testing::TempDir()) /
           (std::string("isr_") + std::to_string(::getpid()) + ".rec");
    // A file left by an earlier run would spoil both the line comparison and the check that no
    // file is made.
    std::filesystem::remove(file);
    t.deal.isr_filename = file.string();
    t.deal.curper = 1;
  }
  void TearDown() override {
    // The recording is dropped before its file is removed. After lines() it has been dropped
    // already, so a second drop must do no harm.
    isr_drop_recording(&t.handle);
    std::filesystem::remove(file);
  }
  // The records after the format head and the three head records.
  std::vector<std::string> lines() {
    // The recorder lets go of the file before it is read back.
    isr_drop_recording(&t.handle);
    return recorded_records(file.string());
  }
};

TEST_F(RecordingFixture, RuntimeErrorClosesTheOpenStepsInnermostFirst) {
  ASSERT_EQ(isr_start_recording(nullptr, &t.handle), 0);
  // The last entry is the innermost step, so the callback is closed before the call that contains
  // it.
  t.deal.isr_steps = {1, 13}; // ocmo_deal, and inside it the index callback
  EXPECT_EQ(raise(t, 0, "Boom"), 2);
  // Two open steps indent the error by four blanks, and each closed step takes two away. A step is
  // closed by two lines: its END line, then a line of equals signs.
  const std::vector<std::string> expected = {
      "    ===RUNTIME ERROR===Boom, (at time 0, month 1)===",
      "  END_CALLBACK===ocmo_callback_index_fcn======",
      "  =========",
      "END_CALL===ocmo_deal======",
      "=========",
  };
  EXPECT_EQ(lines(), expected);
  EXPECT_TRUE(t.deal.isr_steps.empty()) << "every open level closed";
}

TEST_F(RecordingFixture, NothingIsRecordedWhileTheHandleDoesNotRecord) {
  // A step is open here, but no recording was started on the handle, so the error must not create
  // the file.
  t.deal.isr_steps = {1};
  t.handle.isr_level = 1;
  raise(t, 0, "Boom");
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(CmErrdie, RunTimeErrorKeepsTheReaderColumn) {
  TestDeal t;
  char record[] = "abcdef";
  t.deal.rdrec_buffer = record;
  // Offset 2 is column 3. It is saved at run time as well, so the position remains known after the
  // cursor moves on.
  t.deal.pars_cursor = record + 2;
  raise(t, 0, "x");
  EXPECT_EQ(t.deal.saved_column, 3);
}

// The fatal stop writes to standard output; the death tests send it to standard error, which is
// what they can match.
void to_stderr() { ::dup2(STDERR_FILENO, STDOUT_FILENO); }

// Its output has to come before the final message, which the anchored patterns below check.
void global_fcn(const char *message, int) { std::fprintf(stderr, "GLOBAL<%s>", message); }

void user_fcn(OCMO *, ERRINFO *info) {
  // A null argument gets a text of its own, so it would show as a mismatch and not as a crash.
  std::fprintf(stderr, "USER<%s>", info ? info->errmsg : "no info");
}

TEST(CmDeadErrdieDeathTest, PrintsTheMessageAndExitsWithStatusOne) {
  // A death test runs its statement in a child process, so redirecting the output and stopping the
  // program leave the test program untouched.
  EXPECT_EXIT((to_stderr(), cm_dead_errdie("all wrong")), ::testing::ExitedWithCode(1),
              "^\n\nOCMO subroutines quitting due to: all wrong\n$");
  EXPECT_EXIT((to_stderr(), errdie("no deal")), ::testing::ExitedWithCode(1),
              "quitting due to: no deal");
}

TEST(CmDeadErrdieDeathTest, TheGlobalFunctionRunsFirst) {
  // Without a deal there is no landing and no context, so the bare message goes straight to the
  // fatal stop. The global function is set inside the statement and thus only in the child
  // process.
  EXPECT_EXIT((to_stderr(), gDeadErrdieFcn = global_fcn,
               cm_errdie(nullptr, 0, nullptr, "m", "", "")),
              ::testing::ExitedWithCode(1), "^GLOBAL<m>\n\nOCMO subroutines quitting due to: m\n$");
}

TEST(CmErrdieDeathTest, WithoutAnEntryPointTheUserCallbackRunsThenTheFatalStop) {
  TestDeal t;
  t.deal.curper = 6;
  t.deal.curdate = 20220106;
  t.err()->user_errfcn = user_fcn;
  // No landing surrounds the call, so the error cannot jump. The user callback comes first, then
  // the global function, then the final message; all of them get the text with its context.
  EXPECT_EXIT((to_stderr(), gDeadErrdieFcn = global_fcn,
               cm_errdie(&t.deal, 0, nullptr, "Lost", "", "")),
              ::testing::ExitedWithCode(1),
              "^USER<Lost, \\(at time 20220106, month 6\\)>GLOBAL<Lost, \\(at time 20220106, "
              "month 6\\)>\n\nOCMO subroutines quitting due to: Lost");
}

TEST(CmErrdieDeathTest, AnEntryPointOfAnotherThreadIsNoLandingPlace) {
  TestDeal t;
  cmo_entry_frame elsewhere;
  // The frame is constructed on another thread and copied here, so it stands for an entry point
  // this thread did not open. Jumping to it would land on a foreign stack, so the error must take
  // the fatal stop although jmpbuf is set.
  std::thread([&] { elsewhere = cmo_entry_frame{}; }).join();
  t.err()->jmpbuf = &elsewhere;
  EXPECT_EXIT((to_stderr(), cm_errdie(&t.deal, 0, nullptr, "Stray", "", "")),
              ::testing::ExitedWithCode(1), "quitting due to: Stray");
  // The frame is local and is destroyed before the deal, so the pointer is cleared while both
  // still exist.
  t.err()->jmpbuf = nullptr;
}

} // namespace
