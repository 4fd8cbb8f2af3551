// The credit-enhancement marks of the class credit model (see parser/tranches/credit_marks.h).
//
// The credit records keep what an enhancement covers in two places: its ON list (kinds and
// numbers of groups, blocks, classes and tranches; an ON TRANCHE item is stored as the tranche's
// blocks) and the FOR lists of its claim buckets. The marks read them this way: every claim
// bucket is a bucket of blocks whose FOR blocks are its block list; a bucket without a FOR list
// sends the enhancement to its ON list, and so does an enhancement without claim buckets. An
// enhancement whose buckets all have FOR lists marks those blocks only.
#include "parser/tranches/credit_marks.h"

#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"

namespace {

bool valid_credit(cmop deal, int32_t k) { return k >= 0 && k < deal->items.n_credits; }

// The entity's vector, allocated for every credit (plus one entry) on first use; NULL when the
// allocation fails and the context returns.
uint8_t *marks_of(cmop deal, uint8_t *&v) {
  if (!v) v = cmo_alloc_vector<uint8_t>(deal, deal->items.n_credits + 1);
  return v;
}

bool marked(const uint8_t *v, int32_t k) { return v && v[k] != 0; }

void mark(cmop deal, uint8_t *&v, int32_t k, uint8_t value) {
  if (uint8_t *m = marks_of(deal, v)) m[k] = value;
}

// A compound group's constituents are parts of it and are covered with it. The constituents of
// a subset group are the groups it draws its loans from: covering part of a group's loans does
// not cover the whole group, so a subset group marks only itself and the subset groups over it.
void mark_group(cmop deal, group *g, int32_t k) {
  if (marked(g->grp_credit_enhanced, k)) return;
  mark(deal, g->grp_credit_enhanced, k, 1);
  if (!marked(g->grp_credit_enhanced, k)) return; // no vector: nothing to stop a loop
  for (int16_t i = 0; i < g->gp_nsubgroups && !g->gp_formula; ++i)
    cm_mark_entity_credit_enhanced(deal, k, CMO_MARK_GROUP, g->gp_vsubgroups[i]);
  for (int16_t i = 0; i < g->gp_nsubsetgroups; ++i)
    cm_mark_entity_credit_enhanced(deal, k, CMO_MARK_GROUP, g->gp_vsubsetgroups[i]);
}

// A class marked already has its subtree marked: the descent stops there, so that a class tree
// that lists a class twice is walked once.
void mark_class(cmop deal, classp c, int32_t k) {
  if (marked(c->class_credit_enhanced, k)) return;
  mark(deal, c->class_credit_enhanced, k, 3);
  if (!marked(c->class_credit_enhanced, k)) return;
  for (int32_t i = 0; i < c->class_nsub; ++i)
    if (c->class_vsub[i]) mark_class(deal, c->class_vsub[i], k);
}

void mark_tranche(cmop deal, trp t, int32_t k) {
  mark(deal, t->t_credit_enhanced, k, 4);
  for (const trblk *l = t->t_blocks; l; l = l->next)
    cm_mark_entity_credit_enhanced(deal, k, CMO_MARK_BLOCK, l->blk_no);
}

// The root group of a deal whose root class is ROOTLIST is never reported as covered: the
// ROOTLIST classes take their support group by group.
bool rootlist_root_group(cmop deal, const group *g) {
  const classp root = deal->items.cmo_root_classp;
  return root && root->class_distrib_class == CMO_DISTRIB_ROOTLIST &&
         deal->grp.cmo_root_group == g;
}

// `depth` bounds the descent by the number of group slots, so that groups that list each other
// end the search.
int subgroup_enhanced(cmop deal, group *g, int32_t k, int32_t depth) {
  if (marked(g->grp_credit_enhanced, k)) return 1;
  if (g->gp_nsubgroups == 0 || depth <= 0) return 0;
  if (!g->gp_formula)
    for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
      group *s = cm_resolve_groupno(deal, g->gp_vsubgroups[i]);
      if (!s || !subgroup_enhanced(deal, s, k, depth - 1)) return 0;
    }
  mark(deal, g->grp_credit_enhanced, k, 1);
  for (int16_t i = 0; i < g->gp_nsubsetgroups; ++i)
    cm_mark_entity_credit_enhanced(deal, k, CMO_MARK_GROUP, g->gp_vsubsetgroups[i]);
  return rootlist_root_group(deal, g) ? 0 : 1;
}

// Each top group (listed by no other group, no subset group) that a credit covers through all of
// its constituents.
void mark_covered_top_groups(cmop deal, int32_t k) {
  for (int32_t n = 0; n <= deal->max_groupno; ++n) {
    group *g = cm_group_at(deal, n);
    if (g && g->gp_nparents == 0 && !g->gp_formula) cm_set_group_subgroup_enhanced(deal, g, k);
  }
}

void mark_on_list(cmop deal, const cmo_credit *cr) {
  const int32_t k = cr->cr_number;
  bool group_seen = false;
  for (int32_t i = 0; i < cr->cr_n_on; ++i) {
    cm_mark_entity_credit_enhanced(deal, k, cr->cr_on_types[i], cr->cr_on_numbers[i]);
    group_seen |= cr->cr_on_types[i] == CMO_ON_COLLAT;
  }
  if (group_seen) mark_covered_top_groups(deal, k);
}

void mark_credit(cmop deal, const cmo_credit *cr) {
  const int32_t k = cr->cr_number;
  if (!valid_credit(deal, k)) return;
  bool to_on_list = cr->cr_claim_buckets == nullptr;
  for (const cmo_claim_bucket *b = cr->cr_claim_buckets; b && !to_on_list; b = b->cbt_next) {
    if (b->cbt_n_for_blocks == 0) {
      to_on_list = true;
      break;
    }
    for (int32_t i = 0; i < b->cbt_n_for_blocks; ++i)
      if (blkp fb = b->cbt_for_blocks[i]) mark(deal, fb->blk_credit_enhanced, k, 2);
  }
  if (to_on_list) mark_on_list(deal, cr);
}

// Combine types whose combined class's first block shares the combining block's marks.
bool shares_marks_back(uint8_t type) {
  return type == CMO_COMBINE_CURRENCY || type == CMO_COMBINE_FREQUENCY ||
         type == CMO_COMBINE_FIXFLT;
}

blkp first_block(const cmo_class *c) {
  return c && c->class_nblocks > 0 ? c->class_vblocks[0] : nullptr;
}

} // namespace

void cm_mark_entity_credit_enhanced(cmop deal, int32_t k, int32_t kind, int32_t number) {
  if (!valid_credit(deal, k)) return;
  switch (kind) {
  case CMO_MARK_GROUP:
    if (group *g = cm_resolve_groupno(deal, number)) mark_group(deal, g, k);
    return;
  case CMO_MARK_BLOCK:
    if (blkp b = cmo_blockno_p(deal, number)) mark(deal, b->blk_credit_enhanced, k, 2);
    return;
  case CMO_MARK_CLASS:
    if (classp c = cm_resolve_classno(deal, number)) mark_class(deal, c, k);
    return;
  case CMO_MARK_TRANCHE:
    if (trp t = cmo_trancheno_p(deal, number)) mark_tranche(deal, t, k);
    return;
  default:
    return;
  }
}

int cm_set_group_subgroup_enhanced(cmop deal, group *g, int32_t k) {
  if (!g || !valid_credit(deal, k)) return 0;
  return subgroup_enhanced(deal, g, k, deal->max_groupno + 1);
}

void cm_propagate_support_credits(cmop deal, cmo_class *c) {
  if (!c) return;
  for (int16_t i = 0; i < c->class_nsupport_credits; ++i)
    if (const cmo_credit *cr = c->class_vsupport_credits[i])
      cm_mark_entity_credit_enhanced(deal, cr->cr_number, CMO_MARK_CLASS, c->class_no);
  for (int32_t i = 0; i < c->class_nsub; ++i) cm_propagate_support_credits(deal, c->class_vsub[i]);
}

void cm_mark_credit_enhancements(cmop deal) {
  const cmo_items &it = deal->items;
  if (it.n_credits <= 0) return;
  for (int32_t i = 0; i < it.n_credits && it.credits[i]; ++i) mark_credit(deal, it.credits[i]);
  if (it.cmo_root_classp) cm_propagate_support_credits(deal, it.cmo_root_classp);
}

void cm_mark_block_credits(cmop deal, block *b, const group *g) {
  const int32_t n = deal->items.n_credits;
  const classp c = b->blk_classp;
  const classp m = c && c->class_ncombine > 0 ? c->class_vcombine[0] : nullptr;
  const blkp m_first = first_block(m);
  const blkp single_first = c && c->class_ncombine == 1 ? m_first : nullptr;
  for (int32_t k = 0; k < n; ++k) {
    uint8_t value = 0;
    if (g && marked(g->grp_credit_enhanced, k)) value = 1;
    else if (c && marked(c->class_credit_enhanced, k)) value = 3;
    else if (m && marked(m->class_credit_enhanced, k)) value = m->class_credit_enhanced[k];
    else if (single_first && marked(single_first->blk_credit_enhanced, k))
      value = single_first->blk_credit_enhanced[k];
    if (value) mark(deal, b->blk_credit_enhanced, k, value);
    if (!marked(b->blk_credit_enhanced, k)) continue;
    if (m_first && m_first != b && shares_marks_back(c->class_combine_type) &&
        !marked(m_first->blk_credit_enhanced, k))
      mark(deal, m_first->blk_credit_enhanced, k, b->blk_credit_enhanced[k]);
  }
}
