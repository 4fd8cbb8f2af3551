// The pass-through notes of a pool (see clock/pnote_pools.h).
#include "clock/pnote_pools.h"

#include <cstring>

#include "deal/items/property_note_lists.h"

namespace {

// The first note of the pool's list tagged `name` before the pool's own note, or NULL.
const cmo_pnote *note_tagged(const cmo_pnote *first, const pool *pip, const char *name) {
  for (const cmo_pnote *n = first; n && n->pip != pip; n = n->next)
    if (n->tag && std::strcmp(n->tag, name) == 0) return n;
  return nullptr;
}

const cmo_pnote *own_notes(const pool *pip) {
  return pip->pi_loanattrp ? pip->pi_loanattrp->la_pnote_list : nullptr;
}

// Whether the deal reads a pool record as the loan of its pool list that it stands for: only
// when the deal runs in settings mode and its CDI section asks for loan matching.
bool matches_loans(cmop deal) {
  return deal && deal->syms.settings_mode && deal->hdr.cdi_loan_matching;
}

// The loan of the deal's pool list that the pool record stands for: the first with its name and,
// when that loan is backed by a child deal, its child tranche; NULL when none.
const pool *matched_loan(cmop deal, const pool *pip) {
  for (const pool *p = deal->run.pools; p; p = p->pi_next) {
    if (std::strncmp(p->pi_pnum, pip->pi_pnum, CMO_PI_NAME_SIZE) != 0) continue;
    if (p->pi_cmop && std::strncmp(p->pi_pooltype, pip->pi_pooltype, CMO_PI_NAME_SIZE) != 0)
      continue;
    return p;
  }
  return nullptr;
}

} // namespace

pool *cm_find_pnote_pip(cmop deal, const pool *pip, int32_t count, const char *const *names,
                        int32_t *start) {
  if (!names) return nullptr;
  const cmo_pnote *first = own_notes(pip);
  // A pool record without notes of its own takes those of the loan it stands for, which is
  // then the pool whose own note ends each search.
  if (!first && matches_loans(deal))
    if (const pool *loan = matched_loan(deal, pip)) {
      first = own_notes(loan);
      pip = loan;
    }
  for (int32_t i = start ? *start : 0; first && i < count; ++i) {
    if (!names[i]) continue;
    if (const cmo_pnote *n = note_tagged(first, pip, names[i])) {
      if (start) *start = i + 1;
      return n->pip;
    }
  }
  if (start) *start = count;
  return nullptr;
}

bool cm_pnote_group_takes_pip(cmop deal, const pool *pip, const group &g) {
  return !cm_is_pnote_pool(pip) &&
         !cm_find_pnote_pip(deal, pip, g.gp_npnote_names, g.gp_pnote_names);
}

std::vector<pool *> cm_group_pnote_pips(cmop deal, pool *pip, const group &g) {
  std::vector<pool *> out;
  if (g.gp_npnote_names < 1) {
    out.push_back(pip);
    return out;
  }
  int32_t next = 0;
  for (pool *n = cm_find_pnote_pip(deal, pip, g.gp_npnote_names, g.gp_pnote_names, &next); n;
       n = cm_find_pnote_pip(deal, pip, g.gp_npnote_names, g.gp_pnote_names, &next)) {
    out.push_back(n);
    if (n == pip) return out;
  }
  if (out.empty() && !cm_is_pnote_pool(pip)) out.push_back(pip);
  return out;
}
