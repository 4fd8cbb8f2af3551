/*
 * Numbers the blocks of a credit deal's class tree from the most junior ground class upwards,
 * carries the numbers over to the tranches, and compares the shortfall settings of combined
 * classes with those of their members. Two counters, one for all ground classes and one for those
 * with balance left, are passed by pointer through the recursion, so each ground class continues
 * where the one before it stopped. The blocks have to be stamped before the tranches read them.
 * The settings check is independent of the positions but needs the top-class vector to be built.
 */
#include "parser/validation/class_tree_positions.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "parser/tranches/block_keywords.h"
#include "parser/tranches/block_paid_down.h"
#include "parser/tranches/class_keywords.h"
#include "parser/tranches/class_support.h"
#include "parser/validation/class_tree_senior.h"

const char CMO_MSG_COMBINED_EARN_INT_DIFFERS[] =
    "Class %s SHORTFALL_EARN_INT %s value (%s=%s) is different than value (%s) for its "
    "COMBINE_CLASSES %s";
const char CMO_MSG_COMBINED_PAYBACK_DIFFERS[] =
    "Class %s SHORTFALL_PAYBACK %s value (%s=%s) is different than value (%s) for its "
    "COMBINE_CLASSES %s";

namespace {

constexpr int32_t kLevelLight = 20;
constexpr uint8_t kUncapping = 10; // the UNCAPPING combine type

const char *name(const cmo_class *c) { return cm_longname(&c->class_name); }

// Paid off: no balance left of a block that had one.
bool paid_off(const block *b) {
  // A block whose original balance was already below the limit does not count as paid off, so it
  // still gets an outstanding position.
  return b->blk_curbal < CMO_PAID_DOWN_BALANCE && b->blk_origbal >= CMO_PAID_DOWN_BALANCE;
}

int32_t stamp_ground_class(const cmo_class *c, int16_t *outstanding, int16_t *position) {
  bool any_outstanding = false;
  for (int16_t i = 0; i < c->class_nblocks; ++i) {
    block *b = c->class_vblocks[i];
    if (!b) continue;
    // Stamped before the paid-off test, so paid-off blocks also get a loss position; their
    // outstanding position is left untouched. All blocks of one ground class share the same
    // numbers.
    b->blk_loss_pos = *position;
    if (paid_off(b)) continue;
    b->blk_loss_outstanding_pos = *outstanding;
    any_outstanding = true;
  }
  ++*position;
  // Take ground classes A, B and C, where all blocks of B are paid off. C gets position 1 and
  // outstanding 1, B gets position 2 only, and A gets position 3 and outstanding 2.
  if (!any_outstanding) return 0;
  ++*outstanding;
  return 1;
}

// The more junior of two positions, where 0 (no position yet, or a block without one) gives way
// to the block's value.
int16_t junior_of(int16_t tranche_pos, int16_t block_pos) {
  // Lower numbers are more junior: a tranche at 0 that meets blocks at 3 and then 2 goes to 3 and
  // ends at 2.
  return tranche_pos == 0 || block_pos < tranche_pos ? block_pos : tranche_pos;
}

const char *value_word(const char *const *words, uint8_t code) {
  // The word tables are read only up to code 4; a higher code prints as question marks instead of
  // reading past them.
  return code <= 4 ? words[code] : "??";
}

struct setting {
  // Pointers to members let one routine check both settings; the second array tells whether a
  // value was given or defaulted.
  const uint8_t (cmo_class::*values)[CMO_N_SHORTFALL_KINDS];
  const uint8_t (cmo_class::*given)[CMO_N_SHORTFALL_KINDS];
  const char *const *words;
  const char *message;
};

void check_setting(cmop deal, const cmo_class *c, const setting &s) {
  for (int32_t kind = 0; kind < CMO_N_SHORTFALL_KINDS; ++kind) {
    if (kind == CMO_SHORTFALL_COUPONCAP && c->class_combine_type == kUncapping) continue;
    uint8_t agreed = 0;
    bool first = true, differ = false;
    for (int16_t i = 0; i < c->class_ncombine; ++i) {
      const cmo_class *m = c->class_vcombine[i];
      if (!m) continue;
      const uint8_t v = (m->*s.values)[kind];
      // Each member is compared with the one before it, and differ stays set once raised. Values
      // 1, 2, 2 therefore count as different although the last two agree.
      differ = differ || (!first && v != agreed);
      agreed = v;
      first = false;
    }
    const uint8_t own = (c->*s.values)[kind];
    // Nothing is reported when no member is present, when the members disagree among themselves,
    // or when their common value is the class's own.
    if (first || differ || agreed == own) continue;
    cm_graded_errdief(deal, kLevelLight, s.message, name(c), shortfall_name_list[kind],
                      (c->*s.given)[kind] ? "Explicit" : "Default", value_word(s.words, own),
                      value_word(s.words, agreed), exchange_types[c->class_combine_type]);
  }
}

} // namespace

int32_t cm_calc_loss_position(cmop deal, classp c, int16_t *outstanding, int16_t *position) {
  // Restarts the counters for each tree, whatever the caller passed in; deeper calls keep
  // counting.
  if (!c->class_parent) *outstanding = *position = 1;
  if (c->class_nsub <= 0) return stamp_ground_class(c, outstanding, position);
  int32_t first = 0;
  // Goes from the last subclass to the first because the last is the most junior. The result is
  // overwritten each time, so the one left is that of the first subclass present.
  for (int32_t i = c->class_nsub - 1; i >= 0; --i)
    if (classp s = c->class_vsub[i]) first = cm_calc_loss_position(deal, s, outstanding, position);
  return first;
}

void cm_set_loss_positions(cmop deal) {
  classp root = deal->items.cmo_root_classp;
  if (!root || !deal->hdr.credit_deal) return;
  int16_t outstanding = 1, position = 1;
  cm_calc_loss_position(deal, root, &outstanding, &position);
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (t->t_kind != CMO_TK_ORDINARY && t->t_kind != CMO_TK_EXCHANGE) continue;
    for (const trblk *n = t->t_blocks; n; n = n->next) {
      // A tranche's link may hold the block itself or only its number, which is then looked up; a
      // block that cannot be found is skipped.
      const block *b = n->blk ? n->blk : cmo_blockno_p(deal, n->blk_no);
      if (!b) continue;
      t->t_loss_pos = junior_of(t->t_loss_pos, b->blk_loss_pos);
      t->t_loss_outstanding_pos = junior_of(t->t_loss_outstanding_pos, b->blk_loss_outstanding_pos);
      // Done block by block, so one tranche can be checked, and reported, several times.
      cm_check_super_senior_support(deal, t, b);
    }
  }
}

void cm_check_combined_class_shortfall_settings(cmop deal) {
  // Tests the level up front, so the walk over the top classes is skipped when its messages would
  // not apply.
  if (deal->parent || !cm_errchk_applies(deal, kLevelLight)) return;
  const setting earn{&cmo_class::class_shortfalls_earn_int, &cmo_class::class_shortfalls_earn_int_set,
                     short_earn_interest, CMO_MSG_COMBINED_EARN_INT_DIFFERS};
  const setting payback{&cmo_class::class_shortfalls_payback,
                        &cmo_class::class_shortfalls_payback_set, short_payback_flags,
                        CMO_MSG_COMBINED_PAYBACK_DIFFERS};
  const cmo_items &it = deal->items;
  for (int32_t i = 0; i < it.cmo_ntop_classes && it.cmo_vtop_classes[i]; ++i) {
    const cmo_class *c = it.cmo_vtop_classes[i];
    if (c->class_ncombine <= 0) continue;
    check_setting(deal, c, earn);
    check_setting(deal, c, payback);
  }
}
