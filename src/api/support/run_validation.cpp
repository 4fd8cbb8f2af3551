// The run check of a tranche.
#include "api/support/run_validation.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"
#include "parser/children/child_tranche_lookup.h"

namespace {

const char kNoResidual[] = "%.500s can't get tranche number 0; deal has no residual";
const char kAboveLast[] = "%.500s tranche number(%d) > ntranches(%d) ";
const char kInfoOnly[] =
    "%.500s is not allowed for INFO-ONLY deals (ocmo_no_payrules_modeled=TRUE)";
// The tranche name's precision is a parameter: a name stored in long form is printed whole.
const char kUnavailableInPartialCdu[] =
    "%.100s For deal %.200s, tranche# %d (tranche \"%.*s\") is supported by groups unavailable "
    "in partial CDU for ocmomiscp->ocmomisc_alteruse.altu_single_tranche_only = "
    "USE_ALL_PARTCDU_TRANCHES";
const char kNotFullyParsed[] =
    "%.100s For deal %.200s, tranche# %d (tranche \"%.*s\") is supported by groups not fully "
    "parsed when ocmomiscp->ocmomisc_alteruse.altu_single_tranche_only = \"%.200s\"";

// The residual is tranche 0 with blocks of its own, as the handle shows it.
bool has_residual(const cmo *deal) {
  const tranche *r = deal->items.cmo_trp_list;
  return r && r->t_trno == 0 && r->t_nblocks > 0;
}

// Some block of the tranche lies in a group that the deal's accepted partial latest update
// does not carry: that group's collateral is not brought up to date.
bool outside_partial_update(cmop deal, const tranche *t) {
  const cmo_clock &k = deal->clock;
  if (!k.latest_cdu_partial || k.partial_cdu_groups.empty()) return false;
  const std::vector<int32_t> &carried = k.partial_cdu_groups;
  for (trblk *l = t->t_blocks; l; l = l->next) {
    const blkp b = cmo_link_blockp(deal, l);
    if (b && std::find(carried.begin(), carried.end(), b->blk_groupno) == carried.end())
      return true;
  }
  return false;
}

} // namespace

int cmoi_validate_cashflows_parameters(cmop deal, int32_t trno, const char *caller) {
  if (trno == 0 && !has_residual(deal)) {
    cm_errdief(deal, 0, kNoResidual, caller);
    return 0;
  }
  if (trno > deal->items.cmo_ntranches) {
    cm_errdief(deal, 0, kAboveLast, caller, trno, deal->items.cmo_ntranches);
    return 0;
  }
  if (deal->info_only == CMO_INFO_ONLY_YES) {
    cm_errdief(deal, 0, kInfoOnly, caller);
    return 0;
  }
  if (deal->parent) return 1;
  for (cmop d = deal; d; d = d->next_in_tree)
    d->balloonext_refs[0] = d->balloonext_refs[1] = &global_dummy_balloon_extension;
  return 1;
}

int cmoi_validate_for_single_tranche_only_group(cmop deal, int32_t trno, const char *caller) {
  const tranche *t = trno >= 0 && trno <= deal->items.cmo_ntranches ? cmo_trancheno_p(deal, trno)
                                                                    : nullptr;
  if (!t) return 1;
  const char *name = cm_longname(&t->t_name);
  if (cm_is_deal_parsed_ok_for_tranche(deal, name) == 0 && !outside_partial_update(deal, t))
    return 1;
  const char *setting = deal->altu ? deal->altu->altu_single_tranche_only : nullptr;
  const bool all_partial = setting && std::strcmp(setting, "*") == 0;
  const int width = t->t_name.longname ? INT_MAX : all_partial ? 200 : 100;
  if (all_partial)
    cm_errdief(deal, 0, kUnavailableInPartialCdu, caller, deal->deal_name.c_str(), trno, width,
               name);
  else
    cm_errdief(deal, 0, kNotFullyParsed, caller, deal->deal_name.c_str(), trno, width, name,
               setting ? setting : "NULL");
  return 0;
}
