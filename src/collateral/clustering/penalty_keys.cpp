// The penalty-type summary of a prepayment-penalty schedule.
#include "collateral/clustering/penalty_keys.h"

int32_t ym_vecttype(const ymp *ym, int32_t s) {
  const int32_t n = ym->ym_n;
  if (n <= 0 || !ym->ym_flags) return 0;
  const int32_t *type = ym->ym_flags;
  int32_t v = n == 1 ? type[1] : s >= 0 && s <= n ? type[s] : 0;
  bool mixed = false;
  for (int32_t p = (s < 0 ? 0 : s) + 1; p <= n; ++p) {
    if (type[p] != v && p != n && type[p] != 0) mixed = true;
    v |= type[p];
  }
  if (ym->free_from <= 0) v += CM_YM_NO_END;
  if (mixed) v += CM_YM_MIXED;
  return v;
}
