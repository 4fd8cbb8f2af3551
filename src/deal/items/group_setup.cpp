// Creation, sizing and removal of collateral groups. The group table grows by doubling from 4
// slots; a group's per-period vectors are made and grown by the deal's one vector-sizing rule
// (cmo_size_vect), in two sets: the first is looked at only when the vector size changed or the
// group is new, the second on every call.
#include "deal/items/group_setup.h"

#include <algorithm>

#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/int_sets.h"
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
int32_t old_cells(cmop deal) {
  return deal->alloc_vect_len ? deal->alloc_vect_len + CMO_VECT_TAIL : 0;
}
bool size_grew(cmop deal) { return old_cells(deal) < new_cells(deal); }

// The table gets slots up to max(max_groupno, n); slots that existed keep their groups.
void grow_table(cmop deal, int32_t capacity) {
  const int32_t had = deal->v_groups ? deal->max_groupno + 1 : 0;
  deal->max_groupno = static_cast<int16_t>(std::max<int32_t>(deal->max_groupno, capacity));
  deal->v_groups = static_cast<group **>(orvexsys_extend_vect(
      deal->v_groups, had, deal->max_groupno + 1, static_cast<int32_t>(sizeof(group *)),
      kTableStartSize, &deal->ctx, nullptr));
}

void extend_table(cmop deal, int32_t n) {
  grow_table(deal, n);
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

// A vector that exists grows; one that does not stays absent.
void grow_if_present(cmop deal, double *&v, bool history) {
  if (v) cmo_size_vect(deal, v, history);
}

// The additional bond-value vectors, one per definition of bvdef_list: the array widens to a
// larger count (the old entries kept), a smaller count releases the entries past it (the count
// stays), and every entry below the count is sized.
void size_bvdefs(cmop deal, group_run &r) {
  const int32_t m = static_cast<int32_t>(deal->bv.bvdef_list.size());
  if (r.GP_vbvdefs && r.gp_nbvdefs < m) {
    double **wider = cmo_alloc_vector<double *>(deal, m);
    std::copy(r.GP_vbvdefs, r.GP_vbvdefs + r.gp_nbvdefs, wider);
    cmo_release(deal, r.GP_vbvdefs);
    r.GP_vbvdefs = wider;
    r.gp_nbvdefs = m;
  } else if (r.GP_vbvdefs && m < r.gp_nbvdefs) {
    for (int32_t i = m; i < r.gp_nbvdefs; ++i) cmo_release(deal, r.GP_vbvdefs[i]);
  }
  if (m > 0 && !r.GP_vbvdefs) {
    r.GP_vbvdefs = cmo_alloc_vector<double *>(deal, m);
    r.gp_nbvdefs = m;
  }
  for (int32_t i = 0; i < m; ++i) cmo_size_vect(deal, r.GP_vbvdefs[i], true);
}

// The first set: made with the group's memory block and looked at only for a new group or a
// new size, so a caller that switches one of its conditions on later makes its vectors itself.
void size_first_set(cmop deal, group *g) {
  group_run &r = g->run;
  if (r.GP_vexcessintcash && !size_grew(deal)) return;
  cmo_size_vect(deal, r.GP_vexcessintcash, true);
  if (!r.gp_mb.mb_vprincipal || size_grew(deal)) cmomb_alloc_realloc(deal, &r.gp_mb, CMO_MB_GROUP, 0);
  for (double *group_run::*v : cm_group_first_set) cmo_size_vect(deal, r.*v, true);
  if (deal->items.coll_need_flags & CMO_COLL_SYM_WAL_PRINC) {
    cmo_size_vect(deal, r.GP_vwal_princ_a, true);
    cmo_size_vect(deal, r.GP_vwal_princ_b, true);
  }
  if (!deal->bv.bvdef_list.empty()) size_bvdefs(deal, r);
  if (deal->uses_forb_new_def_amt) cmo_size_vect(deal, r.GP_vforb_new_def_amt, true);
  if (deal->items.coll_need_flags & CMO_COLL_SYM_N_UNITS) cmo_size_vect(deal, r.GP_vn_units, true);
  grow_if_present(deal, r.GP_vlossaccum_ovrd, true);
  for (int32_t i = 0; r.GP_vdelinqmon && i < 3; ++i) grow_if_present(deal, r.GP_vdelinqmon[i], true);
  for (double *&v : r.GP_vpmt_delinq) grow_if_present(deal, v, true);
}

// The XRS bands' vectors: the 17 item vectors grow by plain enlargement (their tail cells never
// move). Each band keeps delinquent amounts, as its group does (GP_vdelinq of the first set), so
// its delinquency vector is made here and a loan's delinquent amount reaches the bands its band
// fractions name; the by-month triple is made by the first loan that posts into it and only
// grows here.
void size_bands(cmop deal, group *g) {
  for (int32_t i = 0; g->gp_vxrs && i < cm_group_nbands(g); ++i) {
    xrs_band *b = g->gp_vxrs[i];
    if (!b) continue;
    for (double *&v : b->xrs_v) cmo_size_vect(deal, v, false);
    cmo_size_vect(deal, b->xrs_vextra, true);
    for (int32_t k = 0; b->xrs_vtriple && k < 3; ++k) grow_if_present(deal, b->xrs_vtriple[k], true);
  }
}

// The student-loan set: the 9 vectors and the 7 pairs, passed over whole while the first
// vector exists and the size is unchanged.
void size_student_loans(cmop deal, group_run &r) {
  if (r.GP_vstl[0] && !size_grew(deal)) return;
  for (double *&v : r.GP_vstl) cmo_size_vect(deal, v, true);
  for (double **&pair : r.GP_vstl_pairs) {
    if (!pair) pair = cmo_alloc_vector<double *>(deal, 2);
    cmo_size_vect(deal, pair[0], true);
    cmo_size_vect(deal, pair[1], true);
  }
}

// The second set, looked at on every call.
void size_second_set(cmop deal, group *g) {
  group_run &r = g->run;
  const uint32_t sym = deal->items.coll_need_flags;
  size_bands(deal, g);
  for (double *&v : g->GP_vp_misc) grow_override(deal, v);
  if (sym & CMO_COLL_SYM_NET_LIFECAP) cmo_size_vect(deal, r.GP_vnetlifecap_amt, true);
  if (sym & CMO_COLL_SYM_REMTERM) cmo_size_vect(deal, r.GP_vremterm_amt, true);
  if (deal->has_arm_loans) {
    cmo_size_vect(deal, r.GP_vbal_due, true);
    cmo_size_vect(deal, r.GP_vservcash_due, true);
  }
  if (sym & CMO_COLL_SYM_XRS_IO_RATE) {
    cmo_size_vect(deal, r.GP_vxrs_io_amt, true);
    if (sym & CMO_COLL_SYM_UNMODIFIED) cmo_size_vect(deal, r.GP_vunmod_xrs_io_amt, true);
  }
  if (deal->has_student_loans) size_student_loans(deal, r);
  if (deal->pseudo.cmo_has_reverse_mortgage && (!r.GP_vrml[0] || size_grew(deal)))
    for (double *&v : r.GP_vrml) cmo_size_vect(deal, v, true);
  for (int32_t i = 0; i < CMO_GP_NLOANCB_SIZED; ++i) cmo_size_vect(deal, g->GP_vloancb[i], true);
}

} // namespace

void cm_reserve_group_slots(cmop deal, int32_t capacity) {
  if (capacity > deal->max_groupno || !deal->v_groups) grow_table(deal, capacity);
}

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

void cm_add_group_index_dep(cmop deal, group *g, int32_t index, const char *name) {
  if (index < 0 || index > deal->cmo_nindex_info) return;
  const int32_t before = g->gp_nindex_deps;
  cmo_add_int_to_vector(deal, index, &g->gp_index_deps, &g->gp_nindex_deps, 4);
  if (g->gp_nindex_deps == before) return;
  g->gp_index_dep_names.resize(static_cast<size_t>(g->gp_nindex_deps));
  g->gp_index_dep_names.back() = name ? name : "";
}
