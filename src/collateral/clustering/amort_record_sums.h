// The amortisation part of a cluster's servicing sums: the members' amortisation records
// (`amort_info`) and SCHEDULE AMORT vectors, summed while the members are added and handed to
// the representative's servicing record when it is averaged.
//
// The representative keeps the first member's texts and words (clause, formula, CURPMT and
// interest-only texts; saved interest-only months and type, NO_NEGAM, FREQ, IO_PCT). The
// interest-only amount and the constant payment are the members' plain sums; CUR_REMTERM and
// TO_MATURITY are balance-weighted means rounded up from .5001. The SCHEDULE AMORT vectors are
// summed month by month counted from each member's age, the longest span kept.
//
// A member whose record carries an AMORT stage vector, a SCHEDULE INTEREST vector or a
// post-interest-only payment stops with "<feature> of cluster members for deal <name> is not
// supported yet".
#pragma once

#include <cstdint>
#include <vector>

#include "deal/items/amort_info.h"
#include "deal/record/deal.h"

// Months past a member's age that the summed schedule holds.
constexpr int32_t CMO_PCL_AMORT_SCHED_LEN = 1237;

struct pcl_amort_sums {
  amort_info *pas_kept = nullptr;    // the first member's texts and words (owned)
  double pas_io_amount = 0.0;        // plain sum of io_amount
  double pas_constant_pmt = 0.0;     // plain sum of constant_pmt
  double pas_remterm = 0.0;          // constant_pmt_remterm x w
  double pas_maturity = 0.0;         // maturity_term x w
  std::vector<double> pas_sched;     // entry i: month i past the member's age
  int32_t pas_sched_span = 0;        // the longest span written
};

// The part of the member's record whose sums are not built yet, or NULL.
const char *cm_cluster_amort_unbuilt(const cmpiserv *s);
// Adds the member's amortisation record and schedule with the balance weight w.
void cm_cluster_accum_amort(cmop deal, const pool *pip, pcl_amort_sums &sums, double w);
// Hands the sums to the representative's servicing record `s`; Wb is its balance weight.
void cm_cluster_waccum_amort(cmop deal, pcl_amort_sums &sums, pool *rep, cmpiserv *s, double Wb,
                             bool one_type);
// Releases what the sums still own.
void cm_cluster_free_amort(cmop deal, pcl_amort_sums &sums);
