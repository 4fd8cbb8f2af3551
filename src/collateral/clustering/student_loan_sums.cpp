// The student-loan sums of a pool cluster (see collateral/clustering/student_loan_sums.h).
#include "collateral/clustering/student_loan_sums.h"

#include <cstring>

#include "collateral/clustering/int_dbldiv.h"
#include "deal/record/deal_alloc.h"
#include "parser/features/student_loan_timeline.h"

namespace {

// The terms of each kind, in the order of their sums.
constexpr int32_t pistl::*kInts[CMO_CLUSTER_STL_NINTS] = {
    &pistl::pistl_nmon_to_repay,     &pistl::pistl_repay_term,      &pistl::pistl_payments_made,
    &pistl::pistl_reset_period,      &pistl::pistl_nmon_to_reset,   &pistl::pistl_isp_pay_period,
    &pistl::pistl_isp_to_next_pay,   &pistl::pistl_sap_pay_period,  &pistl::pistl_sap_to_next_pay,
    &pistl::pistl_intcap_period,     &pistl::pistl_nmon_to_intcap,  &pistl::pistl_paym_reset_period,
    &pistl::pistl_paym_nmon_to_reset};
// These tables drive both the summing and the write-back, so position i in a table and in its sums
// array is the same term. A new term needs its count raised in the header; a count raised without
// an entry leaves a null member pointer that the loops would use.
constexpr double pistl::*kDbls[CMO_CLUSTER_STL_NDBLS] = {
    &pistl::pistl_indexval, &pistl::pistl_repayment_fee, &pistl::pistl_guar_intpct,
    &pistl::pistl_guar_prnpct, &pistl::pistl_cons_fee};
constexpr double (pistl::*kVects[CMO_CLUSTER_STL_NVECTS])[CMO_STL_NSTATUS] = {
    &pistl::pistl_margin, &pistl::pistl_ratecap, &pistl::pistl_sap_margin,
    &pistl::pistl_per_unit_serv_fee, &pistl::pistl_minpmt_amt};
constexpr int32_t pistl::*kCodes[CMO_CLUSTER_STL_NCODES] = {
    &pistl::pistl_status,     &pistl::pistl_force_reset, &pistl::pistl_isp,
    &pistl::pistl_sap,        &pistl::pistl_sap_rebate,  &pistl::pistl_guar_given,
    &pistl::pistl_paym_reset_when};
constexpr int32_t (pistl::*kCodeVects[CMO_CLUSTER_STL_NCODEVECTS])[CMO_STL_NSTATUS] = {
    &pistl::pistl_indextype,     &pistl::pistl_index_lookback,
    &pistl::pistl_sap_indextype, &pistl::pistl_sap_index_lookback,
    &pistl::pistl_int_defer,     &pistl::pistl_prn_defer};
constexpr int32_t pistl::*kWords[CMO_CLUSTER_STL_NWORDS] = {
    &pistl::pistl_servfee_method, &pistl::pistl_ffelp, &pistl::pistl_loan_type,
    &pistl::pistl_disbursement};

void first_member(const pistl *s, pcl_stl_sums &sums) {
  for (int32_t i = 0; i < CMO_CLUSTER_STL_NCODES; ++i) sums.codes[i] = s->*kCodes[i];
  for (int32_t i = 0; i < CMO_CLUSTER_STL_NCODEVECTS; ++i)
    std::memcpy(sums.code_vects[i], s->*kCodeVects[i], sizeof sums.code_vects[i]);
  for (int32_t i = 0; i < CMO_CLUSTER_STL_NWORDS; ++i) sums.words[i] = s->*kWords[i];
  // Set last, once all codes are copied; from then on later members cannot change them.
  sums.has_first = true;
}

// The separate mark tells an empty text from a missing one: an empty string counts as found and
// ends the search, while NULL leaves it open for the next member.
void keep_text(const char *text, bool &has, std::string &kept) {
  if (has || !text) return;
  has = true;
  kept = text;
}

// A copy of a kept text through the deal's context, replacing the slot's; NULL for none.
void hand_over_text(cmop deal, bool has, const std::string &kept, char *&slot) {
  if (!has) return;
  char *copy = cmo_alloc_vector<char>(deal, static_cast<int64_t>(kept.size()) + 1);
  // The old text is released only after the copy exists, so a failed allocation leaves the slot as
  // it was.
  if (!copy) return;
  std::memcpy(copy, kept.c_str(), kept.size() + 1);
  cmo_release(deal, slot);
  slot = copy;
}

// Divides each weighted sum by the balance. Margins 2.0 and 3.0 with weights 100 and 300 give 1100
// / 400 = 2.75. The caller must ensure Wb is positive.
void averages(const pcl_stl_sums &sums, double Wb, pistl *s) {
  for (int32_t i = 0; i < CMO_CLUSTER_STL_NINTS; ++i) s->*kInts[i] = int_dbldiv(sums.ints[i], Wb);
  for (int32_t i = 0; i < CMO_CLUSTER_STL_NDBLS; ++i) s->*kDbls[i] = sums.dbls[i] / Wb;
  for (int32_t i = 0; i < CMO_CLUSTER_STL_NVECTS; ++i)
    for (int32_t j = 0; j < CMO_STL_NSTATUS; ++j) (s->*kVects[i])[j] = sums.vects[i][j] / Wb;
  for (int32_t j = 0; j < CMO_STL_NSTATUS; ++j)
    s->pistl_nmon_to_status[j] = int_dbldiv(sums.nmon_to_status[j], Wb);
}

void first_member_values(const pcl_stl_sums &sums, pistl *s) {
  for (int32_t i = 0; i < CMO_CLUSTER_STL_NCODES; ++i) s->*kCodes[i] = sums.codes[i];
  for (int32_t i = 0; i < CMO_CLUSTER_STL_NCODEVECTS; ++i)
    std::memcpy(s->*kCodeVects[i], sums.code_vects[i], sizeof sums.code_vects[i]);
  for (int32_t i = 0; i < CMO_CLUSTER_STL_NWORDS; ++i) s->*kWords[i] = sums.words[i];
}

// The status changes still ahead: every status with positive averaged months, in the order of
// their months.
void status_changes(cmop deal, pistl *s) {
  // A record the representative already had may hold old changes, and the loop only adds, so the
  // list is emptied first. A failed add ends the loop with the earlier entries kept.
  cm_free_stl_status_changes(deal, s->pistl_wstl.status_changes);
  for (int32_t j = 0; j < CMO_STL_NSTATUS; ++j)
    if (s->pistl_nmon_to_status[j] > 0 &&
        !cm_addto_stl_status_change_list(deal, &s->pistl_wstl, s->pistl_nmon_to_status[j], j))
      return;
}

} // namespace

// Returns the first obstacle found, so a record with several reports just one. The record is read
// without a NULL test, unlike in cm_cluster_accum_pistl.
const char *cm_cluster_stl_unbuilt(const pistl *s) {
  if (s->pistl_sap_rate_expr) return "SAP_RATE_EXPR of student-loan cluster members";
  if (s->pistl_repay_stepupp) return "REPAY_STEPUP of student-loan cluster members";
  if (s->pistl_bpp && !s->pistl_bpp->programs.empty() && s->pistl_bpp->programs.front())
    return "Benefit programs of student-loan cluster members";
  // Exactly 1.0 with no fraction list is the one combination that passes.
  if (s->pistl_n_ibr_pmt_frac > 0 || s->pistl_ibr_pmt_frac != 1.0)
    return "IBR_PMT_FRAC of student-loan cluster members";
  return nullptr;
}

void cm_cluster_accum_pistl(const pistl *s, double w, pcl_stl_sums &sums) {
  // A member without a record adds nothing and does not count as the first member, so the codes
  // come from the first one that has a record.
  if (!s) return;
  if (!sums.has_first) first_member(s, sums);
  for (int32_t i = 0; i < CMO_CLUSTER_STL_NINTS; ++i) sums.ints[i] += s->*kInts[i] * w;
  for (int32_t i = 0; i < CMO_CLUSTER_STL_NDBLS; ++i) sums.dbls[i] += s->*kDbls[i] * w;
  for (int32_t i = 0; i < CMO_CLUSTER_STL_NVECTS; ++i)
    for (int32_t j = 0; j < CMO_STL_NSTATUS; ++j) sums.vects[i][j] += (s->*kVects[i])[j] * w;
  for (int32_t j = 0; j < CMO_STL_NSTATUS; ++j)
    sums.nmon_to_status[j] += s->pistl_nmon_to_status[j] * w;
  // No weight here: accrued interest of 10 and 30 gives 40 whatever the balances are.
  sums.accruedint += s->pistl_accruedint;
  sums.units += s->pistl_units_exact;
  keep_text(s->pistl_descr, sums.has_descr, sums.descr);
  keep_text(s->pistl_school_type, sums.has_school_type, sums.school_type);
}

void cm_cluster_waccum_pistl(cmop deal, const pcl_stl_sums &sums, double Wb, pool *rep) {
  pistl *s = rep->pi_cmpiservp ? rep->pi_cmpiservp->cmpiserv_pistlp : nullptr;
  // An existing record is reused and overwritten; one is made only when the representative has
  // none.
  if (!s) s = cm_malloc_pistlp(deal, rep);
  if (!s) return;
  // With a zero balance the division is skipped, and the averaged terms and months to each status
  // keep what the record already holds.
  if (Wb > 0.0) averages(sums, Wb, s);
  first_member_values(sums, s);
  s->pistl_accruedint = sums.accruedint;
  s->pistl_units_exact = sums.units;
  // The whole units are cut, not rounded: 12.7 gives 12, while the exact field keeps 12.7.
  s->pistl_units = static_cast<int32_t>(sums.units);
  hand_over_text(deal, sums.has_descr, sums.descr, s->pistl_descr);
  hand_over_text(deal, sums.has_school_type, sums.school_type, s->pistl_school_type);
  // Has to follow the averages, since the list is built from the months to each status that they
  // write.
  status_changes(deal, s);
  // The path is an average (or, without a balance, only the first member's status): members
  // whose paths differ may leave two statuses at the same month or none ahead of a status that
  // is not REPAY, so the check repairs such a path as it would a parsed one, without stopping.
  cm_check_stl_nmon_to_status(deal, rep, nullptr, 1, 1);
}
