// The pool and loan requests that change a loan (see api/addlinfo/pool_changes.h).
#include "api/addlinfo/pool_changes.h"

#include <cmath>

#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/pool_input.h"
#include "api/ocmo_pool_records.h"
#include "deal/record/deal_alloc.h"

namespace {

// Handles requests that change a loan. The arrearage request copies four figures from the caller's
// structure into the loan's servicing side. The split, merge and vector requests check their
// inputs and then answer that the operation is not supported, so they alter no pool here.
constexpr double kFractionSumTolerance = 1e-10;
const char kBadPtr[] = "bad inpval_ptr";
const char kNoMustBe01[] = "addl_info_no must be 0, 1";

// The fractions of a split: each in [0, 1], together 1.
int check_fractions(cmop deal, OCMO_ADDL_INFO *info) {
  const int32_t n = info->inpval_int;
  // A zero count passes without a look at the pointer. A negative count skips the loop, leaves the
  // sum at 0 and fails the total check.
  if (n == 0) return 0;
  if (!info->inpval_ptr) return cm_addlinfo_fail_text(deal, info, kBadPtr);
  const auto *fractions = static_cast<const double *>(info->inpval_ptr);
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(fractions[i] >= 0.0 && fractions[i] <= 1.0))
      return cm_addlinfo_fail(deal, info, "bad inpval_ptr[%d] value", i);
    sum += fractions[i];
  }
  // Decimal fractions are rarely exact in binary: ten parts of 0.1 add up to slightly less than
  // 1.0 and must still pass, while three parts of 0.3 miss by 0.1 and fail.
  if (std::fabs(sum - 1.0) > kFractionSumTolerance)
    return cm_addlinfo_fail(deal, info, "inpval_ptr[0 - %d] values do not add up to 1.0", n);
  return 0;
}

} // namespace

int cm_addlinfo_set_piarr_info(cmop deal, OCMO_ADDL_INFO *info, pool *pip) {
  cmpiserv *s = cm_addlinfo_feature_piserv(deal, pip);
  if (!s) return 0;
  // Made on first use and then kept, so a later request overwrites the figures in the same record.
  if (!s->cmpiserv_arrearagep) s->cmpiserv_arrearagep = cmo_alloc_record<cmpiserv_arrearage>(deal);
  cmpiserv_arrearage *arr = s->cmpiserv_arrearagep;
  if (!info->inpval_ptr)
    return cm_addlinfo_fail_text(deal, info,
                                 "OCMOADDLINFO_SET_PIARR_INFO: NULL inpval_ptr value passed.  "
                                 "Should point to PI_ARREARAGE_INFO structure");
  if (!arr) return 0;
  const auto *in = static_cast<const PI_ARREARAGE_INFO *>(info->inpval_ptr);
  arr->arr_curbal = in->piarr_curbal;
  arr->arr_curpmt = in->piarr_curpmt;
  arr->arr_orig_pi = in->piarr_orig_pi;
  arr->arr_remterm = in->piarr_remterm;
  return 0;
}

int cm_addlinfo_split_pi(cmop deal, OCMO_ADDL_INFO *info, pool *pip, int32_t no) {
  if (no == 0) {
    // Bad fractions are reported ahead of the not-supported answer.
    if (check_fractions(deal, info)) return 1;
    return cm_addlinfo_not_supported(deal, info, "Splitting a pool", "cm_split_pip");
  }
  if (no == 1) {
    // A merge takes neither a count nor fractions, so inputs left over from a split are refused.
    if (info->inpval_int != 0) return cm_addlinfo_fail_text(deal, info, "inpval_int must be 0");
    if (info->inpval_ptr) return cm_addlinfo_fail_text(deal, info, "inpval_ptr must be NULL");
    return cm_addlinfo_not_supported(deal, info, "Merging a split pool", "cm_reverse_split_pip");
  }
  return cm_addlinfo_fail_text(deal, info, kNoMustBe01);
}

int cm_addlinfo_pi_stdvar_vect(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  if (no != 0 && no != 1) return cm_addlinfo_fail_text(deal, info, kNoMustBe01);
  // Dropping without a pool is answered here, before the pool look-up below. Dropping with a pool
  // goes through that look-up like attaching does.
  if (no == 1 && !info->inpval_pip)
    return cm_addlinfo_not_supported(deal, info, "Standardized-variable vectors of pools",
                                     "cm_access_pi_standardvar_vect");
  int result = 0;
  pool *pip =
      cm_addlinfo_request_pool(ocmop, deal, info, OCMOADDLINFO_PI_STDVAR_VECT, no, result);
  if (!pip) return result;
  // Only attaching needs vector data, and a pool problem is reported before a null pointer.
  if (no == 0 && !info->inpval_ptr) return cm_addlinfo_fail_text(deal, info, kBadPtr);
  return cm_addlinfo_not_supported(deal, info, "Standardized-variable vectors of pools",
                                   "cm_access_pi_standardvar_vect");
}
