// The carrying of collateral marks (see deal/items/collat_flags_merge.h).
#include "deal/items/collat_flags_merge.h"

#include <cstdint>

void cm_propagate_collat_flags(const cmo *from, cmop to) {
  // The loan-kind marks (ARM, serviced, step-up loans), the keyword marks (balloons, megas,
  // yield maintenance, prepayment penalties), commercial properties, and the balloon bit set.
  static constexpr uint8_t cmo_collat_fields::*kMarks[] = {
      &cmo_collat_fields::has_balloon,          &cmo_collat_fields::has_arm_collat,
      &cmo_collat_fields::cmo_coll_has_arm,     &cmo_collat_fields::cmo_coll_has_piserv_info,
      &cmo_collat_fields::has_mega_pools,       &cmo_collat_fields::has_ym_penalty,
      &cmo_collat_fields::has_prepay_penalties, &cmo_collat_fields::has_properties,
      &cmo_collat_fields::balloon_presence,
  };
  for (auto mark : kMarks) to->coll.*mark |= from->coll.*mark;
  to->run.cmo_coll_has_balloons |= from->run.cmo_coll_has_balloons;
  to->run.stepup_flag |= from->run.stepup_flag;
}
