// The edge of the C interface: every kind of exception becomes the function's failure, named by
// its text inside the failure handler; only an error's jump to an entry point in progress on the
// calling thread goes on.
#include "util/c_boundary.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "util/alloc.h"
#include "util/error_record.h"

namespace {

struct NotStandard {};

TEST(CBoundary, EveryExceptionBecomesTheFailure) {
  struct Case {
    std::function<void()> thrower;
    const char *text;
    const char *reason;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, ORVEX_OUT_OF_MEMORY_MSG, "out of memory"},
      {[] { throw std::bad_array_new_length(); }, ORVEX_OUT_OF_MEMORY_MSG, "too large an array"},
      {[] { throw std::runtime_error("no disk"); }, "no disk", "a standard exception's own text"},
      {[] { throw NotStandard{}; }, ORVEX_UNKNOWN_EXCEPTION_MSG, "any other type"},
      {[] { throw 42; }, ORVEX_UNKNOWN_EXCEPTION_MSG, "not even a class"},
  };
  for (const Case &c : cases) {
    std::string seen;
    const int got = ocmo_c_boundary_or(
        [&]() -> int {
          c.thrower();
          return 1;
        },
        [&] {
          seen = ocmo_current_exception_text();
          return -7;
        });
    EXPECT_EQ(got, -7) << c.reason;
    EXPECT_EQ(seen, c.text) << c.reason;
    EXPECT_EQ(ocmo_c_boundary(-1, [&]() -> int {
                c.thrower();
                return 1;
              }),
              -1)
        << c.reason;
  }
  EXPECT_EQ(ocmo_c_boundary(-1, [] { return 5; }), 5) << "a body that ends gives its result";
}

TEST(CBoundary, OutOfMemoryMayHaveItsOwnText) {
  const char *text = ocmo_c_boundary_or([]() -> const char * { throw std::bad_alloc(); },
                                        [] { return ocmo_current_exception_text("no room"); });
  EXPECT_STREQ(text, "no room");
}

// An error's jump to an entry point in progress on this thread goes on to it; a jump aimed at
// another thread's entry point could never land and is a failure like any other exception.
TEST(CBoundary, OnlyJumpsThatCanLandGoOn) {
  cmo_entry_frame here;
  cmo_entry_frame elsewhere;
  std::thread([&] { elsewhere = cmo_entry_frame{}; }).join();

  bool passed = false;
  try {
    ocmo_c_boundary(0, []() -> int { throw cmo_jump{CMO_JUMP_RUNTIME, nullptr}; });
  } catch (const cmo_jump &) {
    passed = true;
  }
  EXPECT_FALSE(passed) << "a jump without a target";

  try {
    ocmo_c_boundary(0, [&]() -> int { throw cmo_jump{CMO_JUMP_PARSE, &here}; });
  } catch (const cmo_jump &jump) {
    passed = jump.target == &here && jump.value == CMO_JUMP_PARSE;
  }
  EXPECT_TRUE(passed) << "a jump to this thread's entry point goes on unchanged";

  EXPECT_EQ(ocmo_c_boundary(-1, [&]() -> int { throw cmo_jump{CMO_JUMP_RUNTIME, &elsewhere}; }),
            -1);
}

} // namespace
