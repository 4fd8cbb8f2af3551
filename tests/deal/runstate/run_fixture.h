// A set-up deal whose allocation context counts the blocks it serves, for the run-state tests:
// the hook is installed after set-up, so every block a test makes is tracked with its size
// (a vector's entry count is its size over the entry width).
#pragma once

#include <gtest/gtest.h>

#include "deal/record/opened_deal.h"
#include "support/tracking_hook.h"

struct RunFixture : ::testing::Test {
  TrackingHook hook;
  orvexsys_hooks hooks{&TrackingHook::fcn, &hook};
  OCMOMISC settings = zero_settings();
  OpenedDeal d;
  cmop deal = nullptr;

  void SetUp() override {
    ASSERT_EQ(d.setup(&settings), 0) << d.msg();
    deal = d.deal;
    deal->ctx.hooks = &hooks;
  }
  // Entries of a tracked vector of `width`-byte entries; 0 when it is not tracked.
  int32_t entries(const void *v, int32_t width = 8) {
    auto it = hook.live.find(const_cast<void *>(v));
    return it == hook.live.end() ? 0 : it->second / width;
  }
};
