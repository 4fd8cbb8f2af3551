// A table of driver stages that return for a deal without work of their kind and stop with
// "Stage NAME is not supported yet" for a deal with it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "deal/input/reader_fixture.h"

struct StageCase {
  const char *what;
  void (*stage)(cmop);
  const char *name;                     // the stage's name in the message
  std::function<void(cmo &)> give_work; // makes the deal one the stage has work for
};

// Each stage runs on a deal (with a zeroed settings record of its own) without its work, then
// with it.
inline void expect_stage_cases(std::initializer_list<StageCase> cases, int32_t level = 0) {
  for (const StageCase &c : cases) {
    for (bool with_work : {false, true}) {
      ReaderDeal r(level);
      cmo_altu_settings altu;
      r.deal.altu = &altu;
      if (with_work) c.give_work(r.deal);
      const int jumped = r.land([&] { c.stage(&r.deal); });
      r.deal.items.cmo_blkp_list = nullptr;
      r.deal.altu = nullptr;
      EXPECT_EQ(jumped != 0, with_work) << c.what << " " << r.msg();
      if (with_work) {
        EXPECT_NE(r.msg().find(std::string("Stage ") + c.name + " is not supported yet"),
                  std::string::npos)
            << c.what << ": " << r.msg();
      }
    }
  }
}
