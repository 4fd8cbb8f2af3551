// The usage flags of COLL() items and their LAGMON permission.
#include "symbols/collateral/coll_usage.h"

#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"

namespace {

// The bits of the usage word by item code; 0 for items without one.
uint32_t usage_bits(int32_t item) {
  // The codes are positions in the item enum of coll_values.cpp: 58 is XRS_IO_RATE and 76 is
  // N_UNITS. A change of that order must be carried into this switch and the item tests below.
  switch (item) {
  case 58: return CMO_COLL_SYM_XRS_IO_RATE;
  case 59: return CMO_COLL_SYM_XRS_IO_RATE | CMO_COLL_SYM_END_XRS_IO_RATE;
  case 60: case 61: case 62: return CMO_COLL_SYM_FORBEARANCE;
  case 63: return CMO_COLL_SYM_UNADVANCED_INTLOSS;
  case 66: case 67: return CMO_COLL_SYM_COUPON_CAP_SHORT;
  case 64: return CMO_COLL_SYM_ADVANCED_PRINC;
  case 76: return CMO_COLL_SYM_N_UNITS;
  case 10: return CMO_COLL_SYM_WAL_PRINC;
  default: return 0;
  }
}

bool lagmon_allowed(int32_t item) {
  switch (item) {
  case 0: case 1: case 13: case 14: case 15: case 16: case 21: case 22: case 23: case 25:
  case 26: case 27: case 39: case 40:
    return true;
  default:
    return (item >= 3 && item <= 9) || (item >= 46 && item <= 56) || (item >= 60 && item <= 67) ||
           (item >= 72 && item <= 76);
  }
}

// Existing groups get their payment-in-kind vectors once the deal reads one.
void setup_pik_groups(cmop deal) {
  // The bound is inclusive, and numbers that have no group are skipped.
  for (int32_t n = 0; n <= deal->top_groupno; ++n)
    if (cm_group_at(deal, n)) cm_setup_group(deal, n);
}

} // namespace

void cm_setup_parsing_flags_coll(cmop deal, int32_t item, int32_t *lagmon_ok) {
  cmo_items &it = deal->items;
  // Bits are only ever added here, since one word collects the needs of the whole deal. The
  // evaluator later tests some of them, such as the WAL_PRINC and N_UNITS bits, before it reads a
  // value.
  it.coll_need_flags |= usage_bits(item);
  cmo_symbol_fields &s = deal->syms;
  if (item == 39 || item == 42) s.uses_new_def_amt = 1;
  if (item == 73) s.uses_forb_new_def_amt = 1;
  if (item == 42) s.uses_default_accum = 1;
  if (item == 41) s.uses_liquidate_accum = 1;
  if (item == 6 || item == 9) s.uses_coll_bal = 1;
  // Testing the bit before setting it means only the first of these items walks the groups; later
  // ones find it set.
  if ((item == 46 || item == 47 || item == 48) && !(it.coll_need_flags & CMO_COLL_SYM_PIK)) {
    it.coll_need_flags |= CMO_COLL_SYM_PIK;
    setup_pik_groups(deal);
  }
  *lagmon_ok = lagmon_allowed(item) ? 1 : 0;
}
