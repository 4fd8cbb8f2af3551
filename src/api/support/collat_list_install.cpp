// Installing a pool list in an opened deal (see collat_list_install.h).
#include "api/support/collat_list_install.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/entity_names.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/loan_work.h"
#include "parser/children/worker_copy_parse.h"
#include "parser/collateral/group_accumulation.h"
#include "parser/collateral/pool_liveness.h"
#include "parser/derivation/collat_terms.h"
#include "parser/derivation/max_pool_terms.h"
#include "parser/derivation/pnote_associations.h"

const char CMOI_MSG_REPLACE_NULL_LIST[] = "OCMO_REPLACE_COLLAT_LIST:  New pool list is NULL";
const char CMOI_MSG_REPLACE_NOT_GROUND[] =
    "Deal uses GROUPs, so loan %.100s (group %.100s) from replace collateral list must relate "
    "to a ground GROUP. ";

namespace {

void clear_group_totals(cmop deal) {
  for (int32_t g = 0; g <= deal->top_groupno; ++g)
    if (group *gp = cm_group_at(deal, g)) cm_group_accum_at_parsing(deal, gp, nullptr);
}

// Some group above 0 is a ground group.
bool ground_groups_above_0(cmop deal) {
  for (int32_t g = 1; g <= deal->top_groupno; ++g)
    if (const group *gp = cm_group_at(deal, g); gp && cm_group_is_ground(gp)) return true;
  return false;
}

// A pool must lie in a ground group; group 0 only when it is the deal's one ground group. A CASH
// pool of group 0 is the deal's own cash and needs no check. False when the pool is refused.
bool check_ground_group(cmop deal, const pool *p, bool above_0) {
  if (p->pi_category == CMO_POOL_CAT_CASH && p->pi_groupno == 0) return true;
  const group *g = cm_group_at(deal, p->pi_groupno);
  const bool ground = g && cm_group_is_ground(g);
  if (ground && !(p->pi_groupno == 0 && above_0)) return true;
  const std::string name = cm_entity_name(deal, CMO_ENTITY_GROUP, p->pi_groupno);
  cm_errdief(deal, 0, CMOI_MSG_REPLACE_NOT_GROUND, p->pi_pnum, name.c_str());
  return false;
}

// The deal's longest balloon extension follows the total months of a pool's extensions.
void raise_balloonext_months(cmop deal, const pool *p) {
  const loanattr *la = p->pi_loanattrp;
  if (!la || !la->la_balloonext) return;
  int64_t total = 0; // 32-bit counts of a short table cannot overflow it
  for (int32_t i = 0; i < la->la_n_balloonext; ++i) total += la->la_balloonext[i].be_months;
  const auto months = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
  deal->coll.max_balloonext_months = std::max(deal->coll.max_balloonext_months, months);
}

// The first ARM pool of a deal without one: every group is set up again, so that its
// adjustable-rate (due-basis) vectors exist.
void note_arm_pool(cmop deal, const pool *p) {
  if (!p->pi_armp || deal->coll.has_arm_collat) return;
  deal->coll.has_arm_collat = 1;
  deal->has_arm_loans = 1;
  cm_setup_existing_groups(deal);
}

// A pool without an age takes its fallback age, which the pool record does not hold yet. An age
// of 0 is taken as the age of a new loan. False when the pool is refused.
bool check_age(cmop deal, const pool *p) {
  if (p->pi_wala >= 0) return true;
  cm_not_supported(deal, "The fallback age of a replaced pool without an age", p->pi_pnum);
  return false;
}

// The refusals of a new list, made before the former list is given up: a pool without an age, a
// pool outside a ground group. A child-backed pool's group is made first, as the install makes
// it. False when the list is refused.
bool list_accepted(cmop deal, const pool *list) {
  const bool above_0 = ground_groups_above_0(deal);
  for (const pool *p = list; p; p = p->pi_next) {
    if (p->pi_cmop) cm_setup_group(deal, p->pi_groupno);
    if (!check_age(deal, p) || !check_ground_group(deal, p, above_0)) return false;
  }
  return true;
}

// Frees the pools of the former list that the new list does not take over.
void free_former_pools(cmop deal, pool *former, const pool *list) {
  std::unordered_set<const pool *> kept;
  for (const pool *p = list; p; p = p->pi_next) kept.insert(p);
  while (former) {
    pool *p = former;
    former = p->pi_next;
    if (!kept.count(p)) cm_free_pip(deal, p);
  }
}

// Counts the pools, raises the term maxima over the live ones and adds every pool into its
// group: a pool backed by a child deal only makes sure its group exists.
void connect_pools(cmop deal) {
  cmo_collat_fields &c = deal->coll;
  deal->run.n_pools = 0;
  c.n_live_pools = 0;
  for (pool *p = deal->run.pools; p; p = p->pi_next) {
    ++deal->run.n_pools;
    const bool live = cm_pool_live_section(p);
    if (live) ++c.n_live_pools;
    if (live || p->pi_cmop || p->pi_category == CMO_POOL_CAT_SWAP) {
      c.max_origterm = std::max(c.max_origterm, p->pi_origterm);
      c.max_remterm = std::max(c.max_remterm, p->pi_remterm);
    }
    raise_balloonext_months(deal, p);
    note_arm_pool(deal, p);
    if (p->pi_cmop) {
      cm_setup_group(deal, p->pi_groupno);
    } else {
      cmo_update_group_from_pip(deal, p);
      // The loan engine's work record was made for the pool as it stood in the former list.
      cmombwork_free(deal, &p->run.pi_workp);
    }
  }
}

} // namespace

void cmoi_replace_coll_list(cmop deal, pool *list, int free_old) {
  // Refused before anything changes: the former list may not be freed for a list that fails.
  if (!list && deal->hdr.source_kind != 0) {
    cm_errdief(deal, 0, "%s", CMOI_MSG_REPLACE_NULL_LIST);
    return;
  }
  if (!list_accepted(deal, list)) return;
  deal->v_picmop.reset();
  if (free_old && list != deal->run.pools) free_former_pools(deal, deal->run.pools, list);
  deal->run.pools = list;
  clear_group_totals(deal);
  // The tranches backed by notes are linked to the new list's notes and the lists counted again.
  cm_relink_group_pnote_assoc(deal);
  cm_save_init_max_pools_terms(deal, 1);
  connect_pools(deal);
  if (cm_collat_run(deal).override_nper < 1) {
    cm_setup_collat_terms(deal, 0);
    // The collateral vectors are made again only when the new pools need longer ones.
    if (deal->vect_len != deal->alloc_vect_len) cm_alloc_collat_vects(deal);
  }
  cm_save_init_max_pools_terms(deal, 0);
  cm_thread_updt_poolscf_parse(deal);
}
