// A collateral group's losses (see coll_losses.h).
#include "collateral/groups/coll_losses.h"

#include "deal/errors/errdie.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"

// Reports the principal a group lost in the period and its accumulated losses, liquidations and
// defaults, letting a per-period override take the place of some accumulated figures. The override
// vectors hold -1e20 in cells that were not set. One recursive reader serves all three vectors,
// picked by a pointer to member, and the group's plain accumulation field is the fallback when
// that reader reports nothing. The setter creates the loss vector on first use.
const char CMO_MSG_BAD_LOSS_LIMIT[] = "CM_COLL_LOSS_LIMIT: Bad loss_type";
const char CMO_MSG_BAD_LOSS_ACCUM[] = "CM_COLL_LOSS_ACCUM: Bad loss_type";

namespace {

constexpr double kUnset = -1e20;

double current_cell(cmop deal, const double *v) { return v[deal->clock.collatper]; }

// The override family: the group's own cell, else the sum of its subgroups' when each has one.
int accum_override(cmop deal, const group *g, double *group_run::*vect, int32_t period,
                   double *out) {
  const double *v = g->run.*vect;
  // Only the exact marker counts as unset, so a stored 0 is a real override. The period is not
  // checked here; callers must pass one inside the vector.
  if (v && v[period] != kUnset) {
    *out = v[period];
    return 1;
  }
  if (g->gp_skip || g->gp_formula) return 0;
  double sum = 0.0;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
    const group *sub = cm_resolve_groupno(deal, g->gp_vsubgroups[i]);
    double part = 0.0;
    // One failing subgroup fails the whole group, so a partial sum never reaches *out, which then
    // keeps its old value.
    if (!sub || !accum_override(deal, sub, vect, period, &part)) return 0;
    sum += part;
  }
  *out = sum;
  return 1;
}

double accum_or_override(cmop deal, int32_t groupno, double *group_run::*vect,
                         double group::*accum) {
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return 0.0;
  double v = 0.0;
  if (accum_override(deal, g, vect, deal->clock.collatper, &v)) return v;
  return g->*accum;
}

} // namespace

double cm_coll_loss(cmop deal, int32_t net, int32_t groupno) {
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return 0.0;
  const mb &b = g->run.gp_mb;
  if (!b.mb_vlossprincipal) return 0.0;
  double loss = current_cell(deal, b.mb_vlossprincipal);
  // Recovery is optional: a loss of 1000 with 300 recovered gives 700 net, and 1000 when there is
  // no recovery vector.
  if (net && b.mb_vrecovprincipal) loss -= current_cell(deal, b.mb_vrecovprincipal);
  return loss;
}

double cm_coll_loss_limit(cmop deal, int32_t type, int32_t groupno) {
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return 0.0;
  // Type 0 is rejected too, since the limits start at type 1, which sits in slot 0 of the array.
  if (type < 1 || type > CMO_N_LOSS_KINDS) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_BAD_LOSS_LIMIT, "", "");
    return 0.0;
  }
  return g->sect.grp_loss[type - 1].limit;
}

double cm_coll_loss_accum(cmop deal, int32_t type, int32_t groupno) {
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return 0.0;
  switch (type) {
  case 0: {
    double v = 0.0;
    // Only type 0 has an override vector; the other types read their field directly.
    return cm_coll_loss_accum_override(deal, g, &v, deal->clock.collatper) ? v : g->gp_loss_accum;
  }
  case 1: return g->gp_hazard_loss_accum;
  case 2: return g->gp_bankrupt_loss_accum;
  case 3: return g->gp_fraud_loss_accum;
  default: cm_errdie(deal, 0, nullptr, CMO_MSG_BAD_LOSS_ACCUM, "", ""); return 0.0;
  }
}

void cm_set_coll_loss_accum(cmop deal, int32_t groupno, double value) {
  group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return;
  // A reference to the group's own pointer, so the vector allocated below stays with the group for
  // later periods.
  double *&v = g->run.GP_vlossaccum_ovrd;
  if (!v) {
    const int32_t n = deal->vect_len + CMO_VECT_TAIL;
    v = cmo_alloc_vector<double>(deal, n);
    if (!v) return;
    // The marker must fill every cell first, or the untouched periods would read as overrides of
    // some other value.
    for (int32_t i = 0; i < n; ++i) v[i] = kUnset;
  }
  // Just this period is overridden; the next one falls back unless it is set as well.
  v[deal->clock.collatper] = value;
}

int cm_coll_loss_accum_override(cmop deal, const group *g, double *out, int32_t period) {
  if (period < 0) return 0;
  return accum_override(deal, g, &group_run::GP_vlossaccum_ovrd, period, out);
}

int cm_coll_liquidate_accum_override(cmop deal, const group *g, double *out) {
  return accum_override(deal, g, &group_run::GP_vliqaccum_ovrd, deal->clock.collatper, out);
}

int cm_coll_default_accum_override(cmop deal, const group *g, double *out) {
  return accum_override(deal, g, &group_run::GP_vdefaccum_ovrd, deal->clock.collatper, out);
}

double cm_coll_liquidate_accum(cmop deal, int32_t groupno) {
  return accum_or_override(deal, groupno, &group_run::GP_vliqaccum_ovrd, &group::gp_liquidate_accum);
}

double cm_coll_default_accum(cmop deal, int32_t groupno) {
  return accum_or_override(deal, groupno, &group_run::GP_vdefaccum_ovrd, &group::gp_default_accum);
}
