// The steps of the post-parse drivers not in this tree yet (see parser/derivation/pending_steps.h).
#include "parser/derivation/pending_steps.h"

#include "deal/errors/not_supported.h"

namespace {

constexpr const char *kWhat = "Post-parse step";

} // namespace

void cm_process_asset_expr_n_hash_info(cmop deal) {
  cm_not_supported(deal, kWhat, "cm_process_asset_expr_n_hash_info");
}

void cm_finalize_groups(cmop deal) { cm_not_supported(deal, kWhat, "cm_finalize_groups"); }

void cm_calc_all_xrs_fracs(cmop deal) { cm_not_supported(deal, kWhat, "cm_calc_all_xrs_fracs"); }

void cm_cluster_collat(cmop deal, int32_t) { cm_not_supported(deal, kWhat, "cm_cluster_collat"); }

void cm_validate_orig_bals(cmop deal) { cm_not_supported(deal, kWhat, "cm_validate_orig_bals"); }
