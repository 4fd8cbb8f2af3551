// The deal fields that the small kinds of DEFINE records set (`deal->define`): deal-wide
// switches, the required-feature bytes and the deal's index-rate file. The DEFINE kinds that
// write into fields other subsystems own (obsolete group names, the payment-rule section names,
// the pool-to-collateral shift) keep them where those subsystems read them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Bytes of the FEATURE_REQUIRED record: byte i is 1 when feature i of the known-feature table
// was required.
constexpr int32_t CMO_N_REQUIRED_FEATURE_BYTES = 3;
using cmo_required_features = std::array<uint8_t, CMO_N_REQUIRED_FEATURE_BYTES>;

struct cmo_define_fields {
  uint8_t collatvar_over_phase = 0;  // COLLATVAR_OVER_PHASE
  uint8_t exchange_defined = 0;      // an EXCHANGE record was met
  std::unique_ptr<cmo_required_features> required_features; // made zero-filled on first use
  std::optional<std::string> idxfile_name; // IDXFILE "name" in the record's letter case
  uint8_t use_internal_idx_info = 0;       // IDXFILE USE_INTERNAL_IDX_INFO
  int32_t internal_idx_since = 0;          // its SINCE date, yyyymmdd; 0 when not given
  uint8_t prospectus_groups_defined = 0;   // PROSPECTUS_GROUPS
  uint8_t tr_indexdeps_all = 0;            // TR_INDEXDEPS_ALL
};
