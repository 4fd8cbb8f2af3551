// Exceptions that are not the datapipe's own, passing through an open: the caller's message
// function may throw (a C++ host's logger running out of memory, say). The exception reaches the
// caller unchanged and the half-opened handle is released on its way, whichever phase of the
// open it came from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "datapipe/dp_test_util.h"

namespace {

// Counts the blocks served through the caller's hooks that are not given back. It keeps no
// container, so that it allocates nothing of its own while it counts.
struct LiveBlocks {
  int32_t live = 0;
  static void *fcn(void *arg, void *old_block, int32_t, int32_t new_size, int zero_fill, int) {
    auto *self = static_cast<LiveBlocks *>(arg);
    if (new_size == 0) {
      if (old_block) --self->live;
      std::free(old_block);
      return nullptr;
    }
    if (!old_block) ++self->live;
    void *block = std::realloc(old_block, static_cast<size_t>(new_size));
    if (zero_fill && !old_block) std::memset(block, 0, static_cast<size_t>(new_size));
    return block;
  }
};

struct LoggerFailure : std::runtime_error {
  LoggerFailure() : std::runtime_error("the caller's logger failed") {}
};

void throwing_logger(void *, const char *) { throw LoggerFailure(); }

TEST(DatapipeForeignExceptions, AHalfOpenedHandleIsReleasedOnTheWay) {
  FmtLines duplicate({"=FORMAT", " SNAME REPTYPE LENGTH", " A     CHAR       3", " A     CHAR       3"});
  FmtLines empty({"=FORMAT"});
  FmtLines good({"=FORMAT", " SNAME REPTYPE LENGTH", " A     CHAR       3"});
  struct Case {
    const char *what;
    const char *datafn;
    int32_t mode;
    char **fmt;
  };
  const Case cases[] = {
      {"an error while the format is read", nullptr, DP_FMT_ONLY, duplicate.get()},
      {"a format without fields", nullptr, DP_FMT_ONLY, empty.get()},
      {"a data file that does not open", "/nonexistent/dir/data.idl", DP_READ, good.get()},
  };
  for (const Case &c : cases) {
    LiveBlocks blocks;
    orvexsys_hooks hooks{LiveBlocks::fcn, &blocks};
    orvexsys caller{nullptr, nullptr, &hooks};
    EXPECT_THROW(dp_open_datapipe_orvexsysp(c.datafn, c.mode, c.fmt, DP_FMT_LINES, throwing_logger,
                                            nullptr, &caller),
                 LoggerFailure)
        << c.what;
    EXPECT_EQ(blocks.live, 0) << c.what << ": blocks not given back";
  }
}

} // namespace
