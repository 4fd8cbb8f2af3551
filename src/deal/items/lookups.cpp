// Record look-ups by number, the long-name reader and the membership tests over the class and
// group trees (see deal/items/lookups.h).
#include "deal/items/lookups.h"

#include <cstring>

#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/runstate/run_fields.h"
#include "deal/threads/thread_control.h"
#include "deal/threads/traversal_slots.h"

namespace {

constexpr const char *kSchedMiss = "CMO_SCHEDNO_P: vsched==NULL, sched# not found";
constexpr const char *kClassMiss = "CMO_CLASSNO_P: vclasses==NULL, class# not found";
constexpr const char *kBlockMiss = "CMO_BLOCKNO_P: vblocks==NULL, blk# not found";
constexpr const char *kTrancheMiss = "CMO_TRANCHENO_P: vtranches==NULL, trno not found";

// Tranche kind of EXCHANGE tranches, whose blocks count like bond blocks.
constexpr int8_t kTrkindExchange = 9;

blkp block_walk(blkp from, int32_t number) {
  for (blkp b = from; b; b = b->blk_next)
    if (b->blk_no == number) return b;
  return nullptr;
}

} // namespace

schedp cmo_schedno_p(cmop deal, int32_t number) {
  for (schedp s = deal->items.schedules; s; s = s->s_next)
    if (s->s_no == number) return s;
  cm_errdieno(deal, kSchedMiss, number);
  return nullptr;
}

classp cmo_classno_p(cmop deal, int32_t number) {
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next)
    if (c->class_no == number) return c;
  cm_errdieno(deal, kClassMiss, number);
  return nullptr;
}

// Numbers inside the vector's length are the callers' business; a number at or beyond its end
// (a block added after the vector was built) starts its walk at the next-to-last entry, which is
// usually just before the blocks added later.
blkp cmo_blockno_p(cmop deal, int32_t number) {
  const int32_t len = deal->items.cmo_nblkp_vect;
  if (len >= 1 && number >= len && deal->items.cmo_blkp_vect) {
    if (blkp start = deal->items.cmo_blkp_vect[len - 1])
      if (blkp b = block_walk(start, number)) return b;
  }
  if (blkp b = block_walk(deal->items.cmo_blkp_list, number)) return b;
  cm_errdieno(deal, kBlockMiss, number);
  return nullptr;
}

// Tranche numbers are 16-bit quantities: the stored number is compared sign-extended.
trp cmo_trancheno_p(cmop deal, int32_t number) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (static_cast<int32_t>(static_cast<int16_t>(t->t_trno)) == number) return t;
  cm_errdieno(deal, kTrancheMiss, number);
  return nullptr;
}

const char *cm_longname(const cmo_itemname *field) {
  const char *text = field->text;
  if (text[0] != '@') return text;
  const size_t len = strnlen(text + 1, CMO_ITEMNAME_SIZE - 2);
  if (len + 2 >= CMO_ITEMNAME_SIZE || text[len + 2] != '@') return text;
  return field->longname ? field->longname : text;
}

classp cm_resolve_classno(cmop deal, int32_t number) {
  if (number < 1 || number > deal->items.cmo_nclasses) {
    cm_class_errdieno(deal, number);
    return nullptr;
  }
  if (deal->items.cmo_vclasses && number <= deal->items.cmo_nvclasses)
    return deal->items.cmo_vclasses[number];
  return cmo_classno_p(deal, number);
}

group *cm_group_at(const cmo *deal, int32_t number) {
  if (number < 0 || number > deal->top_groupno || !deal->v_groups) return nullptr;
  return deal->v_groups[number];
}

group *cm_resolve_groupno(cmop deal, int32_t number) {
  group *g = cm_group_at(deal, number);
  if (!g) cm_group_errdieno(deal, number);
  return g;
}

int cm_class_is_in_class(cmop deal, int32_t a, int32_t b) {
  const classp root = deal->items.cmo_root_classp;
  if (root && b == root->class_no) {
    const classp ca = cm_resolve_classno(deal, a);
    return ca ? ca->class_in_root_tree : 0;
  }
  if (a == b) return 1;
  const classp cb = cm_resolve_classno(deal, b);
  if (!cb) return 0;
  for (int32_t i = 0; i < cb->class_nsub; ++i)
    if (cm_class_is_in_class(deal, a, cb->class_vsub[i]->class_no)) return 1;
  return 0;
}

int cm_block_is_in_class(cmop deal, int32_t blockno, int32_t classno) {
  const classp c = cm_resolve_classno(deal, classno);
  if (!c) return 0;
  for (int32_t i = 0; i < c->class_nblocks; ++i)
    if (c->class_vblocks[i] && c->class_vblocks[i]->blk_no == blockno) return 1;
  return 0;
}

namespace {

// The group test when A is a subset-kind group that B (not a subset group) may hold.
int subset_a_in_b(cmop deal, const group *ga, const group *gb, int32_t a, int32_t b) {
  for (int16_t i = 0; i < ga->gp_nsubgroups; ++i) {
    if (cm_group_is_in_groupX(deal, ga->gp_vsubgroups[i], b, 0)) continue;
    if (!ga->gp_formula) return 0;
    for (int16_t j = 0; j < gb->gp_nsubgroups; ++j) {
      const int32_t t = gb->gp_vsubgroups[j];
      if (t == a || cm_group_is_in_groupX(deal, a, t, 0)) return 1;
    }
    return 0;
  }
  return 1;
}

bool first_note_names_equal(const group *x, const group *y) {
  return x->gp_npnote_names > 0 && y->gp_npnote_names > 0 && x->gp_pnote_names &&
         y->gp_pnote_names && std::strcmp(x->gp_pnote_names[0], y->gp_pnote_names[0]) == 0;
}

} // namespace

int cm_group_is_in_groupX(cmop deal, int32_t a, int32_t b, int lookthrough) {
  if (b == 0 || a == b) return 1;
  const group *gb = cm_resolve_groupno(deal, b);
  if (!gb) return 0;
  const group *ga = cm_resolve_groupno(deal, a);
  if (!ga) return 0;
  if (gb->gp_formula) {
    if (lookthrough)
      for (int16_t i = 0; i < gb->gp_nsubgroups; ++i)
        if (cm_group_is_in_groupX(deal, a, gb->gp_vsubgroups[i], 0)) return 1;
    return gb->gp_kind == CMO_GROUP_PNOTE_MAIN && ga->gp_kind == CMO_GROUP_PNOTE &&
                   first_note_names_equal(gb, ga)
               ? 1
               : 0;
  }
  if (ga->gp_kind != CMO_GROUP_ORDINARY) return subset_a_in_b(deal, ga, gb, a, b);
  for (int16_t i = 0; i < gb->gp_nsubgroups; ++i) {
    const int32_t t = gb->gp_vsubgroups[i];
    if (t == a || cm_group_is_in_groupX(deal, a, t, lookthrough)) return 1;
  }
  return gb->g_assoc && (gb->g_assoc[a] & 2) ? 1 : 0;
}

namespace {

// The sub-group search of cm_block_is_in_group. `depth` bounds the search by the number of
// groups, so that groups listed in each other end the search instead of the stack.
int block_in_group_below(cmop deal, const blkp block, int32_t groupno, int32_t depth) {
  if (groupno == 0 || block->blk_groupno == groupno) return 1;
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g || depth <= 0) return 0;
  if (g->gp_kind != CMO_GROUP_ORDINARY || cm_group_is_ground(g)) return 0;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i)
    if (block_in_group_below(deal, block, g->gp_vsubgroups[i], depth - 1)) return 1;
  return 0;
}

} // namespace

int cm_block_is_in_group(cmop deal, blkp block, int32_t groupno) {
  return block_in_group_below(deal, block, groupno, deal->top_groupno + 1);
}

namespace {

// The expansion of the tranches of K's own member blocks.
int expand_member_blocks(const classp k, int32_t **cursor, int32_t room, int select) {
  int32_t last = -1;
  for (int16_t i = 0; i < k->class_nblocks; ++i) {
    const blkp b = k->class_vblocks[i];
    if (!b) continue;
    if (select && !((b->blk_declared != 0 || b->blk_tr_kind == kTrkindExchange) && !(b->blk_flags & 1)))
      continue;
    if (!b->blk_trp) continue;
    const int32_t trno = b->blk_trp->t_trno;
    if (trno == last) continue;
    if (room <= 0) return 1;
    --room;
    *(*cursor)++ = trno;
    last = trno;
  }
  return 0;
}

} // namespace

// A full output inside a sub-class is passed up as a failure, so that a caller never takes a
// cut list for the whole class; and when the levels run out above a class that still has
// sub-classes the expansion fails rather than putting that class's number among tranche numbers.
int cm_expand_class_to_tranches(cmop deal, classp k, int32_t **cursor, int32_t levels,
                                int32_t room, int select) {
  if (k->class_nsub > 0) {
    if (levels <= 0) return 1;
    const int32_t *const start = *cursor;
    for (int32_t i = 0; i < k->class_nsub; ++i) {
      classp s = k->class_vsub[i];
      if (select && (s->class_flags & 1)) continue;
      if (s->class_combined_into && s->class_combined_into->class_combine_type != CMO_COMBINE_PNOTE)
        s = s->class_combined_into;
      const int32_t used = static_cast<int32_t>(*cursor - start);
      if (cm_expand_class_to_tranches(deal, s, cursor, levels - 1, room - used, select)) return 1;
    }
    return 0;
  }
  return expand_member_blocks(k, cursor, room, select);
}

namespace {

bool threaded(cmop deal, const cmo_traverse_guard *guard) {
  return deal->thctrl && deal->thctrl->mode != CMOTH_MODE_OFF && deal->envp &&
         guard != &deal->envp->traverse;
}

} // namespace

void cm_traverse_get_recursion_slots(cmop deal, cmo_traverse_guard *guard, int32_t n) {
  if (threaded(deal, guard)) cm_thread_lend_traverse_columns(deal, guard, n);
}

void cm_traverse_release_recursion_slots(cmop deal, cmo_traverse_guard *guard) {
  if (threaded(deal, guard)) cm_thread_take_back_traverse_columns(deal, guard);
}
