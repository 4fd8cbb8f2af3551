// The collateral group queries that the group functions read: they belong to the collateral
// group aggregation, which sits above the symbols; the engine installs them here as it starts.
// Until then a group function that needs one raises "The group queries ... is not supported
// yet".
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cm_group_fcn_services {
  // The accumulated loss of a loss type (0 DELINQ, 1 HAZARD, 2 BANKRP, 3 FRAUD) of a group.
  double (*loss_accum)(cmop deal, int32_t type, int32_t groupno) = nullptr;
  // Overrides the group's delinquency loss accumulation at the current period.
  void (*set_loss_accum)(cmop deal, int32_t groupno, double value) = nullptr;
  // The loss limit of a loss type 1 to 3.
  double (*loss_limit)(cmop deal, int32_t type, int32_t groupno) = nullptr;
  // The group's excess interest, as a rate (1) or as an amount (0).
  double (*excessint)(cmop deal, int32_t groupno, int32_t as_rate) = nullptr;
  // The group's balance at the start of the period.
  double (*prev_bal)(cmop deal, int32_t groupno) = nullptr;
  // The group's blended minimum rate.
  double (*min_rate)(cmop deal, int32_t groupno) = nullptr;
  // A rate item of the group (gross 0 net / 1 gross; item; months back).
  double (*rate_misc_lagmon)(cmop deal, int32_t groupno, int32_t gross, int32_t item,
                             int32_t months) = nullptr;
  // Adds the group's rate x balance and balance to the two sums (gross 0 net / 1 gross; margin
  // 0 rate / 1 margin; basis 0 start balance, 1 mortgage due date, 2 end of period).
  void (*coll_rate)(cmop deal, int32_t groupno, int32_t gross, int32_t margin, int32_t basis,
                    double *rate_sum, double *weight_sum) = nullptr;
  // The master (kind 1) or trustee fee of the group: the rate (amount 0) or the amount (1).
  double (*masttrust_fee)(cmop deal, int32_t groupno, int32_t amount, int32_t kind) = nullptr;
  // An interest item of the group for the period, `lag` periods back.
  double (*coll_i_misc)(cmop deal, int32_t code, int32_t groupno, int32_t lag) = nullptr;
  // The cash available from the group for the period; `out` (may be NULL) takes the
  // reinvestment income it carries.
  double (*grp_cash)(cmop deal, int32_t groupno, double *out) = nullptr;
};

// Installs the queries (NULL removes them); the record must outlive every evaluation.
void cm_install_group_fcn_services(const cm_group_fcn_services *services);
