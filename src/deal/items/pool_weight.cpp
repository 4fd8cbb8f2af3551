// The weight of a pool line in the deal's sums.
#include "deal/items/pool_weight.h"

#include "deal/items/pools.h"

namespace {

constexpr int8_t kOrdinary = 0;
constexpr int8_t kShort = 2;
// Same number as kShort, but a code of part_code, not of cmpiserv_ref_kind.
constexpr int8_t kNegativeParticipation = 2;

} // namespace

double cm_pool_base_weight(const cmo *deal, const pool *pip) {
  if (!deal->coll.collat_adjust) return 1.0;
  const cmpiserv *s = pip->pi_cmpiservp;
  if (!s) return 1.0;
  const double sign = s->cmpiserv_ref_kind == kOrdinary ? 1.0
                      : s->cmpiserv_ref_kind == kShort  ? -1.0
                                                        : 0.0;
  // The rate counts only with a positive currency index: a SHORT line with index 3 and rate 1.25
  // weighs -1.25, with index 0 just -1.
  return s->cmpiserv_swap_currency > 0 ? sign * s->cmpiserv_swap_rate : sign;
}

double cm_pool_participation_weight(const cmo *deal, const pool *pip) {
  if (!deal->grp.cmo_pool_participation) return 1.0;
  const pi_participation &p = pip->pi_part;
  const double sign = p.part_code == 0 ? 1.0 : p.part_code == kNegativeParticipation ? -1.0 : 0.0;
  // Code 2 with fraction 0.25 gives -0.25; without the flag the stored fraction is ignored and it
  // gives -1.
  return sign * (p.part_has_fraction ? p.part_fraction : 1.0);
}
