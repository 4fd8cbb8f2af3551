// A collateral group's losses: the period's loss, the coverage limits, the accumulated losses of
// each kind with the override vectors that the expression functions set, and the liquidation and
// default accumulations. Loss types: 0 delinquency, 1 hazard, 2 bankruptcy, 3 fraud.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;

extern const char CMO_MSG_BAD_LOSS_LIMIT[]; // "CM_COLL_LOSS_LIMIT: Bad loss_type"
extern const char CMO_MSG_BAD_LOSS_ACCUM[]; // "CM_COLL_LOSS_ACCUM: Bad loss_type"

// The current period's principal loss, less its recovery when `net` is set.
double cm_coll_loss(cmop deal, int32_t net, int32_t groupno);
// The coverage limit of loss type 1 to 3.
double cm_coll_loss_limit(cmop deal, int32_t type, int32_t groupno);
// The accumulated loss of the type; type 0 reads the override first.
double cm_coll_loss_accum(cmop deal, int32_t type, int32_t groupno);
// Overrides the delinquency loss accumulation at the current period.
void cm_set_coll_loss_accum(cmop deal, int32_t groupno, double value);

// The override of the group at the period (the loss one; none before period 0) or the current
// period, else the sum of its subgroups' when every one has one; 1 when found.
int cm_coll_loss_accum_override(cmop deal, const group *g, double *out, int32_t period);
int cm_coll_liquidate_accum_override(cmop deal, const group *g, double *out);
int cm_coll_default_accum_override(cmop deal, const group *g, double *out);

// LIQUIDATE_ACCUM and DEFAULT_ACCUM: the override, else the group's accumulation.
double cm_coll_liquidate_accum(cmop deal, int32_t groupno);
double cm_coll_default_accum(cmop deal, int32_t groupno);
