// A deal with its public handle for the error tests: the handle is valid (magic number set) and
// owns the deal, the deal points back at it, and the deal is parsed (run time) unless a test
// says otherwise. The error record and the environment are the test deal's own members, so a
// test may point the deal's lasting fields at records of its own.
//
// The deal's allocation context serves from the C heap through a hook that remembers the blocks
// it handed out, so that a record buffer a test points at storage of its own is taken back before
// the deal's teardown would release it.
#pragma once

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "api/ocmo.h"
#include "deal/record/deal.h"
#include "deal/record/environment.h"
#include "deal/threads/thread_access.h"

struct TestDeal {
  cmoerr error_record;
  cmoenv env;
  std::set<void *> served; // blocks the deal's context handed out and did not take back yet
  orvexsys_hooks hooks{&TestDeal::hook, this};
  cmo deal;
  OCMO handle{};

  explicit TestDeal(const char *name = "TESTDEAL") {
    deal.errp = &error_record;
    deal.envp = &env;
    deal.matriarch = &deal;
    deal.ctx = {&cmo_orvexsys_errdie, &deal, &hooks};
    handle.ocmo_magic = OCMO_HANDLE_MAGIC;
    handle.ocmo_cmop = &deal;
    deal.ocmop = &handle;
    deal.deal_name = name;
    deal.parse_status = CMO_PARSED;
  }
  ~TestDeal() {
    if (!served.count(deal.rdrec_buffer)) deal.rdrec_buffer = nullptr;
    // The reference tables the deal opened stay in the environment's file cache until here.
    if (!env.uses_cross_deals_cache) cmo_free_xenvp(&deal, &env.xenvp);
  }
  TestDeal(const TestDeal &) = delete;
  TestDeal &operator=(const TestDeal &) = delete;

  cmoerrp err() { return cm_thread_get_cmoerrp(&deal); }
  std::string msg() { return err()->msgbuf; }

  // The allocator hook: allocation, resize (old bytes kept, the rest zero) and release.
  static void *hook(void *arg, void *old_block, int32_t old_size, int32_t new_size, int zero_fill,
                    int) {
    auto *self = static_cast<TestDeal *>(arg);
    if (new_size == 0) {
      self->served.erase(old_block);
      std::free(old_block);
      return nullptr;
    }
    void *block = zero_fill || old_block ? std::calloc(static_cast<size_t>(new_size), 1)
                                         : std::malloc(static_cast<size_t>(new_size));
    if (!block) return nullptr;
    if (old_block) {
      std::memcpy(block, old_block, static_cast<size_t>(old_size < new_size ? old_size : new_size));
      self->served.erase(old_block);
      std::free(old_block);
    }
    self->served.insert(block);
    return block;
  }
};
