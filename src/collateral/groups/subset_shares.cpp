// The walk of a loan's subset groups (see collateral/groups/subset_shares.h).
#include "collateral/groups/subset_shares.h"

#include "clock/pnote_pools.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_subset_lists.h"
#include "deal/runstate/groups.h"
#include "parser/derivation/subset_membership.h"
#include "symbols/collateral/loan_rate.h"

namespace {

// A strip group is described by its first band alone; a group with no bands yields null, which
// both callers turn into a share of 0.
const xrs_band *first_band(const group &s) { return s.gp_nxrs > 0 ? s.gp_vxrs[0] : nullptr; }

double band_share(const pool *pip, const mb *block, const group &s) {
  const double *frac = block && block->mb_xrs_frac ? block->mb_xrs_frac : pip->pi_xrs_frac;
  const xrs_band *band = first_band(s);
  if (!frac || !band) return 0.0;
  // Band numbers start at 1 and the fractions at 0, so band 3 reads frac[2]; a number outside the
  // slots gives 0.
  const int32_t i = band->xrs_bandno - 1;
  return i >= 0 && i < CMO_PI_XRS_SLOTS ? frac[i] : 0.0;
}

double wacio_share(cmop deal, pool *pip, const group &s) {
  const xrs_band *band = first_band(s);
  // A strip rate of 0 or less would make the division below meaningless, so it takes no share.
  if (!band || band->xrs_rate <= 0.0) return 0.0;
  const double rate = cm_xrs_io_pool_rate(deal, pip);
  // A loan rate of 6 over a strip rate of 5 gives (6 - 5) / 5 = 0.2.
  return rate > band->xrs_rate ? (rate - band->xrs_rate) / band->xrs_rate : 0.0;
}

double share(cmop deal, pool *pip, const mb *block, const group &s, int8_t code,
             cmo_subset_convention conv) {
  // The group's kind is tested before the membership code, so strips take their share whatever the
  // code or convention.
  if (s.gp_kind == CMO_GROUP_XRS) return band_share(pip, block, s);
  if (s.gp_kind == CMO_GROUP_XRS_WACIO) return wacio_share(deal, pip, s);
  // A note group counts the loan whatever its membership code.
  if (s.gp_pnote_assoc_mode > 0) return cm_pnote_group_takes_pip(deal, pip, s) ? 1.0 : 0.0;
  if (conv == cmo_subset_convention::any_member) return 1.0;
  // A loan with code 2 thus gives 1.0 under period_start but 0.0 under period_end, and code 3 the
  // reverse.
  const int8_t moved = conv == cmo_subset_convention::period_start ? 2 : 3;
  return code == 1 || code == moved ? 1.0 : 0.0;
}

} // namespace

void cm_walk_loan_subset_shares(cmop deal, pool *pip, const mb *block, int32_t per,
                                cmo_subset_convention conv,
                                const std::function<void(group &, double)> &post) {
  cm_walk_loan_subset_codes(deal, pip, block, per, conv,
                            [&](group &s, double f, int8_t) { post(s, f); });
}

void cm_walk_loan_subset_codes(cmop deal, pool *pip, const mb *block, int32_t per,
                               cmo_subset_convention conv,
                               const std::function<void(group &, double, int8_t)> &post) {
  // Read before the set-up below, which may fill pi_internalp; it decides whether the list is
  // released at the end.
  const bool created = pip->pi_internalp == nullptr;
  if (cm_pip_subsets_need_setup(pip)) {
    group *own = cm_resolve_groupno(deal, pip->pi_groupno);
    if (!own) return;
    cmo_setup_pip_subset_groups(deal, own, pip, created, 0);
  }
  pi_subset_list *list = cm_pip_subset_list(pip);
  const int32_t n = list ? list->sl_count : 0;
  bool whole = true;
  // Group numbers start at index 1, because slot 0 holds the period of the last complete walk.
  for (int32_t k = 1; k <= n; ++k) {
    group *s = cm_resolve_groupno(deal, list->sl_groupnos[k]);
    if (!s) {
      // An unresolved group ends the walk; groups already posted stay posted, but the period is
      // not stamped.
      whole = false;
      break;
    }
    const int8_t code = cm_subset_membership_code(deal, pip, *list, k, s, per);
    if (code == 0) continue;
    const double f = share(deal, pip, block, *s, code, conv);
    if (f != 0.0) post(*s, f, code);
  }
  // Stamped after the loop, so that every group's code is worked out against the earlier period
  // and a broken-off walk does not pass for a complete one.
  if (whole && n >= 1 && per >= 0) list->sl_groupnos[0] = static_cast<int16_t>(per);
  if (created) cm_release_temporary_subset_list(deal, pip);
}
