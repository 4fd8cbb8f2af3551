// The student-loan part of a pool cluster's servicing sums: the members' STUDENT_LOAN terms
// summed and averaged into the representative's student-loan record.
//
// Balance-weighted (x w, averaged over the representative's balance): the months to repayment,
// the repayment term, the payments made, the rate reset period and months to the next reset,
// the subsidy (ISP) and allowance (SAP) payment periods and months to their next payments, the
// capitalisation period and months to it, the payment reset period and months to it (all
// rounded), the index value, the repayment and consolidation fees, the two guarantee
// percentages, and per status the margin, rate cap, SAP margin, per-unit servicing fee and
// per-unit minimum payment, and the months until the loan enters the status (rounded).
// Summed plainly: the accrued interest and the units, since each is an amount of the loan.
// From the first member: the status, FORCE_RESET_AT_REPAY, ISP, SAP, SAP_REBATE, the guarantee
// mark, PAYM_RESET_WHEN, the per-status index codes, lookbacks and deferral flags, the
// servicing-fee method, FFELP, the loan type and the disbursement date; DESCR and SCHOOL_TYPE
// from the first member that has each.
//
// The representative's status changes are its averaged months to each status that is still
// ahead (positive months), checked and completed as a parsed loan's are, so that its repayment
// months follow from them; a path that the averaging left out of order (two statuses at one
// month) is repaired as the check repairs a parsed one, without an error.
#pragma once

#include <cstdint>
#include <string>

#include "deal/items/student_loan.h"
#include "deal/record/deal.h"

constexpr int32_t CMO_CLUSTER_STL_NINTS = 13;    // balance-weighted integer terms
constexpr int32_t CMO_CLUSTER_STL_NDBLS = 5;     // balance-weighted rates and fees
constexpr int32_t CMO_CLUSTER_STL_NVECTS = 5;    // balance-weighted per-status values
constexpr int32_t CMO_CLUSTER_STL_NCODES = 7;    // codes of the first member
constexpr int32_t CMO_CLUSTER_STL_NCODEVECTS = 6; // per-status codes of the first member
constexpr int32_t CMO_CLUSTER_STL_NWORDS = 4;    // further words of the first member

struct pcl_stl_sums {
  double ints[CMO_CLUSTER_STL_NINTS] = {};  // x w
  double dbls[CMO_CLUSTER_STL_NDBLS] = {};  // x w
  double vects[CMO_CLUSTER_STL_NVECTS][CMO_STL_NSTATUS] = {}; // x w
  double nmon_to_status[CMO_STL_NSTATUS] = {}; // x w
  double accruedint = 0.0;                   // plain sum
  double units = 0.0;                        // plain sum of the exact units
  int32_t codes[CMO_CLUSTER_STL_NCODES] = {};
  int32_t code_vects[CMO_CLUSTER_STL_NCODEVECTS][CMO_STL_NSTATUS] = {};
  int32_t words[CMO_CLUSTER_STL_NWORDS] = {};
  bool has_first = false;
  // DESCR and SCHOOL_TYPE, each from the first member that has it.
  bool has_descr = false, has_school_type = false;
  std::string descr, school_type;
};

// What of a student-loan record the cluster sums do not carry (a SAP_RATE_EXPR, a REPAY_STEPUP,
// benefit programs, income-based repayment fractions other than the whole payment), or NULL.
const char *cm_cluster_stl_unbuilt(const pistl *s);
// Adds the member's record with the balance weight w.
void cm_cluster_accum_pistl(const pistl *s, double w, pcl_stl_sums &sums);
// Gives the representative its student-loan record from the sums, with its balance Wb (0: no
// averages).
void cm_cluster_waccum_pistl(cmop deal, const pcl_stl_sums &sums, double Wb, pool *rep);
