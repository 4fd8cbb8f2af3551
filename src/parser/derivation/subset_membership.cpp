// Subset-group membership of one pool (see parser/derivation/subset_membership.h).
#include "parser/derivation/subset_membership.h"

#include <string>

#include "collateral/run/collat_definevars.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/definevar.h"
#include "deal/items/entity_names.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_subset_lists.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/groups.h"
#include "parser/collateral/group_accumulation.h"
#include "parser/derivation/pnote_associations.h"
#include "parser/front/expr_eval.h"
#include "symbols/collateral/collat_definevar_accum.h"

// Walks the group tree below a pool's group, tests the pool against the subset groups it finds,
// and records and totals the pool in those that accept it. The parse-time pass runs this over the
// deal's pool list, then hands each joined pool to the note associations and the collateral
// define-variables. The pool's own list carries the result: entries from 1 name the groups, while
// entry 0 is the period stamp that the later exclusion lookup relies on. The pass adds to group
// totals, so running it again on the same pools would add them again.
const char CMO_MSG_XRS_MULTIPLE_GROUPS[] =
    "XRS_INTEREST_SEQUENTIAL does not allow pool %s to be stripped into multiple groups %s and %s";
const char CMO_MSG_LOAN_IN_SUBSET_GROUP[] =
    "For deal %.200s loan %s could not be marked explicitly with subset group %s";

namespace {

constexpr int32_t kSkipUnreferencedStrips = 16; // bit of alto_ignore_descriptive_info
constexpr int32_t kModerate = 10;

int32_t option_flags(cmop deal) {
  return deal->alteropt ? deal->alteropt->alto_ignore_descriptive_info : 0;
}

// Bands count from 1 and slots from 0, so band 3 reads slot 2. A missing array or a band outside
// the slots gives 0.0, which callers take as no share.
double band_fraction(const pool *pip, int32_t bandno) {
  const int32_t i = bandno - 1;
  return pip->pi_xrs_frac && i >= 0 && i < CMO_PI_XRS_SLOTS ? pip->pi_xrs_frac[i] : 0.0;
}

// Whether the strip kinds may take the pool at all: a band strip needs a share of its band, a
// WACIO strip the whole of the last band of the pool's group.
bool strip_allows(cmop deal, const group *s, const pool *pip) {
  const bool strip = s->gp_kind == CMO_GROUP_XRS || s->gp_kind == CMO_GROUP_XRS_WACIO;
  if (!strip) return true;
  // Under this option bit a strip group that nothing references takes no pools, whatever their
  // fractions.
  if ((option_flags(deal) & kSkipUnreferencedStrips) && !s->gp_referenced) return false;
  if (!pip->pi_xrs_frac) return false;
  if (s->gp_kind == CMO_GROUP_XRS) {
    const xrs_band *band = s->gp_nxrs > 0 ? s->gp_vxrs[0] : nullptr;
    return band && band_fraction(pip, band->xrs_bandno) != 0.0;
  }
  // The band count comes from the pool's own group, not from the strip group. With 3 bands, slot 2
  // must hold exactly 1.0; a share of 0.5 keeps the pool out.
  const group *own = cm_group_at(deal, pip->pi_groupno);
  const int32_t n = own ? cm_group_nbands(own) : 0;
  return n > 0 && band_fraction(pip, n) == 1.0;
}

// One subset group: the formula decides, and a member is registered and totalled.
bool join(cmop deal, group *s, pool *pip, int make_record, int no_accumulate) {
  if (!strip_allows(deal, s, pip)) return false;
  // A group without a formula (a strip group) takes every pool its band allows.
  if (s->gp_formula && cm_eval_pool_expr_collatper(deal, pip, nullptr, s->gp_formula, -1) == 0.0)
    return false;
  // The block must exist before the next call, since the pool's list hangs from it.
  if (!pip->pi_internalp && make_record) cm_pi_private_internal(deal, pip);
  cm_add_pip_to_subset_group(deal, pip, s, 1);
  if (!no_accumulate) cm_group_accum_at_parsing(deal, s, pip);
  return true;
}

// Takes the subset groups at this level, then descends into the ordinary subgroups. A number that
// does not resolve ends this level only: the caller's loop goes on, and joins already made stand.
bool walk(cmop deal, group *g, pool *pip, int make_record, int no_accumulate) {
  bool joined = false;
  for (int32_t i = 0; i < g->gp_nsubsetgroups; ++i) {
    group *s = cm_resolve_groupno(deal, g->gp_vsubsetgroups[i]);
    if (!s) return joined;
    // The call stands left of the || on purpose; with joined first, a pool that had joined one
    // group would never be tested against the next.
    joined = join(deal, s, pip, make_record, no_accumulate) || joined;
  }
  for (int32_t i = 0; i < g->gp_nsubgroups; ++i) {
    group *sub = cm_resolve_groupno(deal, g->gp_vsubgroups[i]);
    if (!sub) return joined;
    joined = walk(deal, sub, pip, make_record, no_accumulate) || joined;
  }
  return joined;
}

// A pool that joined nothing is set up with no subset groups.
void mark_set_up_empty(cmop deal, pool *pip) {
  if (!pip->pi_internalp) return;
  // A block that is not private may serve other pools, so the pointer is switched to the common
  // empty block instead of writing through it.
  if (!cm_pi_internal_is_private(pip)) {
    pip->pi_internalp = &CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP;
    return;
  }
  pi_internal *block = cm_pi_private_internal(deal, pip);
  block->pint_subset_state = 0;
  // Only a negative count is reset to 0; entries already listed are kept.
  if (block->pint_subset_groups && block->pint_subset_groups->sl_count < 0)
    block->pint_subset_groups->sl_count = 0;
}

std::string display_name(const group *g) {
  if (g->gp_name.longname) return g->gp_name.longname;
  if (g->gp_name.text[0]) return g->gp_name.text;
  return std::to_string(g->gp_no);
}

// Every listed band strip must strip the same group.
void check_one_strip_group(cmop deal, const pool *pip) {
  const pi_subset_list *list = cm_pip_subset_list(pip);
  const group *first = nullptr;
  for (int32_t i = 1; list && i <= list->sl_count; ++i) {
    const group *s = cm_group_at(deal, list->sl_groupnos[i]);
    if (!s || s->gp_kind != CMO_GROUP_XRS || s->gp_nxrs < 1 || !s->gp_vxrs[0]) continue;
    const group *stripped = cm_group_at(deal, s->gp_vxrs[0]->xrs_groupno);
    if (!stripped) continue;
    if (!first) first = stripped;
    // Strips of groups 3, 3 and 5 give one message, naming 3 and 5, and the check stops there.
    if (stripped == first) continue;
    cm_graded_errdief(deal, kModerate, CMO_MSG_XRS_MULTIPLE_GROUPS, pip->pi_pnum,
                      display_name(first).c_str(), display_name(stripped).c_str());
    return;
  }
}

} // namespace

int cmo_setup_pip_subset_groups(cmop deal, group *g, pool *pip, int make_record,
                                int no_accumulate) {
  const bool joined = walk(deal, g, pip, make_record, no_accumulate);
  // A walk from another group sees only part of the tree, so it cannot conclude that the pool has
  // no subset groups.
  if (g->gp_no != pip->pi_groupno) return joined;
  if (!joined) {
    mark_set_up_empty(deal, pip);
    return 0;
  }
  if (deal->pseudo.cmo_xrs_interest_sequential && !deal->parent) check_one_strip_group(deal, pip);
  return 1;
}

int8_t cm_subset_membership_code(cmop deal, pool *pip, pi_subset_list &list, int32_t k, group *s,
                                 int32_t per) {
  if (per < 0) return 1;
  int8_t &stored = list.sl_codes[k];
  if (!s->gp_exclude_when || list.sl_groupnos[0] == per) return stored;
  // With the stamp at 4 and per 5, the first group evaluated passes its stored code as the
  // previous one. The stamp is then overwritten, so the next group passes -1. Nothing here writes
  // per into the stamp; that is left to the caller.
  const int32_t prev = list.sl_groupnos[0] == per - 1 ? stored : -1;
  list.sl_groupnos[0] = CMO_SUBSET_LIST_CHANGED;
  stored = static_cast<int8_t>(cm_eval_subset_group_exclude(deal, pip, s, per, prev));
  return stored;
}

namespace {

// One pool of the pass; false when its group is missing or refused.
bool join_pool(cmop deal, pool *pip) {
  group *g = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!g) return false;
  // With nothing below the group there is no walk to do. The answer is still true, because false
  // would end the whole pass.
  if (g->gp_nsubsetgroups == 0 && g->gp_nsubgroups == 0) return true;
  if (g->gp_kind != CMO_GROUP_ORDINARY) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LOAN_IN_SUBSET_GROUP, deal->deal_name.c_str(),
               pip->pi_pnum, cm_entity_name(deal, CMO_ENTITY_GROUP, g->gp_no).c_str());
    return false;
  }
  cmo_setup_pip_subset_groups(deal, g, pip, 0, 0);
  return true;
}

// The collateral define-variables get their vectors now, so that the parse-time values have
// somewhere to go; period 0 starts from the reset values.
void start_collat_definevars(cmop deal) {
  for (definevar *dv = deal->definevars; dv; dv = dv->next)
    if (dv->kind == CMO_DEFVAR_COLLAT) cm_size_definevar_vects(deal, dv);
  cm_init_collat_definevars_1per(deal, 0);
}

} // namespace

void cm_init_collat_definevars_and_subset_groups(cmop deal) {
  const bool definevars = cm_has_collat_definevars(deal);
  const bool subsets = deal->grp.cmo_nsubset_groups > 0;
  if (!definevars && !subsets) return;
  if (definevars) start_collat_definevars(deal);
  const bool notes = deal->coll.n_pnote_assoc > 0 || deal->grp.cmo_has_fully_associated;
  for (pool *pip = deal->run.pools; pip; pip = pip->pi_next) {
    if (subsets) {
      if (pip->pi_category == CMO_POOL_CAT_PSEUDO) continue;
      // A refused pool ends the pass: later pools are not joined and the tranche marking after the
      // loop is skipped.
      if (!join_pool(deal, pip)) return;
      // Comes after the join so that the pool's memberships are already there to read.
      if (notes) cm_setup_group_pnote_assoc_vtrno(deal, pip);
    }
    if (definevars) cm_accum_collat_definevars_1per(deal, 0, pip, nullptr);
  }
  // Waits for the loop to end, as each pool may still add tranches to the association lists.
  if (subsets && deal->grp.cmo_has_fully_associated) cm_mark_pnote_assoc_tranches(deal);
}
