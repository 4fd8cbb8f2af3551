// A landing place for the error tests: runs a piece of code with an entry point in progress on a
// test deal's error record, so that an error raised in it comes back as its jump value instead of
// ending the process.
#pragma once

#include <gtest/gtest.h>

#include "deal/record/test_deal.h"
#include "util/error_record.h"

// Runs `f` with an entry point in progress on the deal's error record and returns the jump value
// that ended it (0 when it returned). A jump aimed elsewhere fails the test.
template <class F>
int with_landing(TestDeal &t, F f) {
  cmoerrp e = t.err();
  cmo_entry_frame frame;
  cmo_entry_frame *const saved = e->jmpbuf;
  e->jmpbuf = &frame;
  int value = 0;
  try {
    f();
  } catch (const cmo_jump &jump) {
    EXPECT_EQ(jump.target, &frame);
    value = jump.value;
  }
  e->jmpbuf = saved;
  return value;
}
