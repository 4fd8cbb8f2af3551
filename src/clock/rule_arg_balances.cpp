// Balances of rule-argument sections.
#include "clock/rule_arg_balances.h"

#include "deal/errors/errdie.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"

// Walks a linked list of coded rule arguments up to THEN, adding up the balances of the blocks and
// classes named there or the principal paid to its blocks. The balance walk gathers into one
// section_sums, whose flags decide after the loop whether the sums stand, become the
// collection-only mark or raise an error.
const char CMO_MSG_COLLECTION_WITH_BLOCKS[] = "COLLECTION mustn't be with reg blocks";

namespace {

// The original sum of a section that holds only a COLLECTION block.
constexpr double kCollectionOnly = -10000000.0;

bool is_key(int32_t code, int32_t k) { return code == pra_argkey_code(k); }

bool is_hold(int32_t code) {
  return is_key(code, ARGKEY_HOLD_PLUS) || is_key(code, ARGKEY_HOLD_MINUS) ||
         is_key(code, ARGKEY_HOLD);
}

// -n names class n; the special argument codes lie at -9990 and below.
bool is_class(int32_t code) { return code < 0 && code > PRA_CODE_EMPTY; }

struct section_sums {
  double orig = 0.0;
  double cur = 0.0;
  bool collection = false;
  bool regular = false;
};

// The original balance is the class's own figure, the current one is built from its blocks: a
// class original of 100 with blocks at 60 and a notional 100 adds 100 and 60.
void add_class(cmop deal, int32_t number, section_sums &s) {
  const classp c = cm_resolve_classno(deal, number);
  if (!c) return;
  s.orig += c->class_origbal;
  for (int32_t i = 0; i < c->class_nblocks; ++i) {
    const blkp b = c->class_vblocks ? c->class_vblocks[i] : nullptr;
    if (b && !b->blk_notional) s.cur += b->blk_curbal;
  }
  s.regular = true;
}

void add_block(cmop deal, int32_t number, section_sums &s) {
  const blkp b = cmo_blockno_p(deal, number);
  if (!b) return;
  if (b->blk_collection) {
    s.collection = true;
    return;
  }
  // Set before the notional test, so a notional block adds no balance but still clashes with a
  // COLLECTION block.
  s.regular = true;
  if (b->blk_notional) return;
  s.orig += b->blk_origbal;
  s.cur += b->blk_curbal;
}

} // namespace

prap *agg_arg_blk_bal(cmop deal, prap *arg, double *orig, double *cur, int32_t, int32_t) {
  section_sums s;
  prap *next = nullptr;
  for (prap *p = arg; p; p = p->pra_next) {
    const int32_t code = p->pra_code;
    if (is_key(code, ARGKEY_THEN)) {
      next = p->pra_next;
      break;
    }
    if (is_hold(code)) {
      // Stops on the operand and lets the loop step past it; at the end of the list p must stay
      // put, or the loop's step would read through null.
      if (p->pra_next) p = p->pra_next;
    } else if (is_class(code)) {
      add_class(deal, -code, s);
    } else if (code >= 1 && code <= deal->items.cmo_nblocks) {
      add_block(deal, code, s);
    }
  }
  if (s.collection && !s.regular) s = {kCollectionOnly, 0.0, true, false};
  *orig = s.orig;
  *cur = s.cur;
  if (s.collection && s.regular) cm_errdie(deal, 0, nullptr, CMO_MSG_COLLECTION_WITH_BLOCKS, "", "");
  return next;
}

// Exact equality holds because the mark is assigned, not summed; test it before doing arithmetic
// on the value.
bool cm_agg_is_collection_only(double orig) { return orig == kCollectionOnly; }

double agg_arg_blk_princpmt(cmop deal, const prap *arg) {
  double sum = 0.0;
  for (const prap *p = arg; p; p = p->pra_next) {
    const int32_t code = p->pra_code;
    if (is_key(code, ARGKEY_THEN)) break;
    if (is_hold(code)) {
      if (p->pra_next) p = p->pra_next;
      continue;
    }
    if (is_key(code, ARGKEY_ORIGINAL_RATIO) || is_key(code, ARGKEY_PRO_RATA)) continue;
    // Codes are not range-checked or expanded into classes here, unlike in agg_arg_blk_bal.
    const blkp b = cmo_blockno_p(deal, code);
    if (b) sum += b->blk_prin_paid;
  }
  return sum;
}
