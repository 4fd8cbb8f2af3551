// A deal with its public handle for the error tests: the handle is valid (magic number set) and
// owns the deal, the deal points back at it, and the deal is parsed (run time) unless a test
// says otherwise.
#pragma once

#include <string>

#include "api/ocmo.h"
#include "deal/deal.h"
#include "deal/thread_access.h"

struct TestDeal {
  cmo deal;
  OCMO handle{};

  explicit TestDeal(const char *name = "TESTDEAL") {
    handle.magic = OCMO_HANDLE_MAGIC;
    handle.deal = &deal;
    deal.ocmop = &handle;
    deal.deal_name = name;
    deal.parse_status = CMO_PARSED;
  }
  TestDeal(const TestDeal &) = delete;
  TestDeal &operator=(const TestDeal &) = delete;

  cmoerrp err() { return cm_thread_get_cmoerrp(&deal); }
  std::string msg() { return err()->msgbuf; }
};
