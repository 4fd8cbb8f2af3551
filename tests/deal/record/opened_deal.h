// A deal allocated and set up the way the public opening does it, for the deal-structure tests:
// the record comes from cmo_allocate_cmop, its handle returns errors instead of ending the
// process, set-up runs inside the entry shell, and the destructor tears the deal down with
// cmo_ifini (also after a failed set-up).
#pragma once

#include <string>

#include "api/foundation/entry_shell.h"
#include "api/ocmo.h"
#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "deal/threads/thread_access.h"

struct OpenedDeal {
  OCMO handle{};
  cmop deal = nullptr;

  OpenedDeal() {
    deal = cmo_allocate_cmop();
    handle.ocmo_magic = OCMO_HANDLE_MAGIC;
    handle.ocmo_cmop = deal;
    handle.ocmo_return_if_error = 1;
  }
  ~OpenedDeal() { cmo_ifini(&deal); }
  OpenedDeal(const OpenedDeal &) = delete;
  OpenedDeal &operator=(const OpenedDeal &) = delete;

  // Runs the set-up; 0 on success, else the jump value with the message in msg().
  int setup(OCMOMISC *settings, const char *dirs = "/cdi /cdu", int32_t open_mode = 1,
            int32_t settle = 20240115, int32_t ngross = 0, double *vgross = nullptr) {
    return run([&] {
      cm_setup_cmop(&handle, settings, ngross, 0, vgross, nullptr, dirs, "TESTDEAL", open_mode,
                    settle);
    });
  }

  template <class F> int run(F &&body) { return ocmo_entry(&handle, "OCMO_TEST", body); }

  std::string msg() { return cm_thread_get_cmoerrp(deal)->msgbuf; }
};

// A settings record as the caller's own zeroed record.
inline OCMOMISC zero_settings() { return OCMOMISC{}; }
