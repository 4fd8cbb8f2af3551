// Saving and restoring a pool's subset-group membership (see
// collateral/studentloans/subset_membership.h).
#include "collateral/studentloans/subset_membership.h"

#include <algorithm>

#include "deal/items/pools.h"

void cm_save_subsetg_belong(cmop, const pool *, const pi_subset_list *membership, int16_t *period,
                            std::vector<uint8_t> &flags) {
  if (!membership || !membership->sl_groupnos || !membership->sl_codes || membership->sl_count < 0) {
    *period = -1;
    return;
  }
  *period = membership->sl_groupnos[0];
  const size_t n = static_cast<size_t>(membership->sl_count) + 1;
  if (flags.size() < n) flags.resize(n);
  for (size_t i = 0; i < n; ++i) flags[i] = static_cast<uint8_t>(membership->sl_codes[i]);
}

void cm_restore_subsetg_belong(cmop, pool *, pi_subset_list *membership, const int16_t *period,
                               const std::vector<uint8_t> &flags) {
  if (!membership || !membership->sl_groupnos) return;
  membership->sl_groupnos[0] = *period;
  if (*period < 0 || !membership->sl_codes || membership->sl_count < 0) return;
  // Only what was saved goes back: a list that grew since keeps its later flags.
  const size_t n = std::min(flags.size(), static_cast<size_t>(membership->sl_count) + 1);
  for (size_t i = 0; i < n; ++i) membership->sl_codes[i] = static_cast<int8_t>(flags[i]);
}
