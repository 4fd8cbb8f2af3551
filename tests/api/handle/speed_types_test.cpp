// Speed types, the library's call of the caller's speed callback for a pool, and the public
// prepayment-rate conversion, on the plain fixture deal opened through the public interface.
#include "api/handle/speed_types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "api/handle/open_fixture.h"
#include "api/ocmo_speeds.h"
#include "api/utility/reremic_tree.h"
#include "deal/items/pools.h"
#include "deal/runstate/run_fields.h"
#include "deal/threads/thread_access.h"
#include "support/taking_trap.h"

namespace {

struct Opened {
  OpenSlots slots;
  QuietSettings settings;
  OCMO *h = open_fixture(&settings, "PLAINDEAL");
  Opened() { h->ocmo_return_if_error = 1; }
  ~Opened() { ocmo_free(&h); }
  cmop deal() const { return h->ocmo_cmop; }
  pool *first_pool() const { return deal()->run.pools; }
  std::string last_error() const {
    ERRINFO *info = ocmo_errinfo(h);
    if (!info) return "";
    // The caller owns errfile and frees it, here without using it; errmsg is copied into the
    // returned string and not freed.
    std::free(info->errfile);
    return info->errmsg ? info->errmsg : "";
  }
};

TEST(SpeedTypes, AcceptedAndRefused) {
  Opened o;
  ASSERT_NE(o.h, nullptr);
  struct Case {
    int32_t type;
    bool script;
    const char *message; // nullptr: accepted
  } cases[] = {
      {11, false, nullptr},
      {27, false, nullptr},
      {59, false, nullptr},
      {60, false, nullptr},
      {90, false, nullptr},
      {80, true, nullptr},
      {28, false, "OCMO_CASHFLOWS: illegal speed_type argument "},
      {50, false, "OCMO_CASHFLOWS: illegal speed_type argument "},
      {10, false, "OCMO_CASHFLOWS: illegal speed_type argument "},
      {80, false, "OCMO_CASHFLOWS: speed_type OCMOSPDT_VSCRIPT argument requires DEFINE PREPAY "
                  "SCRIPT in deal PLAINDEAL"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    o.deal()->run.has_prepay_script = c.script;
    TakingTrap trap(o.deal());
    // The function returns the type it was given even when it refuses it, so a refusal is seen in
    // the trap's messages and not in the result. The script flag is set for each case, since type
    // 80 passes with it and is refused without it.
    EXPECT_EQ(valid_speed_type(o.deal(), c.type, "OCMO_CASHFLOWS:"), c.type);
    if (c.message) {
      ASSERT_EQ(trap.messages.size(), 1u);
      EXPECT_NE(trap.messages[0].find(c.message), std::string::npos) << trap.messages[0];
    } else {
      EXPECT_TRUE(trap.messages.empty());
    }
    // With a negative checking level every value passes.
    cm_thread_get_cmoerrp(o.deal())->errchk_level = -1;
    EXPECT_EQ(valid_speed_type(o.deal(), c.type, "OCMO_CASHFLOWS:"), c.type);
    // The trap still holds the first call's message, so a refused type counts 1 here and not 0; a
    // second message would make it 2.
    EXPECT_EQ(trap.messages.size(), c.message ? 1u : 0u);
    // The level outlives the loop pass; left at -1 it would let the next case's type pass
    // unjudged.
    cm_thread_get_cmoerrp(o.deal())->errchk_level = 0;
  }
}

// What the caller's speed callback was given.
struct Seen {
  int calls = 0;
  OCMO *handle = nullptr;
  void *pool = nullptr;
  int32_t arg = 0, month = 0, n_speeds = 0;
  double *speeds = nullptr;
  double converted = 0;
  bool raise = false, convert = false;
};
// The callback's parameters have no room for test data, so it finds its record here. Each test
// that installs speeds_fcn points this at a local Seen and sets it back to null at its end.
Seen *gSeen = nullptr;

void speeds_fcn(OCMO *h, void *p, int32_t arg, int32_t month, int32_t n, double *v) {
  Seen &s = *gSeen;
  ++s.calls;
  s.handle = h;
  s.pool = p;
  s.arg = arg;
  s.month = month;
  s.n_speeds = n;
  s.speeds = v;
  if (s.convert) s.converted = ocmo_convert_prep_rate(h, p, 12, 0, 6.0, 1);
  if (s.raise) {
    // text and info are locals that end with the callback, while the test reads the message after
    // ocmo_pool_speed_fcn has returned, so the library has to keep its own copy.
    char text[] = "caller refuses the pool";
    ERRINFO info{text, 0, 0, 0, nullptr};
    ocmo_raise_errdie(h, &info);
  }
}

TEST(SpeedTypes, PoolSpeedCallbackOnlyWithinARun) {
  Opened o;
  ASSERT_NE(o.h, nullptr);
  Seen seen;
  gSeen = &seen;
  // Speeds count from 1: slot 0 is unused, so cfa_n_speeds is 2 for an array of three.
  double speeds[] = {0, 6.0, 8.0};
  o.h->ocmo_cfassum.cfa_prepay_fcn = speeds_fcn;
  o.h->ocmo_cfassum.cfa_n_speeds = 2;
  o.h->ocmo_cfassum.cfa_vspeeds = speeds;
  pool *p = o.first_pool();
  ASSERT_NE(p, nullptr);

  ocmo_pool_speed_fcn(o.h, p, 7);
  EXPECT_EQ(seen.calls, 0);
  EXPECT_EQ(o.last_error().rfind("OCMO_SPEED_FCN:  call must be within OCMO_CASHFLOWS", 0), 0u);

  const int32_t stage = o.h->ocmo_run_stage;
  // Stage 3 is set by hand to stand for a running ocmo_cashflows, so the callback can be tested
  // without a run; the saved stage is put back before the handle is freed.
  o.h->ocmo_run_stage = 3;
  ocmo_pool_speed_fcn(o.h, p, 7);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.handle, o.h);
  EXPECT_EQ(seen.pool, p);
  EXPECT_EQ(seen.arg, 7);
  EXPECT_EQ(seen.month, o.h->ocmo_deal_month);
  EXPECT_EQ(seen.n_speeds, 2);
  EXPECT_EQ(seen.speeds, speeds);

  // An error the callback raises becomes the call's error once the callback has returned.
  seen.raise = true;
  ocmo_pool_speed_fcn(o.h, p, 7);
  EXPECT_EQ(seen.calls, 2);
  EXPECT_NE(o.last_error().find("caller refuses the pool"), std::string::npos);

  // So does an error of the conversion the callback asks for: it does not jump across the
  // caller's code.
  seen.raise = false;
  seen.convert = true;
  ocmo_pool_speed_fcn(o.h, p, 7);
  EXPECT_EQ(seen.calls, 3);
  // The callback carried on after the failed conversion: it got 9999999.0 back and returned, and
  // the error surfaced on the outer call afterwards.
  EXPECT_EQ(seen.converted, 9999999.0);
  EXPECT_NE(o.last_error().find("cm_convert_prep_rate is not supported yet"), std::string::npos);
  o.h->ocmo_run_stage = stage;
  gSeen = nullptr;
}

// The pools of a child deal carry the top deal's handle; the callback still answers for the
// pool's own deal, whose assumptions the top deal's adjusted copy then holds.
TEST(SpeedTypes, PoolSpeedCallbackAnswersForThePoolsOwnDeal) {
  ReremicTree tree;
  ASSERT_NE(tree.h, nullptr) << tree.error();
  Seen seen;
  gSeen = &seen;
  tree.h->ocmo_cfassum.cfa_prepay_fcn = speeds_fcn;
  tree.h->ocmo_run_stage = 3;
  tree.top()->run.deal_determined_assumptions = 1;
  struct Case {
    const char *deal;
    int k;
  } cases[] = {{"TOPDEAL", 0}, {"MIDDEAL", 1}, {"BOTDEAL", 0}, {"BOTDEAL", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.deal) + " pool " + std::to_string(c.k));
    pool *p = tree.pool_of(c.deal, c.k);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->pi_ocmop, tree.h);
    // Emptied for each pool, so that the deal found below was put there by this call; the second
    // BOTDEAL pool could otherwise pass on the value the first one left.
    tree.top()->run.adjusted_for = nullptr;
    const int calls = seen.calls;
    ocmo_pool_speed_fcn(tree.h, p, 1);
    EXPECT_EQ(seen.calls, calls + 1);
    EXPECT_EQ(seen.handle, tree.h);
    EXPECT_EQ(seen.pool, p);
    EXPECT_EQ(tree.top()->run.adjusted_for, tree.deal(c.deal));
  }
  tree.h->ocmo_run_stage = 0;
  gSeen = nullptr;
}

TEST(SpeedTypes, ConversionWithoutAPoolOrForACurve) {
  Opened o;
  ASSERT_NE(o.h, nullptr);
  EXPECT_EQ(ocmo_convert_prep_rate(o.h, nullptr, 12, 0, 6.0, 1), 9999999.0);
  EXPECT_EQ(ocmo_convert_prep_rate(nullptr, o.first_pool(), 12, 0, 6.0, 1), 9999999.0);
  // Type 90 is accepted by valid_speed_type above, yet it cannot be converted: it gives the same
  // 9999999.0 as a missing pool or handle.
  EXPECT_EQ(ocmo_convert_prep_rate(o.h, o.first_pool(), 90, 0, 6.0, 1), 9999999.0);
}

} // namespace
