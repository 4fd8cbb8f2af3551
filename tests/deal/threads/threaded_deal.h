// A deal set up with the given four thread counts of its settings, so that it has a thread
// control block (for counts that ask for threads).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "deal/record/opened_deal.h"
#include "deal/threads/thread_control.h"

struct ThreadedDeal {
  OCMOMISC settings = zero_settings();
  OpenedDeal d;
  cmoth_ctrlp ctrl = nullptr;
  explicit ThreadedDeal(std::initializer_list<int32_t> counts) {
    std::copy(counts.begin(), counts.end(), settings.ocmomisc_alteruse.altu_v_max_threads);
    EXPECT_EQ(d.setup(&settings), 0) << d.msg();
    ctrl = d.deal->thctrl;
  }
};
