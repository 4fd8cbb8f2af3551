// Note-to-tranche associations of the fully associated note groups (see
// parser/derivation/pnote_associations.h).
#include "parser/derivation/pnote_associations.h"

#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "clock/pnote_pools.h"
#include "clock/tranche_dates.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/entity_names.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_subset_lists.h"
#include "deal/items/tolerances.h"
#include "deal/threads/thread_access.h"
#include "parser/derivation/subset_membership.h"
#include "parser/front/tolerance_values.h"

const char CMO_MSG_PNOTE_NOT_ASSOCIATED[] =
    "fully associated PNOTE group \"%s\" contains a pnote %s(%s) that is not associated";
const char CMO_MSG_PNOTE_ORIGBAL[] =
    "PNOTE \"%s\" (%s) origbal %.2f not matching its associated tranche %.2f";
const char CMO_MSG_POOL_LIST_LOOPS[] =
    "pool list of deal %s links pool %s twice; main promissory notes cannot replace its loans";

namespace {

// The group's association count once it was found not fully associated.
constexpr int32_t kAssocFailed = -1;

// The note record a note pool carries of itself, or NULL for a pool that is no note.
cmo_pnote *own_note(const pool *p) {
  cmo_pnote *n = p && p->pi_loanattrp ? p->pi_loanattrp->la_pnote_list : nullptr;
  return n && n->pip == p ? n : nullptr;
}

// At the issue update a note's balance must match the tranche it backs.
void check_balance(cmop deal, const cmo_pnote *note, const tranche *t) {
  if (deal->clock.latest_cdu_date != deal->clock.issue_cdu_date) return;
  if (!cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  const pool *n = note->pip;
  const double note_bal = n->pi_origbal * n->pi_factor;
  if (std::fabs(t->t_origbal - note_bal) <= cm_deal_tolerance(deal, CMO_TOL_ORIG_COLL_BAL)) return;
  cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_PNOTE_ORIGBAL, note->tag, n->pi_pnum,
                    note_bal, t->t_origbal);
}

// One note of the group: its tranche joins the list; a note without one drops the group's
// association. False once the group is dropped.
bool take_note(cmop deal, group *g, cmo_pnote *note) {
  if (note->trno <= 0) {
    const std::string name = cm_entity_name(deal, CMO_ENTITY_GROUP, g->gp_no);
    if (cm_thread_get_cmoerrp(deal)->errchk_level >= 0)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PNOTE_NOT_ASSOCIATED, name.c_str(),
                 note->pip->pi_pnum, note->tag);
    g->gp_pnote_assoc_mode = kAssocFailed;
    g->gp_pnote_assoc.clear();
    g->gp_pnote_assoc.shrink_to_fit();
    return false;
  }
  tranche *t = cm_tr_lookup(deal, note->trno);
  if (!t) return true;
  if (g->gp_pnote_assoc.empty()) g->gp_pnote_assoc_mode = 0;
  g->gp_pnote_assoc.push_back(t);
  ++g->gp_pnote_assoc_mode;
  check_balance(deal, note, t);
  return true;
}

// The pool's notes in the group, in the order of the group's tags; a pool without tagged notes
// stands for itself. Only note pools back tranches.
void walk_notes(cmop deal, group *g, pool *pip) {
  int32_t next = 0;
  pool *n = cm_find_pnote_pip(deal, pip, g->gp_npnote_names, g->gp_pnote_names, &next);
  if (!n) n = pip;
  while (n) {
    if (cmo_pnote *note = own_note(n))
      if (!take_note(deal, g, note)) return;
    if (n == pip) return;
    n = cm_find_pnote_pip(deal, pip, g->gp_npnote_names, g->gp_pnote_names, &next);
  }
}

void walk_groups(cmop deal, pool *pip) {
  const pi_subset_list *list = cm_pip_subset_list(pip);
  for (int32_t i = 1; list && i <= list->sl_count; ++i) {
    group *g = cm_group_at(deal, list->sl_groupnos[i]);
    if (g && g->gp_pnote_assoc_mode > 0) walk_notes(deal, g, pip);
    list = cm_pip_subset_list(pip);
  }
}

// The lowest-numbered PNOTE_MAIN group, or NULL.
const group *first_pnote_main_group(cmop deal) {
  for (int32_t no = 0; no <= deal->top_groupno; ++no)
    if (const group *g = cm_group_at(deal, no); g && g->gp_kind == CMO_GROUP_PNOTE_MAIN) return g;
  return nullptr;
}

// The note pools that take the place of `p` in the pool list: its notes of the main group in
// tag order, without those already in the list (a tag named twice, notes that another record of
// the same loan placed before), so that no pool is linked into the list twice. Empty when the
// pool has no such notes and stays as it is.
std::vector<pool *> main_notes_to_place(cmop deal, pool *p, const group &main,
                                        std::unordered_set<const pool *> &placed) {
  std::vector<pool *> chain;
  const std::vector<pool *> notes = cm_group_pnote_pips(deal, p, main);
  if (notes.empty() || (notes.size() == 1 && notes[0] == p)) return chain;
  for (pool *n : notes)
    if (n == p || placed.insert(n).second) chain.push_back(n);
  return chain;
}

// Puts the chain in the place of `p` at `slot` and returns the slot after it. The notes are
// marked as standing in the collateral; `p` goes to the set-aside list, unless it is among its
// own notes and so stays in the chain. The chain takes one place, that of `p`, so the pool count
// grows by the chain less one, whether `p` is in it or not.
pool **replace_in_list(cmop deal, pool **slot, pool *p, const std::vector<pool *> &chain) {
  pool *after = p->pi_next;
  bool kept = false;
  for (pool *n : chain) {
    *slot = n;
    slot = &n->pi_next;
    kept = kept || n == p;
    if (cmo_pnote *note = own_note(n)) note->used_as_collat = 1;
  }
  *slot = after;
  deal->run.n_pools += static_cast<int32_t>(chain.size()) - 1;
  if (!kept) {
    p->pi_next = deal->coll.setaside_pools;
    deal->coll.setaside_pools = p;
  }
  return slot;
}

// Takes the pools of the deal's list into `placed`. A pool met a second time means the list
// loops back on itself: walking it to replace loans would never end, and its teardown would free
// pools twice, so the deal stops with an error; false then.
bool list_pools(cmop deal, std::unordered_set<const pool *> &placed) {
  for (const pool *p = deal->run.pools; p; p = p->pi_next) {
    if (placed.insert(p).second) continue;
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_POOL_LIST_LOOPS, deal->deal_name.c_str(), p->pi_pnum);
    return false;
  }
  return true;
}

} // namespace

void cm_setup_group_pnote_assoc_vtrno(cmop deal, pool *pip) {
  if (deal->grp.cmo_nsubset_groups == 0) return;
  const bool temporary = !pip->pi_internalp;
  if (cm_pip_subsets_need_setup(pip)) {
    group *own = cm_resolve_groupno(deal, pip->pi_groupno);
    if (!own) return;
    cmo_setup_pip_subset_groups(deal, own, pip, temporary ? 1 : 0, 1);
  }
  walk_groups(deal, pip);
  if (temporary) cm_release_temporary_subset_list(deal, pip);
}

void cm_remove_group_pnote_assoc(cmop, group *g) {
  for (tranche *t : g->gp_pnote_assoc) t->t_pnote = nullptr;
  g->gp_pnote_assoc_mode = 0;
}

void cm_mark_pnote_assoc_tranches(cmop deal) {
  for (int32_t no = 0; no <= deal->max_groupno; ++no) {
    const group *g = cm_group_at(deal, no);
    if (!g) continue;
    for (tranche *t : g->gp_pnote_assoc)
      if (t->t_pnote_group < 1) t->t_pnote_group = g->gp_no + 1;
  }
}

void cm_reconnect_group_pnote_assoc(cmop deal) {
  // A tranche keeps no link to a note of the former list, which may be freed by now.
  for (tranche *t = deal->items.cmo_trp_list; t; t = t->t_next) t->t_pnote = nullptr;
  for (pool *p = deal->run.pools; p; p = p->pi_next)
    for (cmo_pnote *n = p->pi_loanattrp ? p->pi_loanattrp->la_pnote_list : nullptr; n;
         n = n->next)
      if (n->trno >= 1)
        if (tranche *t = cm_tr_lookup(deal, n->trno)) t->t_pnote = n;
  for (int32_t no = 0; no <= deal->top_groupno; ++no) {
    group *g = cm_group_at(deal, no);
    if (!g || g->gp_pnote_assoc.empty() || g->gp_pnote_assoc_mode > 0) continue;
    bool linked = true;
    for (const tranche *t : g->gp_pnote_assoc) linked = linked && t->t_pnote;
    g->gp_pnote_assoc_mode = linked ? static_cast<int32_t>(g->gp_pnote_assoc.size()) : 0;
    if (g->gp_pnote_assoc_mode > 0) deal->grp.cmo_has_fully_associated = 1;
  }
}

void cm_relink_group_pnote_assoc(cmop deal) {
  if (!deal->grp.cmo_has_fully_associated && deal->coll.n_pnote_assoc < 1) return;
  for (int32_t no = 0; no <= deal->top_groupno; ++no)
    if (group *g = cm_group_at(deal, no); g && !g->gp_pnote_assoc.empty())
      cm_remove_group_pnote_assoc(deal, g);
  deal->grp.cmo_has_fully_associated = CMO_PNOTE_RECONNECTING;
  cm_reconnect_group_pnote_assoc(deal);
}

void cm_use_pnote_main_as_collat(cmop deal) {
  const group *main = first_pnote_main_group(deal);
  if (!main) return;
  std::unordered_set<const pool *> placed;
  if (!list_pools(deal, placed)) return;
  pool **slot = &deal->run.pools;
  while (pool *p = *slot) {
    const std::vector<pool *> chain = main_notes_to_place(deal, p, *main, placed);
    if (chain.empty()) {
      slot = &p->pi_next;
      continue;
    }
    slot = replace_in_list(deal, slot, p, chain);
  }
}
