// Out of memory while a formula is parsed: the caller's allocation context reports the failure
// through an error function that throws (as a deal's does), from inside the allocation. Every
// allocation of a parse is failed in turn; each time the exception reaches the caller unchanged
// and nothing the partial expression held is left behind.
#include <gtest/gtest.h>

#include <cstdint>

#include "expr/expr_messages.h"
#include "expr/parseval.h"
#include "expr/expr_test_host.h"
#include "support/tracking_hook.h"

namespace {

// The exception of the caller's error function, standing in for a deal's out-of-memory error.
struct caller_out_of_memory {};

void throwing_errfcn(void *, const char *) { throw caller_out_of_memory{}; }

// Serves every request through a TrackingHook, except the `fail_at`-th allocation (counted from
// 1 over allocations and resizes; 0 fails none): that one is reported through the caller's
// context as an allocation failure is.
struct FailingHook {
  TrackingHook tracking;
  orvexsys *caller = nullptr;
  int32_t fail_at = 0;
  int32_t requests = 0;

  static void *fcn(void *arg, void *old_block, int32_t old_size, int32_t new_size, int zero_fill,
                   int reserved) {
    auto *self = static_cast<FailingHook *>(arg);
    if (new_size > 0 && ++self->requests == self->fail_at)
      orvexsys_errdie(ORVEX_OUT_OF_MEMORY_MSG, self->caller, nullptr);
    return TrackingHook::fcn(&self->tracking, old_block, old_size, new_size, zero_fill, reserved);
  }
};

// A formula with every kind of node and allocation of a parse: operators (binary and unary), an
// IF, built-in and host calls with argument arrays, nested calls and string literals.
constexpr const char *kFormula =
    "IF A > 1 AND NOT B THEN MAX(A, B * 2, -X) ELSE STRLEN(\"abc\") + F(1, \"xy\", G(Y ^ 2))";

TEST(ParseOutOfMemory, EveryFailedAllocationReleasesThePartialExpression) {
  FailingHook hook;
  orvexsys_hooks hooks{&FailingHook::fcn, &hook};
  orvexsys caller{throwing_errfcn, nullptr, &hooks};
  hook.caller = &caller;
  char msg[EXPR_MSG_MAX + 1];
  int32_t pos = 0;
  int32_t failures = 0;
  for (int32_t n = 1;; ++n) {
    hook = FailingHook{TrackingHook{}, &caller, n, 0};
    exprp expr = nullptr;
    bool thrown = false;
    try {
      expr = pars_expr_full(kFormula, expr_test::symnames, expr_test::fcnnames, msg, &pos, kFormula,
                            nullptr, &caller);
    } catch (const caller_out_of_memory &) {
      thrown = true;
    }
    if (!thrown) {
      // The parse needed fewer than n allocations: it succeeded and nothing was failed.
      ASSERT_NE(expr, nullptr) << msg;
      EXPECT_LT(hook.requests, n);
      free_expr_unlink(expr);
      EXPECT_TRUE(hook.tracking.live.empty());
      break;
    }
    ++failures;
    EXPECT_TRUE(hook.tracking.live.empty())
        << "allocation " << n << " failed: " << hook.tracking.live.size() << " blocks left";
  }
  EXPECT_GT(failures, 20) << "the formula makes many allocations, each failed once";
}

} // namespace
