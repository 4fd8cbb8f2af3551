// Paid-down removal and re-REMIC replines.
#include "parser/collateral/paiddown_removal.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "deal/items/pool_record.h"
#include "deal/threads/thread_access.h"
#include "parser/children/override_asset_parse.h"
#include "parser/collateral/partial_groups.h"
#include "parser/collateral/pool_liveness.h"

namespace {

// Group states of the walk.
enum : uint8_t {
  kNoneSeen = 0,
  kKeptPaidDown = 1, // the group's first pool was paid down and is kept for now
  kKeptThenLive = 2, // as 1, and a live pool followed: the kept pool goes
  kFirstLive = 3,
};

// Agencies whose pools stay without a balance: USER, CDS, CPS, TRS.
bool agency_stays(int32_t agency) {
  return agency == 5 || agency == 91 || agency == 92 || agency == 93;
}

// A servicing record links the pool to another one, or names the pool itself in its second slot.
bool linked(const pool *pip) {
  const cmpiserv *serv = pip->pi_cmpiservp;
  return serv && (serv->serv_link_first || serv->serv_link_second == pip);
}

// The pool counts as live for the removal.
bool stays_live(const pool *pip) {
  if (std::fabs(cm_pool_balance(pip)) >= CMO_PAIDDOWN_BALANCE) return true;
  if (cm_pool_in_draw_period(pip) || pip->pi_category == CMO_POOL_CAT_EQUITY) return true;
  const int32_t t = pip->pi_cftype;
  return t == 32 || t == 42 || t == 46 || agency_stays(pip->pi_agency) || linked(pip);
}

size_t group_slot(const pool *pip, size_t n) {
  return pip->pi_groupno >= 0 && static_cast<size_t>(pip->pi_groupno) < n
             ? static_cast<size_t>(pip->pi_groupno)
             : 0;
}

// Unlinks pip (whose predecessor is prev, NULL at the head) and frees it.
void unlink_free(cmop deal, pool *prev, pool *pip) {
  if (prev) prev->pi_next = pip->pi_next;
  else deal->run.pools = pip->pi_next;
  cm_free_pip(deal, pip);
}

} // namespace

void cm_remove_paiddown_collat(cmop deal) {
  const size_t n = static_cast<size_t>(deal->max_groupno < 0 ? 0 : deal->max_groupno) + 1;
  std::vector<uint8_t> state(n, kNoneSeen);
  std::vector<pool *> kept_prev(n, nullptr);
  std::vector<pool *> kept(n, nullptr);
  pool *prev = nullptr;
  for (pool *pip = deal->run.pools; pip;) {
    pool *next = pip->pi_next;
    const size_t g = group_slot(pip, n);
    if (stays_live(pip)) {
      if (state[g] == kNoneSeen) state[g] = kFirstLive;
      else if (state[g] == kKeptPaidDown) state[g] = kKeptThenLive;
      prev = pip;
    } else if (state[g] == kNoneSeen) {
      state[g] = kKeptPaidDown;
      kept_prev[g] = prev;
      kept[g] = pip;
      prev = pip;
    } else {
      unlink_free(deal, prev, pip);
    }
    pip = next;
  }
  for (size_t g = 0; g < n; ++g) {
    if (state[g] != kKeptThenLive) continue;
    // A later kept pool whose predecessor is this one gets this one's predecessor.
    for (size_t h = g + 1; h < n; ++h)
      if (state[h] == kKeptThenLive && kept_prev[h] == kept[g]) {
        kept_prev[h] = kept_prev[g];
        break;
      }
    unlink_free(deal, kept_prev[g], kept[g]);
  }
}

bool cm_wants_reremic_replines(const cmo *deal) {
  const cmo *top = cm_thread_get_matriarch_cmop(const_cast<cmop>(deal));
  const OCMOMISC_ALTERUSE *u = top ? top->altu : nullptr;
  if (!u || !u->altu_override_asset_parse_fcn) return false;
  return deal->coll.replines ||
         (u->altu_override_asset_accepted == 1 &&
          (deal->coll.deal_kind == 19 || deal->coll.deal_kind == 20) && deal->hdr.collat_kind == 2);
}

namespace {

bool is_candidate(const cmo *deal, const pool *pip) {
  if (pip->pi_mega) return false;
  if (cm_pool_has_saved_names(deal, pip)) return true;
  const cmo *top = cm_thread_get_matriarch_cmop(const_cast<cmop>(deal));
  const int8_t cat = pip->pi_category;
  return top->altu->altu_override_asset_accepted == 1 &&
         (deal->coll.deal_kind == 19 || deal->coll.deal_kind == 20) &&
         deal->hdr.collat_kind == 2 && deal->coll.collat_kind2 != 2 && (cat == 5 || cat == 7);
}

bool passed_over(const cmo *deal, const pool *pip) {
  if (deal->paid_down_date && deal->clock.latest_cdu_date >= deal->paid_down_date) return true;
  return cm_partial_groups_in_force(deal) && pip->pi_groupno != 0 &&
         !cm_group_in_partial_groups_list(deal, pip->pi_groupno);
}

void copy_name(char (&to)[CMO_PI_NAME_SIZE], const char *from) {
  std::snprintf(to, sizeof to, "%s", from ? from : "");
}

// A pool's name and tranche name while the callback looks at the pool under its saved names.
struct names_aside {
  char pnum[CMO_PI_NAME_SIZE];
  char tranche[CMO_PI_NAME_SIZE];
};

// Offers one pool to the callback, under its saved names when it has them. A pool the callback
// takes is marked as its own and loses its ARM record; otherwise its own names come back.
void offer_pool(cmop deal, pool *pip) {
  const bool saved = cm_pool_has_saved_names(deal, pip);
  names_aside aside{};
  if (saved) {
    copy_name(aside.pnum, pip->pi_pnum);
    copy_name(aside.tranche, pip->pi_pooltype);
    const pi_asset_info *ai = pip->pi_internalp->pint_asset_info;
    copy_name(pip->pi_pnum, ai->ai_saved_pnum);
    copy_name(pip->pi_pooltype, ai->ai_saved_tranche);
  }
  if (cm_call_override_asset_parse_fcn(deal, pip, CM_OVRDPS_MODE_PARSE)) {
    pip->pi_cmop_override = 1;
    cmo_free_pi_armp(deal, pip->pi_armp);
    return;
  }
  if (!saved) return;
  copy_name(pip->pi_pnum, aside.pnum);
  copy_name(pip->pi_pooltype, aside.tranche);
}

} // namespace

void cm_convert_reremic_replines(cmop deal) {
  for (pool *pip = deal->run.pools; pip; pip = pip->pi_next)
    if (is_candidate(deal, pip) && !passed_over(deal, pip)) offer_pool(deal, pip);
}
