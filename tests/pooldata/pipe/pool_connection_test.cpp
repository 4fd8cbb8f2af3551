// The connection's message rule: messages are appended while the buffer stays under 5000
// characters; past that an "ERROR" text replaces the buffer and any other text is dropped.
#include "pooldata/pipe/pool_connection.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PoolConnectionMessages, AppendUnderTheLimitReplaceWithAnErrorPastIt) {
  struct Case {
    size_t held;       // characters already in the buffer
    const char *text;
    std::string after; // the buffer afterwards, as (held x 'a') + what follows, or whole
    bool replaced;
  };
  const std::string long_error = "ERROR: " + std::string(5100, 'e');
  const Case cases[] = {
      {0, "first", "first", false},
      {4994, "12345", "12345", false},  // 4999 characters: still fewer than 5000
      {4995, "12345", "", false},       // 5000 would not be fewer: dropped
      {4995, "ERROR: x", "ERROR: x", true},
      {4999, long_error.c_str(), long_error.substr(0, kMplMsgLimit), true},
  };
  for (const Case &c : cases) {
    std::string buffer(kMplMsgBufSize, '\0');
    std::fill_n(buffer.begin(), c.held, 'a');
    mpl m{};
    m.mpl_msg = buffer.data();
    mpl_add_msg(&m, c.text);
    const std::string now = buffer.c_str();
    EXPECT_EQ(m.mpl_msg_flag, 1);
    if (c.replaced) {
      EXPECT_EQ(now, c.after) << c.held;
    } else {
      EXPECT_EQ(now, std::string(c.held, 'a') + c.after) << c.held;
    }
  }
}

} // namespace
