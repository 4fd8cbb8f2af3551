// The library's start and finish state, the environment attributes and the dummy deal name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/ocmo.h"

// The state runs 0 -> 1 -> 2 once per process, so the whole life is one test.
TEST(LibraryState, StartsOnceAndIsNotRestartedAfterItsFinish) {
  // Both flags must still be 0 here, so nothing else in the process may call ocmo_init or
  // ocmo_finalize before this test.
  EXPECT_EQ(ocmo_initialized(), 0);
  EXPECT_EQ(ocmo_finalized(), 0);
  ocmo_init();
  ocmo_init();
  EXPECT_EQ(ocmo_initialized(), 1) << "a second start changes nothing";
  EXPECT_EQ(ocmo_finalized(), 0);
  ocmo_finalize();
  // The finish clears the first flag as it sets the second: (0, 0) before the start, (1, 0) while
  // running, (0, 1) from here on.
  EXPECT_EQ(ocmo_initialized(), 0);
  EXPECT_EQ(ocmo_finalized(), 1);
  ocmo_init();
  EXPECT_EQ(ocmo_initialized(), 0) << "a finished library is not restarted";
  EXPECT_EQ(ocmo_finalized(), 1);
}

TEST(LibraryState, OnlyAttributeKeyFourIsKnown) {
  struct Case {
    int32_t key;
    bool with_buffer;
    int result;
    const char *message; // what the buffer holds afterwards
  };
  // The smallest int32_t is written as a subtraction because 2147483648 does not fit an int
  // literal.
  const Case cases[] = {
      {4, true, 0, "untouched"},
      {7, true, 1, "Error: unknown key value 7"},
      {-2147483647 - 1, true, 1, "Error: unknown key value -2147483648"},
      {7, false, 1, nullptr},
  };
  for (const Case &c : cases) {
    char set_buf[64] = "untouched";
    char get_buf[64] = "untouched";
    // Starts nonzero so that the clearing shows.
    long value = 99;
    EXPECT_EQ(ocmo_env_set_attr(c.key, 5, c.with_buffer ? set_buf : nullptr), c.result) << c.key;
    EXPECT_EQ(ocmo_env_get_attr(c.key, &value, c.with_buffer ? get_buf : nullptr), c.result)
        << c.key;
    // This holds for key 4 too, although the call before passed 5 for it.
    EXPECT_EQ(value, 0) << "the value is cleared first, key " << c.key;
    if (!c.message) continue;
    EXPECT_STREQ(set_buf, c.message);
    EXPECT_STREQ(get_buf, c.message);
  }
}

TEST(LibraryState, DummyDealNameIsOneConstantText) {
  const char *name = ocmo_dummy_dealname();
  EXPECT_STREQ(name, "DUMMY_DEALNAME_STATS");
  // EXPECT_EQ compares the pointers, not the text: ocmo_deal takes an equal text at another
  // address for an ordinary deal name.
  EXPECT_EQ(ocmo_dummy_dealname(), name) << "the same address on every call";
}
