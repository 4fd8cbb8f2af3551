// The additional-info request frame: unknown codes and empty family slots, the reset of the
// results, the result buffers with their reuse and hand-over, errors raised deep in a handler,
// the outsourced-handle gate, the input check and delegation to a child deal's handle.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "api/addlinfo/addl_info.h"
#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/unset_results.h"
#include "api/ocmo.h"
#include "deal/errors/errdie.h"
#include "deal/record/opened_deal.h"

namespace {

// A set-up deal whose handle answers through the given handler table.
struct InfoDeal {
  OpenedDeal d;
  // A setup failure is recorded with EXPECT, which cannot stop the test from inside a constructor,
  // so the body still runs after it.
  explicit InfoDeal(const cm_addlinfo_slots *slots = nullptr) {
    OCMOMISC s = zero_settings();
    EXPECT_EQ(d.setup(&s), 0) << d.msg();
    // Only the pointer is stored, so the table must outlive the deal. The tests declare their
    // table before the InfoDeal for this reason: locals are destroyed in reverse order.
    d.deal->retval_buffs.handlers = slots;
  }
  // The body runs before the member d is destroyed, so the record is released while its handle
  // still exists.
  ~InfoDeal() { cm_free_addl_info_record(&d.handle); }
  // Tests also call this before their first request, to place the inputs the handler will read.
  OCMO_ADDL_INFO &info() { return *cm_addlinfo_record_of(&d.handle); }
  int ask(int type, int no = 0) { return ocmo_addl_info(&d.handle, type, no); }
  // A missing message becomes "<NULL>", because building a std::string from a null pointer is
  // undefined.
  std::string msg() { return info().retval_msg ? info().retval_msg : "<NULL>"; }
};

// Writes values into every output, so that a test sees what the reset clears.
void spoil_outputs(OCMO_ADDL_INFO &i) {
  // Both are static because the record keeps their addresses after this function returns.
  static int32_t word;
  static char text[] = "stale";
  i.retval_int = 7;
  i.retval_long = 7;
  i.retval_dbl = 7.0;
  i.retval_msg = text;
  i.retval_ptr = text;
  i.retval_ptr2 = &word;
}

// Test handlers. The list handler returns inpval_int integers 100, 101, ...; the text handler
// copies inpval_str; the failing ones raise an error of the deal or throw.
int list_handler(OCMO *, cmop deal, OCMO_ADDL_INFO *info, int32_t, int32_t) {
  // The call also leaves the buffer in info->retval_vint, where the tests read it, so the handler
  // only fills it and reports the count. An inpval_int of 4 gives 100 to 103.
  int32_t *v = cm_addlinfo_vint(deal, info, info->inpval_int);
  for (int32_t k = 0; k < info->inpval_int; ++k) v[k] = 100 + k;
  info->retval_int = info->inpval_int;
  return 0;
}
int text_handler(OCMO *, cmop deal, OCMO_ADDL_INFO *info, int32_t, int32_t) {
  cm_addlinfo_text(deal, info, info->inpval_str);
  return 0;
}
int errdie_handler(OCMO *, cmop deal, OCMO_ADDL_INFO *, int32_t, int32_t) {
  // Control leaves through the deal's error path, so the return below is not reached and the
  // request yields 1.
  cm_errdie(deal, 0, nullptr, "deep trouble in the handler", "", "");
  return 0;
}
int throwing_handler(OCMO *, cmop, OCMO_ADDL_INFO *, int32_t, int32_t) {
  throw std::runtime_error("handler threw");
}
int dbl_only_handler(OCMO *, cmop, OCMO_ADDL_INFO *info, int32_t, int32_t no) {
  // The caller's number comes back as the result, which shows that the handler ran. The other
  // outputs are left as the reset put them.
  info->retval_dbl = no;
  return 0;
}
int long_message_handler(OCMO *, cmop deal, OCMO_ADDL_INFO *info, int32_t, int32_t) {
  return cm_addlinfo_fail(deal, info, "%s: %s", "NAME", info->inpval_str);
}
int check_inputs_handler(OCMO *, cmop deal, OCMO_ADDL_INFO *info, int32_t, int32_t no) {
  // The request's number serves as the mask of inputs to check.
  return cm_addlinfo_inputs_zero(deal, info, no);
}

cm_addlinfo_slots slots_with(cm_addlinfo_family f, cm_addlinfo_handler h) {
  // Value initialization leaves every other family slot null.
  cm_addlinfo_slots s{};
  s.family[f] = h;
  return s;
}

TEST(AddlInfoFrame, UnknownCodesFailWithEveryOutputUnset) {
  // 131 and 138 are the two codes below 241 that no family serves.
  InfoDeal t;
  for (int code : {241, 989, 9999, 10002, -1, -32768, 131, 138}) {
    SCOPED_TRACE(code);
    // Spoiled again for each code, since the failed request before it has already left the outputs
    // unset and would hide a missing reset.
    spoil_outputs(t.info());
    EXPECT_EQ(t.ask(code), 1);
    EXPECT_EQ(t.msg(), "Unknown OCMOADDLINFO type - " + std::to_string(code));
    expect_all_unset(t.info());
  }
}

TEST(AddlInfoFrame, CodesOfFamiliesNotBuiltYetAreNotSupported) {
  InfoDeal t;
  for (int code : {148, 173, 180, 213, 220, 990, 10000}) {
    SCOPED_TRACE(code);
    // These codes do have a family, as the next test shows for 148, 180, 213, 990 and 10000, so
    // the message differs from that of an unknown code.
    EXPECT_EQ(t.ask(code), 1);
    EXPECT_EQ(t.msg(), "OCMOADDLINFO type " + std::to_string(code) + " is not supported yet");
  }
}

TEST(AddlInfoFrame, RequestCodesGoToTheirFamilies) {
  // Neighbouring codes can belong to different families: 29 is a group code and 30 a redemption
  // code, 10000 is deal info and 10001 deal settings. A code without a family gives -1.
  struct Case {
    int code;
    int32_t family;
  } cases[] = {
      {2, CM_ADDLINFO_DEAL_INFO},         {211, CM_ADDLINFO_DEAL_INFO},
      {990, CM_ADDLINFO_DEAL_INFO},       {10000, CM_ADDLINFO_DEAL_INFO},
      {99, CM_ADDLINFO_DEAL_SETTINGS},    {10001, CM_ADDLINFO_DEAL_SETTINGS},
      {96, CM_ADDLINFO_POOL_SETTER},      {155, CM_ADDLINFO_POOL_ATTRIBUTES},
      {164, CM_ADDLINFO_POOL_REQUESTS},   {160, CM_ADDLINFO_LOAN_DATA},
      {148, CM_ADDLINFO_CHILD_FRACTIONS}, {0, CM_ADDLINFO_TRANCHE_INFO},
      {49, CM_ADDLINFO_TRANCHE_INFO},     {224, CM_ADDLINFO_TRANCHE_INFO},
      {97, CM_ADDLINFO_TRANCHE_BALANCES}, {178, CM_ADDLINFO_TRANCHE_COUPONS},
      {217, CM_ADDLINFO_TRANCHE_ATTRIBUTES}, {213, CM_ADDLINFO_TRANCHE_ALT_IDS},
      {240, CM_ADDLINFO_TRANCHE_LISTS},   {30, CM_ADDLINFO_TRANCHE_REDEMPTION},
      {29, CM_ADDLINFO_GROUPS},           {124, CM_ADDLINFO_GROUPS},
      {206, CM_ADDLINFO_CREDIT_SUPPORT},  {236, CM_ADDLINFO_GROUP_SETTINGS},
      {221, CM_ADDLINFO_INDEXES},         {180, CM_ADDLINFO_HPI},
      {188, CM_ADDLINFO_CREDITS_CLASSES}, {241, -1},
      {989, -1},                          {-1, -1},
  };
  for (const Case &c : cases) EXPECT_EQ(cm_addlinfo_family_of(c.code), c.family) << c.code;
}

TEST(AddlInfoFrame, AResultNotSetStaysUnset) {
  const cm_addlinfo_slots slots = slots_with(CM_ADDLINFO_DEAL_INFO, dbl_only_handler);
  InfoDeal t(&slots);
  spoil_outputs(t.info());
  EXPECT_EQ(t.ask(2, 5), 0);
  EXPECT_EQ(t.info().retval_dbl, 5.0);
  EXPECT_EQ(t.info().retval_int, OCMOADDLINFO_RETVAL_INT_NA);
  EXPECT_EQ(t.info().retval_msg, nullptr);
  // The number defaults to 0, so the handler stores a real 0.0, which must stay distinct from the
  // unset value.
  EXPECT_EQ(t.ask(2), 0);
  EXPECT_EQ(t.info().retval_dbl, 0.0);
  spoil_outputs(t.info());
  // No handler runs for 241, so whatever replaces this 1.0 comes from the frame's own reset.
  t.info().retval_dbl = 1.0;
  EXPECT_EQ(t.ask(241), 1);
  // The unset double is the double nearest to 1e29, negated.
  EXPECT_EQ(t.info().retval_dbl, -std::stod("1e29"));
}

TEST(AddlInfoBuffers, AListThatFitsReusesTheBufferAndATakenBufferIsLeftToTheCaller) {
  const cm_addlinfo_slots slots = slots_with(CM_ADDLINFO_DEAL_INFO, list_handler);
  InfoDeal t(&slots);
  t.info().inpval_int = 4;
  ASSERT_EQ(t.ask(2), 0);
  int32_t *first = t.info().retval_vint;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[3], 103);

  t.info().inpval_int = 2;
  ASSERT_EQ(t.ask(2), 0);
  EXPECT_EQ(t.info().retval_vint, first) << "a list that fits reuses the buffer";
  EXPECT_EQ(t.info().retval_int, 2);

  // The caller takes the buffer: the next list comes in a fresh one, the old block is the
  // caller's and keeps its contents.
  int32_t *taken = t.info().retval_vint;
  // Clearing the result pointer is how the caller takes the buffer. With the pointer left in place
  // the next list that fits would reuse the block, as checked above.
  t.info().retval_vint = nullptr;
  t.info().inpval_int = 3;
  ASSERT_EQ(t.ask(2), 0);
  EXPECT_NE(t.info().retval_vint, taken);
  EXPECT_EQ(t.info().retval_vint[2], 102);
  EXPECT_EQ(taken[0], 100);
  EXPECT_EQ(taken[1], 101);
  // The taken block is released with free by its new owner; the deal no longer does it.
  std::free(taken);

  // A list that outgrows the buffer moves it; the deal keeps the one block.
  t.info().inpval_int = 5000;
  ASSERT_EQ(t.ask(2), 0);
  EXPECT_EQ(t.info().retval_vint[4999], 5099);
  EXPECT_EQ(t.d.deal->retval_buffs.slots[CMO_RETVAL_VINT].buf, t.info().retval_vint);
  // Capacity counts elements, not bytes: 5000 integers, the last being 100 + 4999 = 5099.
  EXPECT_EQ(t.d.deal->retval_buffs.slots[CMO_RETVAL_VINT].capacity, 5000);
}

TEST(AddlInfoErrors, AnErrorDeepInAHandlerReturnsItsTextAndTheNextRequestWorks) {
  cm_addlinfo_slots slots{};
  slots.family[CM_ADDLINFO_DEAL_INFO] = errdie_handler;
  slots.family[CM_ADDLINFO_DEAL_SETTINGS] = throwing_handler;
  slots.family[CM_ADDLINFO_GROUPS] = text_handler;
  InfoDeal t(&slots);
  cmoerrp e = cm_thread_get_cmoerrp(t.d.deal);
  // An error skips the normal returns between the handler and the frame, so the frame has to put
  // back both the depth and the jump target. A target left behind would refer to a stack frame
  // that is gone.
  const int32_t depth = e->call_depth;
  cmo_entry_frame *const target = e->jmpbuf;

  struct Case {
    int code;
    const char *message;
  } cases[] = {{2, "deep trouble in the handler"}, {99, "handler threw"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(t.ask(c.code), 1);
    EXPECT_NE(t.msg().find(c.message), std::string::npos) << t.msg();
    EXPECT_EQ(e->call_depth, depth);
    EXPECT_EQ(e->jmpbuf, target);

    char name[] = "after the error";
    t.info().inpval_str = name;
    // Code 22 is served by the groups family, so the text handler answers on the same deal right
    // after the failure.
    EXPECT_EQ(t.ask(22), 0) << t.msg();
    EXPECT_STREQ(t.info().retval_ptr, "after the error");
    EXPECT_EQ(t.info().retval_msg, nullptr);
    // The record outlives name, which ends with this round of the loop.
    t.info().inpval_str = nullptr;
  }
}

TEST(AddlInfoErrors, AMessageWithACallersTextIsSizedFromTheText) {
  const cm_addlinfo_slots slots = slots_with(CM_ADDLINFO_DEAL_INFO, long_message_handler);
  InfoDeal t(&slots);
  // The message is 6 + 3000 + 3 = 3009 characters long, and END at its tail shows that nothing was
  // cut.
  std::string text(3000, 'x');
  text += "END";
  t.info().inpval_str = text.data();
  EXPECT_EQ(t.ask(3), 1);
  EXPECT_EQ(t.msg(), "NAME: " + text);
  // The mark starts beyond 100 characters: 100 give an empty string, 101 give the dots.
  EXPECT_STREQ(cm_addlinfo_cut_mark(std::string(100, 'a').c_str()), "");
  EXPECT_STREQ(cm_addlinfo_cut_mark(std::string(101, 'a').c_str()), "...");
  t.info().inpval_str = nullptr;
}

TEST(AddlInfoFrame, AnOutsourcedHandleServesOnlyCodes29And30) {
  cm_addlinfo_slots slots{};
  slots.family[CM_ADDLINFO_GROUPS] = dbl_only_handler;
  slots.family[CM_ADDLINFO_TRANCHE_REDEMPTION] = dbl_only_handler;
  slots.family[CM_ADDLINFO_TRANCHE_INFO] = dbl_only_handler;
  InfoDeal t(&slots);
  t.d.handle.ocmo_outsrc = 1;
  EXPECT_EQ(t.ask(29, 1), 0);
  EXPECT_EQ(t.info().retval_dbl, 1.0);
  EXPECT_EQ(t.ask(30, 2), 0);
  EXPECT_EQ(t.info().retval_dbl, 2.0);
  // The refusal carries no message, but the outputs are still reset: the 2.0 of the request before
  // is gone.
  EXPECT_EQ(t.ask(0, 3), 1);
  EXPECT_EQ(t.info().retval_msg, nullptr);
  EXPECT_EQ(t.info().retval_dbl, OCMOADDLINFO_RETVAL_DBL_NA);
  // Code 22 shares the groups family with 29 and has a handler here, so the gate goes by code and
  // not by family.
  EXPECT_EQ(t.ask(22, 3), 1) << "another code of the same family";
  t.d.handle.ocmo_outsrc = 0;
  // The same request succeeds once the flag is cleared, so the flag alone caused the refusal.
  EXPECT_EQ(t.ask(0, 3), 0);
}

TEST(AddlInfoInputs, TheFirstNonZeroInputOfTheMaskIsNamed) {
  // Static variables can be used in a lambda without a capture, and only a lambda without captures
  // converts to the plain function pointer in Case.
  static int32_t word;
  static char text[] = "x";
  struct Case {
    void (*set)(OCMO_ADDL_INFO &);
    // Input n has bit 1 << (n - 1): int 1, str 2, ptr 4, date 8, dbl 16, pip 32. Mask 62 therefore
    // skips inpval_int and finds inpval_pip, number 6, while 55 leaves out the date.
    int32_t mask;
    // The lowest number among the non-zero inputs in the mask, or 0 if there is none. NaN counts
    // as non-zero, negative zero as zero.
    int expected;
  } cases[] = {
      {[](OCMO_ADDL_INFO &) {}, 63, 0},
      {[](OCMO_ADDL_INFO &i) { i.inpval_dbl = std::numeric_limits<double>::quiet_NaN(); }, 63, 5},
      {[](OCMO_ADDL_INFO &i) { i.inpval_dbl = -0.0; }, 63, 0},
      {[](OCMO_ADDL_INFO &i) { i.inpval_int = 1; i.inpval_pip = &word; }, 63, 1},
      {[](OCMO_ADDL_INFO &i) { i.inpval_int = 1; i.inpval_pip = &word; }, 62, 6},
      {[](OCMO_ADDL_INFO &i) { i.inpval_ptr = &word; i.inpval_str = text; }, 63, 2},
      {[](OCMO_ADDL_INFO &i) { i.inpval_ptr = &word; i.inpval_str = text; }, 4, 3},
      {[](OCMO_ADDL_INFO &i) { i.inpval_date = 20240101; i.inpval_dbl = 1.0; }, 24, 4},
      {[](OCMO_ADDL_INFO &i) { i.inpval_date = 20240101; }, 55, 0},
  };
  for (const Case &c : cases) {
    OCMO_ADDL_INFO i{};
    c.set(i);
    EXPECT_EQ(input_must_be_zero(&i, c.mask), c.expected) << c.mask;
  }

  const cm_addlinfo_slots slots = slots_with(CM_ADDLINFO_DEAL_INFO, check_inputs_handler);
  InfoDeal t(&slots);
  t.info().inpval_dbl = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(t.ask(2, 63), 1);
  EXPECT_EQ(t.msg(), "inpval_dbl must be 0");
  t.info().inpval_dbl = 0.0;
  EXPECT_EQ(t.ask(2, 63), 0);
}

// A parent handle whose pool requests go to a child deal's handle (given in inpval_ptr).
int delegating_handler(OCMO *ocmop, cmop, OCMO_ADDL_INFO *info, int32_t type, int32_t no) {
  // The parent's inputs reach the child too, as the child's text handler copies the inpval_str set
  // on the parent. The child's return code becomes the parent's.
  return cm_addlinfo_delegate(ocmop, static_cast<OCMO *>(info->inpval_ptr), type, no);
}
int failing_child_handler(OCMO *, cmop deal, OCMO_ADDL_INFO *info, int32_t, int32_t) {
  return cm_addlinfo_fail(deal, info, CM_ADDLINFO_MSG_TRNUM, 77);
}

TEST(AddlInfoDelegation, ATakenChildBufferLeavesTheChildAndTheParentKeepsItsOwn) {
  cm_addlinfo_slots parent_slots{};
  parent_slots.family[CM_ADDLINFO_POOL_REQUESTS] = delegating_handler;
  parent_slots.family[CM_ADDLINFO_POOL_ATTRIBUTES] = delegating_handler;
  parent_slots.family[CM_ADDLINFO_DEAL_INFO] = text_handler;
  cm_addlinfo_slots child_slots{};
  child_slots.family[CM_ADDLINFO_POOL_REQUESTS] = text_handler;
  child_slots.family[CM_ADDLINFO_POOL_ATTRIBUTES] = failing_child_handler;
  InfoDeal parent(&parent_slots);
  InfoDeal child(&child_slots);
  char own_text[] = "parent's own";
  char pool_text[] = "from the child";

  // The parent's own text buffer.
  parent.info().inpval_str = own_text;
  ASSERT_EQ(parent.ask(2), 0);
  char *parent_buffer = parent.info().retval_ptr;

  parent.info().inpval_ptr = &child.d.handle;
  // Inputs stay in the record between requests, so the second request for code 31 below uses the
  // same child and text.
  parent.info().inpval_str = pool_text;
  ASSERT_EQ(parent.ask(31), 0);
  char *from_child = parent.info().retval_ptr;
  EXPECT_STREQ(from_child, "from the child");
  // The parent hands out the child's own buffer, not a copy, so the block belongs to the child's
  // deal until the caller takes it.
  EXPECT_EQ(from_child, child.d.deal->retval_buffs.slots[CMO_RETVAL_PTR].buf);
  EXPECT_EQ(child.info().retval_ptr, nullptr) << "the child's record is cleared";

  // Not taken: the child keeps and reuses it.
  ASSERT_EQ(parent.ask(31), 0);
  EXPECT_EQ(parent.info().retval_ptr, from_child);

  // Taken: the child forgets it; the parent's own buffer is still the parent's.
  parent.info().retval_ptr = nullptr;
  parent.info().inpval_ptr = nullptr;
  parent.info().inpval_str = own_text;
  // This request does not go to the child, yet by its end the child's slot no longer holds the
  // taken block.
  ASSERT_EQ(parent.ask(2), 0);
  EXPECT_EQ(parent.info().retval_ptr, parent_buffer);
  EXPECT_EQ(child.d.deal->retval_buffs.slots[CMO_RETVAL_PTR].buf, nullptr);
  EXPECT_STREQ(from_child, "from the child");
  std::free(from_child);

  // A failure in the child comes back with the child's message.
  parent.info().inpval_ptr = &child.d.handle;
  parent.info().inpval_str = nullptr;
  EXPECT_EQ(parent.ask(155), 1);
  EXPECT_EQ(parent.msg(), "Invalid trnum passed - 77");
  // The child is destroyed before the parent, so the parent's record must not keep the address of
  // its handle.
  parent.info().inpval_ptr = nullptr;
}

// EXPECT_EXIT matches its pattern against stderr only, so stdout is sent there as well. This
// happens in the death test's child process and leaves the test runner's own output alone.
void to_stderr() { ::dup2(STDERR_FILENO, STDOUT_FILENO); }

TEST(AddlInfoFrameDeathTest, ABadHandleStopsWithTheFunctionsName) {
  OCMO stale{};
  stale.ocmo_magic = 1;
  // The comma operator makes the redirection take effect before the request ends the process.
  EXPECT_EXIT((to_stderr(), ocmo_addl_info(&stale, 2, 0)), ::testing::ExitedWithCode(1),
              "OCMO_ADDL_INFO: bad ocmop");
  EXPECT_EXIT((to_stderr(), ocmo_addl_info(nullptr, 2, 0)), ::testing::ExitedWithCode(1),
              "OCMO_ADDL_INFO: bad ocmop");
}

} // namespace
