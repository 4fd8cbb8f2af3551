// A deal opened through the public interface with a cluster user callback: the engine's services
// install the handle fill, so the clustering refreshes the deal's handle with its tranche
// information before it calls the callback, and the open runs through instead of stopping at the
// refresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/ocmo.h"
#include "deal/items/pools.h"

namespace {

// What the callback saw of the handle it was given: the handle, its tranche count and its
// first tranche's name then, and the pool.
struct Seen {
  OCMO *h;
  int32_t ntranches;
  std::string first_tranche, pool;
};

std::vector<Seen> &seen() {
  static std::vector<Seen> calls;
  return calls;
}

void cluster_user(OCMO *h, pool *pip, int32_t, double, void **) {
  const bool named = h && h->ocmo_ntranches > 0 && h->ocmo_tranche_names;
  seen().push_back({h, h ? h->ocmo_ntranches : -1,
                    named && h->ocmo_tranche_names[1] ? h->ocmo_tranche_names[1] : "",
                    pip ? pip->pi_pnum : ""});
}

TEST(ClusterUserFill, TheCallbackIsHandedTheFilledHandleOfTheOpenedDeal) {
  for (const char *name : {"PLAINDEAL", "SEQDEAL"}) {
    SCOPED_TRACE(name);
    seen().clear();
    OpenSlots slots;
    QuietSettings s;
    s.ocmomisc_cluster.cluster_user_fcn = reinterpret_cast<ocmo_callback_fcn>(&cluster_user);
    OCMO *h = open_fixture(&s, name);
    ASSERT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "(null)");
    EXPECT_EQ(handle_last_error(h), "");
    ASSERT_GT(h->ocmo_ntranches, 0);
    ASSERT_FALSE(seen().empty()) << "the clustering calls the callback";
    for (const Seen &c : seen()) {
      SCOPED_TRACE(c.pool);
      EXPECT_EQ(c.h, h);
      EXPECT_EQ(c.ntranches, h->ocmo_ntranches) << "the handle was filled before the call";
      EXPECT_EQ(c.first_tranche, h->ocmo_tranche_names[1]);
    }
    ocmo_free(&h);
  }
}

} // namespace
