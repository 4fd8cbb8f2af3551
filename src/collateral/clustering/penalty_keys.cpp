// The penalty-type summary of a prepayment-penalty schedule.
#include "collateral/clustering/penalty_keys.h"

#include <algorithm>

#include "collateral/clustering/cluster_strids.h"
#include "deal/errors/graded_errors.h"

// Reduces a prepayment-penalty schedule to one integer, so that pools can be compared by their
// penalties. The type summary is computed first and can itself be the key; otherwise the
// schedule's vectors are numbered in the caller's table and that id is packed with the end period
// and the age.
const char CM_MSG_CLUSTER_LARGE_VECTID[] =
    "Internal error: unexpectedly large vectid during clustering %d";

namespace {

constexpr int32_t kMaxVectid = 512;

} // namespace

bool cm_ym_plain_type(int32_t t) {
  return t == CMO_YM_PCT || t == CMO_YM_ORIGBAL_PCT || t == CMO_YM_YM;
}

int32_t ym_vecttype(const ymp *ym, int32_t s) {
  const int32_t n = ym->ym_n;
  if (n <= 0 || !ym->ym_flags) return 0;
  const int32_t *type = ym->ym_flags;
  int32_t v = n == 1 ? type[1] : s >= 0 && s <= n ? type[s] : 0;
  bool mixed = false;
  for (int32_t p = (s < 0 ? 0 : s) + 1; p <= n; ++p) {
    // Types 4, 4, 5, 5 from period 0 are mixed at period 2 and give 5 + 0x400, which is no longer
    // a plain type.
    if (type[p] != v && p != n && type[p] != 0) mixed = true;
    v |= type[p];
  }
  if (ym->free_from <= 0) v += CM_YM_NO_END;
  if (mixed) v += CM_YM_MIXED;
  return v;
}

int32_t ym_clusterid(cmop deal, cluster_strid &table, const pool *pip) {
  const ymp *ym = pip->pi_ymp;
  if (!ym || ym->ym_n <= 0) return 0;
  const bool plain = !deal->cluster || deal->cluster->cluster_prepaypenalty == 0;
  const int32_t end = ym->free_from;
  if (plain && end > 0 && end <= pip->pi_wala + 1) return 0;
  const int32_t w = std::max(pip->pi_wala, 0);
  const int32_t s = plain ? std::min(w, ym->ym_n) : 0;
  // Counts periods s to the last one before the end, both included: s = 10, end 37 and 40 periods
  // give 36 - 10 + 1 = 27.
  const int32_t len = std::min(end - 1, ym->ym_n) - s + 1;
  const int32_t key = ym_vecttype(ym, s);
  if (end <= 0 || len < 1 || (plain && cm_ym_plain_type(key))) return key;
  const double *values = plain || !ym->ym_penalties ? nullptr : ym->ym_penalties + s;
  const int32_t *types = ym->ym_flags ? ym->ym_flags + s : nullptr;
  const int32_t id = cm_cluster_vectid(deal, table, values, types, len);
  // Computed wide: an id past the bound (reported below) must not overflow the key.
  int64_t wide = static_cast<int64_t>(id) * (1 << 20) + end;
  // Id 2, end 37 and age 10 give 2097152 + 37 + 10240 = 2107429. Once the penalty has ended the
  // age is left out, so pools of different ages can share a key.
  if (end > pip->pi_wala + 1) wide += static_cast<int64_t>(w) * (1 << 10);
  if (id > kMaxVectid) cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CM_MSG_CLUSTER_LARGE_VECTID, id);
  return static_cast<int32_t>(wide);
}
