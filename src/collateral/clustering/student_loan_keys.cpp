// The student-loan keys of the clustering (see collateral/clustering/student_loan_keys.h).
#include "collateral/clustering/student_loan_keys.h"

#include <cmath>

#include "deal/items/pools.h"

namespace {

// Turns a pool's student-loan record into numbered integer keys, with 0 for each when there is no
// record. Key 0 tells whether a record exists, 1 to 8 are the codes, then come three keys per
// status, two month keys and FFELP; each block subtracts its length from `k` before the next is
// tried.
constexpr int32_t kCodes = 8;
constexpr int32_t kPerStatus = 3;

const pistl *stl_of(const pool *pip) {
  return pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_pistlp : nullptr;
}

int32_t code(const pistl &s, int32_t k) {
  switch (k) {
  case 0: return s.pistl_status;
  case 1: return s.pistl_force_reset;
  case 2: return s.pistl_isp;
  case 3: return s.pistl_sap;
  case 4: return s.pistl_sap_rebate;
  case 5: return s.pistl_guar_given;
  case 6: return s.pistl_paym_reset_when;
  default: return s.pistl_servfee_method;
  }
}

// The months are cut to yes or no, so loans 5 and 50 months from a status share this key.
int32_t per_status(const pistl &s, int32_t j, int32_t k) {
  switch (k) {
  case 0: return s.pistl_indextype[j];
  case 1: return s.pistl_sap_indextype[j];
  default: return s.pistl_nmon_to_status[j] > 0 ? 1 : 0;
  }
}

} // namespace

int32_t cm_cluster_stl_months_key(int32_t months) {
  // Division truncates towards zero: -30 gives -2, and -11 gives 0 like month 0. Among positive
  // counts, 35 gives 5 and 36 gives 6.
  if (months < 0) return months / 12;
  return static_cast<int32_t>(std::sqrt(static_cast<double>(months)));
}

int32_t cm_cluster_stl_key(const pool *pip, int32_t k) {
  const pistl *s = stl_of(pip);
  if (!s) return 0;
  if (k == 0) return 1;
  k -= 1;
  if (k < kCodes) return code(*s, k);
  k -= kCodes;
  // For example, key 9 arrives as 0, status 0's index type, and key 12 as 3, the index type of
  // status 1.
  if (k < kPerStatus * CMO_STL_NSTATUS) return per_status(*s, k / kPerStatus, k % kPerStatus);
  k -= kPerStatus * CMO_STL_NSTATUS;
  if (k == 0) return cm_cluster_stl_months_key(s->pistl_nmon_to_repay);
  if (k == 1) return cm_cluster_stl_months_key(s->pistl_repay_term);
  return s->pistl_ffelp;
}

int32_t cm_cluster_stl_text_key(cmop deal, cluster_strid &ids, const pool *pip, int32_t which) {
  const pistl *s = stl_of(pip);
  if (!s) return 0;
  return cm_cluster_strid(deal, ids, which == 0 ? s->pistl_descr : s->pistl_school_type, 0);
}
