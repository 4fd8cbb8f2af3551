// The fixture deals of the optional-redemption tests, opened through the public interface from
// tests/data/payment/redemption.
#pragma once

#include <string>

#include "api/handle/opened_deal.h"
#include "api/handle/settings_record.h"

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
