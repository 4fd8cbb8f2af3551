// Tests of the public error functions and the standard entry shell, driven through a test-only
// public entry point: the error returned to the caller with its information, the caller's
// callback, nested entry points, public calls and raised errors from inside callbacks, the quiet
// stop, the parse landing, the bad-handle and fatal stops, and the fault-injection functions.
#include "api/foundation/error_functions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "api/foundation/entry_shell.h"
#include "deal/errors/errdie.h"
#include "deal/record/test_deal.h"

namespace {

// A public-style entry point whose work is the given body.
int ocmo_test_entry(OCMO *handle, const std::function<void()> &body) {
  // The shell gets the entry point's name along with the work; BadHandlesMakeTheFatalStop expects
  // this name back in upper case, as OCMO_TEST_ENTRY, in the bad-handle message.
  return ocmo_entry(handle, "ocmo_test_entry", body);
}

// What the caller's error callback saw, copied out of the ERRINFO it was given.
struct SeenError {
  // The count starts at 0, so a test can tell a callback that never ran from one that ran once or
  // was called again by a nested entry point.
  int calls = 0;
  OCMO *handle = nullptr;
  bool had_info = false;
  std::string msg, file;
  int32_t kind = 0, line = 0, column = 0;
};
// The callback is a plain function without a user pointer, so what it saw has to live outside the
// fixture. SetUp replaces the whole record, which lets each fixture test count calls from 0.
SeenError seen;

void recording_errfcn(OCMO *handle, ERRINFO *info) {
  ++seen.calls;
  seen.handle = handle;
  seen.had_info = info != nullptr;
  // A call without information is still counted above; the text and position fields then keep
  // their earlier values.
  if (!info) return;
  // The text is copied because errmsg points into the error record's own message buffer, which a
  // later error writes over.
  seen.msg = info->errmsg;
  seen.kind = info->errkind;
  seen.line = info->errline;
  seen.column = info->errcolumn;
  seen.file = info->errfile ? info->errfile : "";
  // The receiver owns errfile, so it is freed once its text has been copied; with no file name the
  // pointer is null and free does nothing.
  std::free(info->errfile);
}

// The fatal stop writes to standard output; death tests match standard error.
void to_stderr() { ::dup2(STDERR_FILENO, STDOUT_FILENO); }

// The USER<...> mark lets a death test check that this callback spoke before the global function,
// which prints GLOBAL<...>.
void printing_errfcn(OCMO *, ERRINFO *info) {
  std::fprintf(stderr, "USER<%s>", info ? info->errmsg : "no info");
  if (info) std::free(info->errfile);
}

void global_fcn(const char *message, int) { std::fprintf(stderr, "GLOBAL<%s>", message); }

struct EntryFixture : ::testing::Test {
  TestDeal t;
  void SetUp() override {
    seen = SeenError{};
    // With this flag set, an error comes back as the entry point's result. With it clear the
    // process ends, so tests of that path clear it themselves and run in a child process.
    t.handle.ocmo_return_if_error = 1;
    // The period and the date supply the context added to run-time messages: 12 and 20240125 give
    // ", (at time 20240125, month 12)". A test that sets curper to 0 gets the bare text.
    t.deal.curper = 12;
    t.deal.curdate = 20240125;
  }
  // Severity 0 makes this an error that cannot be declined: inside an entry point it jumps to the
  // landing and does not come back to the body. The CMO_ERRCHK_ levels used in the callback tests
  // are warnings that can be declined.
  void fail(const char *message) { cm_errdie(&t.deal, 0, nullptr, message, "", ""); }
};

TEST_F(EntryFixture, SettingTheDealCallbackReturnsThePreviousOne) {
  EXPECT_EQ(ocmo_set_deal_errfcn(&t.handle, recording_errfcn), nullptr);
  EXPECT_EQ(ocmo_set_deal_errfcn(&t.handle, printing_errfcn), recording_errfcn);
  EXPECT_EQ(t.err()->user_errfcn, printing_errfcn);
  // The global function belongs to the process and not to the deal, so the next line puts null
  // back; otherwise later tests would inherit it.
  EXPECT_EQ(ocmo_set_global_errfcn(global_fcn), nullptr);
  EXPECT_EQ(ocmo_set_global_errfcn(nullptr), global_fcn);
}

TEST_F(EntryFixture, SuccessfulCallLeavesNoErrorAndTheShellAsItWas) {
  // A failing call comes first, so that the successful one below has an old error to clear.
  EXPECT_EQ(ocmo_test_entry(&t.handle, [&] { fail("first"); }), 2);
  EXPECT_NE(ocmo_errinfo(&t.handle), nullptr);
  std::free(ocmo_errinfo(&t.handle)->errfile);
  int32_t depth_inside = -1;
  // The depth is read while the body runs: 1 in an outermost call. The starting value -1 would
  // show a body that never ran.
  EXPECT_EQ(ocmo_test_entry(&t.handle, [&] { depth_inside = t.err()->call_depth; }), 0);
  EXPECT_EQ(depth_inside, 1);
  EXPECT_EQ(ocmo_errinfo(&t.handle), nullptr) << "each call starts without an error";
  EXPECT_EQ(t.err()->call_depth, 0);
  // A landing left behind here would point into a stack frame that has already returned, and a
  // later error would jump to it.
  EXPECT_EQ(t.err()->jmpbuf, nullptr);
}

TEST_F(EntryFixture, OutermostErrorReturnsWithItsInformationAndCallsTheCallbackOnce) {
  ocmo_set_deal_errfcn(&t.handle, recording_errfcn);
  t.deal.cur_filename = "deals/abc.cdu";
  t.deal.lineno = 31;
  // The stage is 5 before the call and 77 when the error strikes, so finding 5 afterwards shows
  // that the landing restored it. The two checking flags start at 1 to show that they are cleared.
  t.handle.ocmo_run_stage = 5;
  t.deal.envp->errchk_flag = 1;
  t.deal.envp->errchk_flag2 = 1;
  bool after_error = false;
  const int got = ocmo_test_entry(&t.handle, [&] {
    t.handle.ocmo_run_stage = 77;
    t.deal.saved_column = 4;
    fail("CM_PAY_1_PERIOD: Illegal CURPER");
    // Reached only if the error came back to the body, which it must not do.
    after_error = true;
  });
  EXPECT_EQ(got, 2);
  EXPECT_FALSE(after_error);
  EXPECT_EQ(t.handle.ocmo_run_stage, 5) << "the state word is put back";
  EXPECT_EQ(t.deal.envp->errchk_flag, 0);
  EXPECT_EQ(t.deal.envp->errchk_flag2, 0);
  EXPECT_EQ(t.err()->error_set, CMO_ERROR_RECORDED);
  EXPECT_EQ(t.err()->call_depth, 0);
  EXPECT_EQ(t.err()->jmpbuf, nullptr);

  // The message is built from the raised text, then the date and period, then a second line with
  // the line number and file name set above.
  const std::string expected =
      "CM_PAY_1_PERIOD: Illegal CURPER, (at time 20240125, month 12)\n"
      "  (Run-time parsing error at line #31 of deals/abc.cdu)";
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.handle, &t.handle);
  EXPECT_EQ(seen.msg, expected);
  EXPECT_EQ(seen.file, "deals/abc.cdu");

  ERRINFO *info = ocmo_errinfo(&t.handle);
  ASSERT_NE(info, nullptr);
  // This compares pointers: the information refers to the record's own buffer. The next line
  // compares the contents.
  EXPECT_EQ(info->errmsg, t.err()->msgbuf);
  EXPECT_EQ(info->errmsg, expected);
  EXPECT_EQ(info->errkind, 2);
  EXPECT_EQ(info->errline, 31);
  EXPECT_EQ(info->errcolumn, 0) << "the column is reset by the entry point; no cursor";
  char *first = info->errfile;
  EXPECT_STREQ(first, "deals/abc.cdu");
  char *second = ocmo_errinfo(&t.handle)->errfile;
  EXPECT_NE(first, second) << "a fresh copy that the caller owns on each call";
  // Both copies of the file name belong to the test, so each is released separately.
  std::free(first);
  std::free(second);
}


// Set-up raises errors before the deal's environment exists and the teardown after cm_free has
// released it: the landing has no checking flags or temporary buffers to clear then, and still
// reports and returns the error, outermost or passed on from a nested entry point.
TEST_F(EntryFixture, ErrorLandsOnADealWithoutAnEnvironment) {
  ocmo_set_deal_errfcn(&t.handle, recording_errfcn);
  t.deal.envp = nullptr;
  t.handle.ocmo_run_stage = 3;
  EXPECT_EQ(ocmo_test_entry(&t.handle, [&] {
              t.handle.ocmo_run_stage = 9;
              fail("no environment");
            }),
            CMO_JUMP_RUNTIME);
  EXPECT_EQ(t.handle.ocmo_run_stage, 3);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.msg, "no environment, (at time 20240125, month 12)");
  EXPECT_EQ(t.err()->error_set, CMO_ERROR_RECORDED);

  // The inner call passes its error on and only the outer one reports it, so the callback count
  // rises by one, from 1 to 2, for the pair.
  EXPECT_EQ(ocmo_test_entry(&t.handle,
                            [&] { ocmo_test_entry(&t.handle, [&] { fail("nested"); }); }),
            CMO_JUMP_RUNTIME);
  EXPECT_EQ(seen.calls, 2);
  EXPECT_EQ(seen.msg, "nested, (at time 20240125, month 12)");
  EXPECT_EQ(t.err()->call_depth, 0);
  EXPECT_EQ(t.err()->jmpbuf, nullptr);
}
TEST_F(EntryFixture, ChildDealErrorNamesTheDeal) {
  TestDeal top("TOP");
  // Having a parent is what adds the deal's name to the context; the fixture's deal has none in
  // the other tests and its messages leave the name out.
  t.deal.parent = &top.deal;
  t.deal.deal_name = "CHILD7";
  EXPECT_EQ(ocmo_test_entry(&t.handle, [&] { fail("Bad"); }), 2);
  EXPECT_STREQ(t.err()->msgbuf, "Bad, (at time 20240125, month 12, deal CHILD7)");
}

TEST_F(EntryFixture, ParseErrorLandsWithTheParseValue) {
  ocmo_set_deal_errfcn(&t.handle, recording_errfcn);
  char record[] = "TRANCHE A1 SIZE 10O";
  const int got = ocmo_test_entry(&t.handle, [&] {
    // The parse state selects the other landing value and error kind, 4 instead of the run-time 2,
    // and the message gives a line and file in place of the date and period.
    t.deal.parse_status = CMO_PARSE_INDEX_FILE;
    t.deal.cur_filename = "idx.txt";
    t.deal.lineno = 12;
    t.deal.rdrec_buffer = record;
    // Index 16 is the first character of "10O", after "TRANCHE A1 SIZE ". Columns count from 1, so
    // the callback sees 17.
    t.deal.pars_cursor = record + 16;
    fail("Bad number");
  });
  EXPECT_EQ(got, CMO_JUMP_PARSE);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.msg, "Bad number, (at line 12 of file idx.txt)");
  EXPECT_EQ(seen.kind, 4);
  EXPECT_EQ(seen.line, 12);
  EXPECT_EQ(seen.column, 17);
  EXPECT_EQ(seen.file, "idx.txt");
}

TEST_F(EntryFixture, NestedEntryPointPassesTheErrorToTheOuterOne) {
  ocmo_set_deal_errfcn(&t.handle, recording_errfcn);
  bool outer_went_on = false;
  int32_t depth_in_inner = -1;
  const int got = ocmo_test_entry(&t.handle, [&] {
    // The inner call's result is not looked at because control does not come back here: at depth 2
    // the landing hands the error to the outer entry point.
    ocmo_test_entry(&t.handle, [&] {
      depth_in_inner = t.err()->call_depth;
      fail("deep");
    });
    outer_went_on = true;
  });
  EXPECT_EQ(got, 2);
  EXPECT_EQ(depth_in_inner, 2);
  EXPECT_FALSE(outer_went_on) << "the error jumps on to the outer entry point";
  EXPECT_EQ(seen.calls, 1) << "only the outermost call reports";
  EXPECT_EQ(t.err()->call_depth, 0);
  EXPECT_EQ(t.err()->jmpbuf, nullptr);
}

TEST_F(EntryFixture, QuietStopReturnsAtOnce) {
  ocmo_set_deal_errfcn(&t.handle, recording_errfcn);
  const int got =
      ocmo_test_entry(&t.handle, [&] { cm_errdie_leave(&t.deal, CMO_JUMP_QUIET_STOP); });
  EXPECT_EQ(got, CMO_JUMP_QUIET_STOP);
  EXPECT_EQ(seen.calls, 0);
  EXPECT_EQ(ocmo_errinfo(&t.handle), nullptr);
  EXPECT_EQ(t.err()->jmpbuf, nullptr);
}

TEST_F(EntryFixture, StandardExceptionOfTheBodyIsReportedAsAnError) {
  // The exception's text is treated like an engine message: it gets the same context and the same
  // result, 2.
  EXPECT_EQ(ocmo_test_entry(&t.handle, [] { throw std::runtime_error("table full"); }), 2);
  EXPECT_STREQ(t.err()->msgbuf, "table full, (at time 20240125, month 12)");
}

// Nothing the body throws leaves the shell: an allocation failure and exceptions of any other
// type are reported as errors of the deal like a standard exception.
TEST_F(EntryFixture, EveryExceptionOfTheBodyIsReportedAsAnError) {
  // A type with no standard base class has no text to report, so a fixed message takes its place;
  // the thrown int below is the same case without a class.
  struct NotStandard {};
  struct Case {
    std::function<void()> body;
    const char *expected;
    const char *reason;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); },
       "ERROR: Not enough memory to run., (at time 20240125, month 12)", "out of memory"},
      {[] { throw NotStandard{}; },
       "ERROR: Unexpected internal exception., (at time 20240125, month 12)", "not standard"},
      {[] { throw 7; }, "ERROR: Unexpected internal exception., (at time 20240125, month 12)",
       "not a class"},
  };
  // The cases share one deal, so each also shows that the shell is usable again after the failure
  // before it.
  for (const Case &c : cases) {
    // The value -1 stays in place if an exception escapes the call, so the result check fails as
    // well.
    int got = -1;
    EXPECT_NO_THROW(got = ocmo_test_entry(&t.handle, c.body)) << c.reason;
    EXPECT_EQ(got, CMO_JUMP_RUNTIME) << c.reason;
    EXPECT_STREQ(t.err()->msgbuf, c.expected) << c.reason;
    EXPECT_EQ(t.err()->call_depth, 0) << c.reason;
    EXPECT_EQ(t.err()->jmpbuf, nullptr) << c.reason;
  }
}

// Reporting the exception may fail as well, when memory has run out for the message's context
// too (here the deal's error trap stands in for it): the bare text is the error all the same.
TEST_F(EntryFixture, AnExceptionThatCannotBeReportedLeavesItsBareText) {
  // The trap is called while the first exception is being reported, so its own exception is a
  // second failure in the middle of the first. The lambda captures nothing and can therefore serve
  // as a plain function pointer.
  t.deal.errtrap = [](cmop, void *, int32_t, const char *, int32_t, int32_t) -> int {
    throw std::bad_alloc();
  };
  ocmo_set_deal_errfcn(&t.handle, recording_errfcn);
  int got = -1;
  EXPECT_NO_THROW(got = ocmo_test_entry(&t.handle, [] { throw std::runtime_error("no room"); }));
  EXPECT_EQ(got, CMO_JUMP_RUNTIME);
  // The missing date and period show that the fallback does not go through the normal message
  // building, which is what failed.
  EXPECT_STREQ(t.err()->msgbuf, "no room");
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.msg, "no room") << "the caller's callback is told";
  EXPECT_EQ(t.err()->call_depth, 0);
  EXPECT_EQ(t.err()->jmpbuf, nullptr);
}

// Out of memory inside an error frame of engine code: the frame puts the error record back and
// undoes its own state as for an error, and the entry point reports the failure.
TEST_F(EntryFixture, AnExceptionThroughAnInnerErrorFrameIsUndoneAndReported) {
  bool undone = false;
  int got = -1;
  EXPECT_NO_THROW(got = ocmo_test_entry(&t.handle, [&] {
    // The frame takes the work and an undo step. The exception must run the undo step and then
    // travel on to the entry point, leaving no landing of the frame behind.
    cm_with_error_frame(&t.deal, [] { throw std::bad_alloc(); }, [&] { undone = true; });
  }));
  EXPECT_EQ(got, CMO_JUMP_RUNTIME);
  EXPECT_TRUE(undone);
  EXPECT_STREQ(t.err()->msgbuf, "ERROR: Not enough memory to run., (at time 20240125, month 12)");
  EXPECT_EQ(t.err()->call_depth, 0);
  EXPECT_EQ(t.err()->jmpbuf, nullptr);
}

// A caller's error callback written in C++ may throw; the call still returns its failure.
TEST_F(EntryFixture, ACallbackThatThrowsDoesNotLeaveThroughTheShell) {
  ocmo_set_deal_errfcn(&t.handle, [](OCMO *, ERRINFO *info) {
    // The callback owns the file name even when it is about to fail, so it frees it before
    // throwing.
    std::free(info->errfile);
    throw std::runtime_error("host callback");
  });
  int got = -1;
  EXPECT_NO_THROW(got = ocmo_test_entry(&t.handle, [&] { fail("MUST FAIL"); }));
  EXPECT_EQ(got, CMO_JUMP_RUNTIME);
  // The deal's own error stays in the record; the text of the callback's exception does not
  // replace it.
  EXPECT_STREQ(t.err()->msgbuf, "MUST FAIL, (at time 20240125, month 12)");
  EXPECT_EQ(t.err()->call_depth, 0);
  EXPECT_EQ(t.err()->jmpbuf, nullptr);
}

// The caller's error-message function for the callback tests: a public call of its own, or a
// raised error.
struct CallbackPlan {
  // One plan holds both the instructions (raise and its text) and the observations. The results
  // start at -1, a value that marks an inner call that did not run.
  OCMO *handle = nullptr;
  int calls = 0;
  int inner_result = -1;
  int32_t inner_error_set = -1;
  bool raise = false;
  std::string raise_text;
  std::vector<std::string> messages;
  std::vector<int32_t> codes;
};

int planned_msg_fcn(void *userp, int32_t code, char *message, OCMO *handle, int32_t, int32_t) {
  // The user pointer leads back to the plan of the running test, so no global state is needed
  // here.
  auto *plan = static_cast<CallbackPlan *>(userp);
  ++plan->calls;
  plan->messages.emplace_back(message);
  plan->codes.push_back(code);
  // Only the first message acts. The error it causes can come through this function again, as the
  // raised one does, and without this stop each message would start another.
  if (plan->calls > 1) return 0;
  if (plan->raise) {
    ERRINFO info{};
    // A local copy is enough, because raising copies the words into the deal's error record before
    // this function returns.
    std::string text = plan->raise_text;
    info.errmsg = text.data();
    // Raising only marks the error and comes back here; it is reported after this function has
    // returned to the engine.
    ocmo_raise_errdie(handle, &info);
    return 1;
  }
  // An outer entry point is still active, yet this call must behave as an outermost one. If its
  // error jumped to the outer landing, control would skip the rest of this callback.
  plan->inner_result = ocmo_test_entry(handle, [&] {
    cm_errdie(handle->ocmo_cmop, 0, nullptr, "inner failure", "", "");
  });
  // Read here, before control goes back to the outer call and its error handling can change the
  // record.
  plan->inner_error_set = cm_thread_get_cmoerrp(handle->ocmo_cmop)->error_set;
  return 0; // decline the warning
}

struct CallbackFixture : EntryFixture {
  CallbackPlan plan;
  cmo_altu_settings altu;
  void SetUp() override {
    // The base set-up runs first, since it resets the recorded error and supplies the date and
    // period found in the expected messages.
    EntryFixture::SetUp();
    altu.altu_errmsg_fcn = planned_msg_fcn;
    // The deal keeps plain pointers to the plan and the settings; both are members of the fixture,
    // so they last through the test body.
    altu.altu_errmsg_userp = &plan;
    t.deal.altu = &altu;
  }
};

TEST_F(CallbackFixture, FailingPublicCallInsideACallbackReturnsToTheCallback) {
  ocmo_set_deal_errfcn(&t.handle, recording_errfcn);
  bool outer_went_on = false;
  const int got = ocmo_test_entry(&t.handle, [&] {
    // A warning level instead of 0: the message function is asked, and its result 0 lets the work
    // continue.
    cm_errdie(&t.deal, CMO_ERRCHK_MODERATE, nullptr, "just a warning", "", "");
    outer_went_on = true;
  });
  EXPECT_EQ(plan.inner_result, 2) << "the inner call is outermost: it returns";
  EXPECT_EQ(plan.inner_error_set, CMO_ERROR_RECORDED);
  EXPECT_EQ(seen.calls, 1) << "the inner call reported its error";
  EXPECT_EQ(seen.msg, "inner failure, (at time 20240125, month 12)");
  EXPECT_EQ(got, 0);
  EXPECT_TRUE(outer_went_on) << "the declined warning lets the outer call go on";
  EXPECT_EQ(t.err()->call_depth, 0);
}

TEST_F(CallbackFixture, ErrorRaisedInsideACallbackIsReportedAfterIt) {
  ocmo_set_deal_errfcn(&t.handle, recording_errfcn);
  plan.raise = true;
  plan.raise_text = "USER VETO";
  const int got = ocmo_test_entry(&t.handle, [&] {
    cm_errdie(&t.deal, CMO_ERRCHK_LIGHT, nullptr, "light issue", "", "");
  });
  EXPECT_EQ(got, 2);
  // Stops the test if there was no second message, because the lines below index it.
  ASSERT_EQ(plan.calls, 2);
  EXPECT_EQ(plan.messages[1], "USER VETO, (at time 20240125, month 12)");
  EXPECT_EQ(plan.codes[1], 0) << "raised as a fatal error; the declining result is ignored";
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.msg, "USER VETO, (at time 20240125, month 12)");
}

TEST_F(EntryFixture, RaiseErrdieMarksTheErrorWithoutJumping) {
  ERRINFO info{};
  char text[] = "from the caller";
  info.errmsg = text;
  info.errline = 9;
  ocmo_raise_errdie(&t.handle, &info);
  EXPECT_EQ(t.err()->error_set, CMO_ERROR_USER_RAISED);
  // A pointer comparison: the record refers to its own buffer and not to the caller's text, which
  // may go away after the call.
  EXPECT_EQ(t.err()->errinfo.errmsg, t.err()->msgbuf);
  EXPECT_EQ(t.err()->errinfo.errline, 9) << "the caller's words are copied";
  EXPECT_STREQ(t.err()->msgbuf, "from the caller");
  // No entry point is active here, so there is no landing to jump to and nothing may have been set
  // up as one.
  EXPECT_EQ(t.err()->call_depth, 0);
  EXPECT_EQ(t.err()->jmpbuf, nullptr);
}

TEST_F(EntryFixture, RaiseErrdieWithTheRecordsOwnInformationCopiesNothing) {
  cm_set_error(&t.deal, "own text");
  // This is the record's own information, so its text already sits in the message buffer and must
  // survive being raised again.
  ERRINFO *own = ocmo_errinfo(&t.handle);
  std::free(own->errfile);
  // The pointer is cleared after the free, so the record handed back below does not carry a dead
  // file name.
  own->errfile = nullptr;
  ocmo_raise_errdie(&t.handle, own);
  EXPECT_EQ(t.err()->error_set, CMO_ERROR_USER_RAISED);
  EXPECT_STREQ(t.err()->msgbuf, "own text");
}

TEST_F(EntryFixture, RaiseErrdieRejectsABadRecord) {
  ERRINFO without_text{};
  const struct {
    ERRINFO *info;
    const char *expected;
  } cases[] = {{nullptr, "OCMO_RAISE_ERRDIE: bad ERRINFO"},
               {&without_text, "OCMO_RAISE_ERRDIE: missing ERRINFO errmsg"}};
  // Without a period the message carries no context, so the expected texts are bare.
  t.deal.curper = 0;
  for (const auto &c : cases) {
    ocmo_raise_errdie(&t.handle, c.info);
    // The state is the ordinary recorded one and not the user-raised one, because the error is
    // about the call itself.
    EXPECT_EQ(t.err()->error_set, CMO_ERROR_RECORDED) << c.expected;
    EXPECT_STREQ(t.err()->msgbuf, c.expected);
  }
}

TEST_F(EntryFixture, ErrorsOfWorkerThreadsStayInTheirThreads) {
  TestDeal other("OTHER");
  // SetUp prepares only the fixture's deal, so the second one needs its own return flag. Its
  // period and date stay unset, which is why its expected message below is bare.
  other.handle.ocmo_return_if_error = 1;
  int results[2] = {-1, -1};
  std::string messages[2];
  TestDeal *deals[2] = {&t, &other};
  std::thread workers[2];
  for (int i = 0; i < 2; ++i) {
    // The index is captured by value, since the loop changes it while the thread may still be
    // starting.
    workers[i] = std::thread([&, i] {
      for (int round = 0; round < 50; ++round) {
        results[i] = ocmo_test_entry(&deals[i]->handle, [&] {
          cm_errdie(&deals[i]->deal, 0, nullptr, deals[i]->deal.deal_name.c_str(), "", "");
        });
      }
      // The worker that raised the error copies the text before it ends; the main thread reads the
      // copies only after joining.
      messages[i] = deals[i]->err()->msgbuf;
    });
  }
  for (auto &w : workers) w.join();
  EXPECT_EQ(results[0], 2);
  EXPECT_EQ(results[1], 2);
  EXPECT_EQ(messages[0], "TESTDEAL, (at time 20240125, month 12)");
  EXPECT_EQ(messages[1], "OTHER");
}

TEST_F(EntryFixture, FaultInjectionFollowsItsSettings) {
  // Seed 0 means that injection is off. A seed left behind by another test would make the first
  // expectation meaningless, so the test stops here.
  ASSERT_EQ(cmo_random_seed, 0u);
  char buffer[CMO_MSGBUF_SIZE] = "";
  EXPECT_EQ(cmo_random_sample(&t.deal, buffer, 1), 0) << "off until seeded";
  EXPECT_EQ(t.deal.random_err_count, 0);

  // Seed 0 asks for the clock. The value is held between two readings of the time, because a
  // second may pass during the call.
  const auto before = static_cast<unsigned>(std::time(nullptr));
  const unsigned clock_seed = cmo_set_random_seed(0);
  EXPECT_GE(clock_seed, before);
  EXPECT_LE(clock_seed, static_cast<unsigned>(std::time(nullptr)));
  EXPECT_EQ(cmo_set_random_seed(4242), 4242u);

  EXPECT_EQ(cmo_random_sample(&t.deal, buffer, 1), 1) << "every draw is a multiple of 1";
  // The count is 1 although this is the second call: the one made while injection was off was not
  // counted.
  EXPECT_STREQ(buffer, " RANDOM ERROR: deal TESTDEAL err_count 1 seed 4242 ");

  cmo_altu_settings altu;
  altu.random_target_deal = "TESTDEAL";
  // A target replaces the random draw. With interval 1 the second call would otherwise fire, but
  // it must wait until the count reaches 3.
  altu.random_target_count = 3;
  t.deal.altu = &altu;
  EXPECT_EQ(cmo_random_sample(&t.deal, buffer, 1), 0) << "call 2 is not the target";
  EXPECT_EQ(cmo_random_sample(&t.deal, buffer, 1), 1);
  EXPECT_STREQ(buffer, " ERROR REQUESTED BY RANDOM_COUNT: deal TESTDEAL err_count 3 ");

  altu.random_gated = 1;
  t.deal.parse_status = CMO_PARSE_INTERFACE_EXPR;
  EXPECT_EQ(cmo_random_sample(&t.deal, buffer, 1), 0);
  EXPECT_EQ(t.deal.random_err_count, 3) << "a gated call is not counted";
  // The seed is process-wide, so it is switched off again for the tests that follow.
  cmo_random_seed = 0;
}

TEST_F(EntryFixture, WithTheReturnFlagClearTheCallbackRunsThenTheFatalStop) {
  t.handle.ocmo_return_if_error = 0;
  ocmo_set_deal_errfcn(&t.handle, printing_errfcn);
  // The statement runs in a child process, so the redirected output and the global function do not
  // reach later tests. The pattern fixes the order: the deal's callback, then the global function,
  // then the final text.
  EXPECT_EXIT((to_stderr(), ocmo_set_global_errfcn(global_fcn),
               ocmo_test_entry(&t.handle, [&] { fail("Stop"); })),
              ::testing::ExitedWithCode(1),
              "^USER<Stop, \\(at time 20240125, month 12\\)>GLOBAL<Stop, \\(at time 20240125, "
              "month 12\\)>\n\nOCMO subroutines quitting due to: Stop, \\(at time 20240125, "
              "month 12\\)\n$");
}

TEST_F(EntryFixture, NestedCallWithoutAnOuterLandingEndsTheProcess) {
  ocmo_set_deal_errfcn(&t.handle, printing_errfcn);
  // Depth 1 with no landing set makes the next call look nested with nowhere to jump. It ends the
  // process even though the return flag is set.
  t.err()->call_depth = 1; // engine code that is not itself inside an entry shell
  EXPECT_EXIT((to_stderr(), ocmo_test_entry(&t.handle, [&] { fail("Orphan"); })),
              ::testing::ExitedWithCode(1),
              "^USER<Orphan, .*quitting due to: Orphan, \\(at time 20240125, month 12\\)");
  // Only the child process ended, so this process still has to take the depth back.
  t.err()->call_depth = 0;
}

TEST(EntryShellDeathTest, BadHandlesMakeTheFatalStop) {
  TestDeal t;
  OCMO stale = t.handle;
  // Everything but the magic number is a copy of a good handle, so the refusal can come from that
  // field alone.
  stale.ocmo_magic = 0;
  const struct {
    std::function<void(OCMO *)> call;
    const char *name;
  } entries[] = {
      {[](OCMO *h) { ocmo_errinfo(h); }, "OCMO_ERRINFO"},
      {[](OCMO *h) { ocmo_set_deal_errfcn(h, nullptr); }, "OCMO_SET_DEAL_ERRFCN"},
      {[](OCMO *h) { ocmo_raise_errdie(h, nullptr); }, "OCMO_RAISE_ERRDIE"},
      {[](OCMO *h) { ocmo_test_entry(h, [] {}); }, "OCMO_TEST_ENTRY"},
  };
  for (const auto &entry : entries) {
    // The cast gives both list elements one type; a bare nullptr beside a pointer could not be
    // deduced.
    for (OCMO *h : {static_cast<OCMO *>(nullptr), &stale}) {
      const std::string expected = std::string("^GLOBAL<") + entry.name +
                                   ": bad ocmop>\n\nOCMO subroutines quitting due to: " +
                                   entry.name + ": bad ocmop\n$";
      EXPECT_EXIT((to_stderr(), ocmo_set_global_errfcn(global_fcn), entry.call(h)),
                  ::testing::ExitedWithCode(1), expected)
          << entry.name << (h ? " with a stale handle" : " with NULL");
    }
  }
}

} // namespace

namespace {
void fcn_a(const char *, int) {}
void fcn_b(const char *, int) {}
void fcn_c(const char *, int) {}
void fcn_d(const char *, int) {}
} // namespace

// The process-wide fatal error function and the fault-injection seed are set while other
// threads use them. Each replacement of the function hands back the one it replaced, so over any
// interleaving every function set comes back exactly once (or is the last one).
TEST(ProcessWideErrorSettings, SetWhileOtherThreadsUseThem) {
  constexpr int kRounds = 500;
  // Each thread alternates between two functions of its own, so a returned pointer also tells
  // which thread had set it.
  ocmo_global_errfcn sets[2][2] = {{fcn_a, fcn_b}, {fcn_c, fcn_d}};
  // Each thread appends only to its own vector, so the vectors need no lock.
  std::vector<ocmo_global_errfcn> returned[2];
  TestDeal sampled;
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < kRounds; ++k) returned[t].push_back(ocmo_set_global_errfcn(sets[t][k % 2]));
    });
  threads.emplace_back([] {
    // Seeds start at 1, because 0 would ask for the clock. This is the only thread that sets the
    // seed, so the last value must be 500.
    for (unsigned k = 1; k <= kRounds; ++k) cmo_set_random_seed(k);
  });
  threads.emplace_back([&] {
    char buffer[CMO_MSGBUF_SIZE];
    // The results are not checked; the point is to read the seed while it changes. Only this
    // thread uses the sampled deal.
    for (int k = 0; k < kRounds; ++k) cmo_random_sample(&sampled.deal, buffer, 2147483647);
  });
  for (std::thread &t : threads) t.join();
  // Both sets end up with 1001 entries: the null in place at the start plus 1000 settings on one
  // side, and the 1000 returned functions plus the last one, taken out here, on the other.
  std::multiset<ocmo_global_errfcn> given{nullptr}, back{ocmo_set_global_errfcn(nullptr)};
  for (int t = 0; t < 2; ++t) {
    for (int k = 0; k < kRounds; ++k) given.insert(sets[t][k % 2]);
    back.insert(returned[t].begin(), returned[t].end());
  }
  EXPECT_TRUE(given == back) << "a replaced function was lost or handed back twice";
  EXPECT_EQ(cmo_random_seed, static_cast<unsigned>(kRounds));
  cmo_random_seed = 0;
}

