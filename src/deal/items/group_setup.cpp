// Creation, sizing and removal of collateral groups. The group table grows by doubling from 4
// slots; a group's per-period vectors are made and grown by the deal's one vector-sizing rule
// (cmo_size_vect), in two sets: the first is looked at only when the vector size changed or the
// group is new, the second on every call.
#include "deal/items/group_setup.h"

#include <algorithm>

#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "deal/runstate/memory_blocks.h"
#include "util/error_record.h"

const char CMO_MSG_GROUP_NO_LIMIT[] = "Group no %d exceeds max possible # of GROUPS - %d";
const char CMO_MSG_GROUP_AFTER_PARSE[] =
    "For deal %.200s new group %d could not be declared after parsing a deal";

namespace {

constexpr int32_t kTableStartSize = 4;

int32_t new_cells(cmop deal) { return deal->vect_len + CMO_VECT_TAIL; }
int32_t old_cells(cmop deal) { return deal->alloc_vect_len ? deal->alloc_vect_len + CMO_VECT_TAIL : 0; }
bool size_grew(cmop deal) { return old_cells(deal) < new_cells(deal); }

// The table gets slots up to max(max_groupno, n); slots that existed keep their groups.
void extend_table(cmop deal, int32_t n) {
  const int32_t had = deal->v_groups ? deal->max_groupno + 1 : 0;
  deal->max_groupno = static_cast<int16_t>(std::max<int32_t>(deal->max_groupno, n));
  deal->v_groups = static_cast<group **>(orvexsys_extend_vect(
      deal->v_groups, had, deal->max_groupno + 1, static_cast<int32_t>(sizeof(group *)),
      kTableStartSize, &deal->ctx, nullptr));
  deal->top_groupno = static_cast<int16_t>(n);
}

// An override vector grows like any other, but the cells growth adds (and the old tail cells a
// history move clears) read as "no override" (-1e20), not as an override by 0.
void grow_override(cmop deal, double *&v) {
  if (!v || !size_grew(deal)) return;
  const int32_t o = old_cells(deal), n = new_cells(deal);
  const bool history = deal->run.cmo_collat_cf_restored != 0;
  const int32_t tail = history ? CMO_MB_HIST_BYTES / 8 : 0;
  cmo_size_vect(deal, v, history);
  std::fill(v + o - tail, v + n - tail, CMO_NO_OVERRIDE);
}

// The vectors made with the group's memory block: looked at only for a new group or a new size.
void size_first_set(cmop deal, group *g) {
  group_run &r = g->run;
  if (r.gp_v[GP_VEXCESSINTCASH] && !size_grew(deal)) return;
  cmo_size_vect(deal, r.gp_v[GP_VEXCESSINTCASH], true);
  if (!r.gp_mb.mb_vprincipal || size_grew(deal)) cmomb_alloc_realloc(deal, &r.gp_mb, CMO_MB_GROUP, 0);
  for (int32_t i = GP_VEXCESSINTCASH + 1; i < CMO_GP_NVECTS; ++i) cmo_size_vect(deal, r.gp_v[i], true);
}

// The vectors looked at on every call: the XRS bands' vectors, the override vectors and the
// loan-callback vectors.
void size_second_set(cmop deal, group *g) {
  group_run &r = g->run;
  for (int32_t i = 0; r.gp_xrs && i < r.gp_n_xrs && i < CMO_GP_MAX_XRS; ++i)
    if (xrs_band *b = r.gp_xrs[i])
      for (double *&v : b->xb_v) cmo_size_vect(deal, v, false);
  for (double *&v : g->GP_vp_misc) grow_override(deal, v);
  for (int32_t i = 0; i < CMO_GP_NLOANCB_SIZED; ++i) cmo_size_vect(deal, g->GP_vloancb[i], true);
}

} // namespace

group *cm_setup_group(cmop deal, int32_t n) {
  const int32_t limit =
      deal->rec_file_kind == CMO_PARSE_DEAL_FILE ? CMO_GROUP_LIMIT_DEAL_FILE : CMO_GROUP_LIMIT;
  if (n < 0 || n > limit - 1) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_NO_LIMIT, n, limit);
    return nullptr;
  }
  if (!deal->v_groups || n > deal->top_groupno) {
    if (deal->groups_final) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_AFTER_PARSE, deal->deal_name.c_str(), n);
      return nullptr;
    }
    extend_table(deal, n);
  }
  group *&slot = deal->v_groups[n];
  if (!slot) {
    slot = cmo_alloc_record<group>(deal);
    slot->gp_no = n;
  }
  size_first_set(deal, slot);
  size_second_set(deal, slot);
  return slot;
}

void cm_remove_group(cmop deal, int32_t n) {
  if (n < 1 || n > deal->top_groupno || !deal->v_groups || !deal->v_groups[n]) return;
  cm_free_group(deal, &deal->v_groups[n]);
  for (int32_t g = n + 1; g <= deal->top_groupno; ++g)
    if (deal->v_groups[g]) return;
  int32_t top = n - 1;
  while (top > 0 && !deal->v_groups[top]) --top;
  deal->top_groupno = static_cast<int16_t>(top);
}

void cm_setup_existing_groups(cmop deal) {
  for (int32_t g = 0; g <= deal->top_groupno; ++g)
    if (deal->v_groups && deal->v_groups[g]) cm_setup_group(deal, g);
}
