// The fixture deals of the optional-redemption tests, opened through the public interface from
// tests/data/payment/redemption.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "api/handle/opened_deal.h"
#include "api/handle/settings_record.h"
#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

inline const std::string kRedemptionDir = std::string(OCMO_TEST_DATA) + "/payment/redemption";
inline const std::string kRedemptionDirs = kRedemptionDir + " " + kRedemptionDir;

struct RedemptionDeal : OpenedDeal {
  explicit RedemptionDeal(const char *name) : OpenedDeal(name, kRedemptionDirs) {}
  ~RedemptionDeal() { ocmo_settings_clear_error_area(&settings); }
  RedemptionDeal(const RedemptionDeal &) = delete;
  RedemptionDeal &operator=(const RedemptionDeal &) = delete;
  const char *open_error() const {
    return settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "";
  }
};

// What tranches 1 to 3 owed before period `per` (their balances at per - 1) and the principal
// they were paid in it.
struct BondsOfPeriod {
  double owed = 0.0;
  double principal = 0.0;
};
inline BondsOfPeriod bonds_of_period(cmop deal, int32_t per) {
  BondsOfPeriod b;
  for (int32_t t = 1; t <= 3; ++t) {
    cm_read_tranche_extended(deal, t, per - 1, 1.0, 0);
    b.owed += deal->store.dskio_rec[DSKIOFLD_BALANCE];
    cm_read_tranche_extended(deal, t, per, 1.0, 0);
    b.principal += deal->store.dskio_rec[DSKIOFLD_PRINCIPAL];
  }
  return b;
}

// Checks that the collateral's principal of a terminating period is its whole balance and that it
// retires tranches 1 to 3: each is left at 0 and together they take what they owed before it.
inline void expect_bonds_retired_from_collateral(cmop deal, const mb &m, int32_t per) {
  const int32_t p = per - deal->clock.startper + 1;
  EXPECT_EQ(m.mb_vbalance[p], 0.0);
  EXPECT_NEAR(m.mb_vprincipal[p], m.mb_vbalance[p - 1], 1e-4);
  for (int32_t t = 1; t <= 3; ++t) {
    cm_read_tranche_extended(deal, t, per, 1.0, 0);
    EXPECT_NEAR(deal->store.dskio_rec[DSKIOFLD_BALANCE], 0.0, 1e-6) << t;
  }
  const BondsOfPeriod b = bonds_of_period(deal, per);
  EXPECT_NEAR(b.principal, b.owed, 1e-4);
}
