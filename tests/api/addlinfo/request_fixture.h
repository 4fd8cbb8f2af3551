// A fixture deal of tests/data/api/addlinfo opened through the public interface for the length
// of a test, with its request record, the request itself and the message of a failed request.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "api/handle/opened_deal.h"
#include "api/addlinfo/unset_results.h"
#include "api/ocmo_addl_info.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

inline const std::string kAddlInfoDirs =
    std::string(OCMO_TEST_DATA) + "/api/addlinfo " + std::string(OCMO_TEST_DATA) + "/api/addlinfo";

struct RequestDeal {
  OpenedDeal d;
  explicit RequestDeal(const char *name) : d(name, kAddlInfoDirs) {
    EXPECT_NE(d.h, nullptr) << name << " did not open: "
                            << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  }
  OCMO_ADDL_INFO &info() { return *d.h->ocmo_addl_infop; }
  int ask(int type, int no = 0) { return ocmo_addl_info(d.h, type, no); }
  // The loan of that name in the deal's pool list.
  pool *loan(const char *name) {
    for (pool *p = d.deal()->run.pools; p; p = p->pi_next)
      if (std::string(p->pi_pnum) == name) return p;
    ADD_FAILURE() << "no loan " << name;
    return nullptr;
  }
  // The message without the parse position and the run time that the error routine appends.
  std::string msg() {
    const std::string m = info().retval_msg ? info().retval_msg : "<NULL>";
    return m.substr(0, std::min(m.find('\n'), m.find(", (at time ")));
  }
};

