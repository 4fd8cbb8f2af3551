// A pool's posting recorded for a later, ordered application (see
// collateral/groups/pool_post_record.h).
#include "collateral/groups/pool_post_record.h"

#include "collateral/groups/pool_terms.h"
#include "collateral/groups/run_reinv_state.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "parser/records/excess_record.h"

namespace {

thread_local cmo_post_record *t_record = nullptr;

// Deal settings under which a posting reads or allocates what other pools' postings touch:
// END rate items (the cell after the run's last period, cleared by the pool maximum so far),
// pre-modification rates (a formula evaluated on the deal), excess interest, whole-loan items
// (an override vector allocated on first use, the shortfall hand-off), group negative
// amortisation (graded errors in the middle of the posting) and shifted reinvestment days.
bool deal_recordable(const cmo *deal) {
  const uint32_t need = deal->items.coll_need_flags;
  if (need & (CMO_COLL_SYM_END_NETRATE | CMO_COLL_SYM_END_XRS_IO_RATE | CMO_COLL_SYM_UNMODIFIED)) return false;
  if (deal->cmo_coll_value_flags & CMO_COLL_VALUE_EXCESS) return false;
  if (deal->items.cmo_whole_loan || deal->uses_group_negam) return false;
  if (cm_run_reinvests_by_pool_days(deal) && deal->run.pool_to_coll_shift) return false;
  return !deal->run.makecdu_mode && !deal->blocks.cmo_roll_from_assets;
}

// A pool whose posting takes its own figures only: rates already known (an unset one is
// evaluated from a formula on first use), no rate-band fractions, no status blocks.
bool pool_recordable(const pool *pip) {
  if (pip->pi_cmop || cm_is_pseudo_pool(pip) || pip->pi_xrs_frac) return false;
  if (pip->pi_cmpiservp && pip->pi_cmpiservp->cmpiserv_pistlp) return false;
  return pip->pi_wac != CMO_PI_UNSET_DBL && pip->pi_servfee != CMO_PI_UNSET_DBL;
}

// The pool's subset groups, when the posting reaches them: a list of the pool's own (a missing
// one is made on the deal) of ordinary groups without an exclusion formula.
bool subsets_recordable(cmop deal, const pool *pip, const group *own) {
  if (own->gp_formula || deal->grp.cmo_nsubset_groups == 0) return true;
  const pi_subset_list *list = pip->pi_internalp ? pip->pi_internalp->pint_subset_groups : nullptr;
  if (!list || list->sl_count < 0) return false;
  for (int32_t i = 1; i <= list->sl_count; ++i) {
    const group *g = cm_group_at(deal, list->sl_groupnos[i]);
    if (!g || g->gp_exclude_when || g->gp_kind != CMO_GROUP_ORDINARY || g->gp_pnote_assoc_mode > 0)
      return false;
  }
  return true;
}

} // namespace

void cmo_post_record::clear() {
  for (size_t i = 0; i < used_; ++i) parts_[i].ops.clear();
  used_ = 0;
  current_ = nullptr;
}

const cmo_post_record::group_part *cmo_post_record::find(const group *g) const {
  for (size_t i = 0; i < used_; ++i)
    if (parts_[i].g == g) return &parts_[i];
  return nullptr;
}

void cmo_post_record::select(group *g) {
  if (current_ && current_->g == g) return;
  if (const group_part *found = find(g)) {
    current_ = const_cast<group_part *>(found);
    return;
  }
  if (used_ == parts_.size()) parts_.emplace_back();
  current_ = &parts_[used_++];
  current_->g = g;
}

void cmo_post_record::raise_ym_expire(group *g, int16_t above, int16_t value) {
  op o{tag(g, kYm), {}};
  o.arg.ym = {above, value};
  part().ops.push_back(o);
}

void cmo_post_record::apply_ops(const std::vector<op> &ops, double k) {
  for (const op &o : ops) {
    const uintptr_t kind = o.target & kTagMask;
    void *target = reinterpret_cast<void *>(o.target & ~uintptr_t{kTagMask});
    if (kind == kAdd) {
      *static_cast<double *>(target) += o.arg.amount * k;
    } else if (kind == kCopy) {
      *static_cast<double *>(target) = *o.arg.from;
    } else {
      group *g = static_cast<group *>(target);
      if (g->gp_ym_expire_per < o.arg.ym.above) g->gp_ym_expire_per = o.arg.ym.value;
    }
  }
}

// The parts touch different groups' cells, so applying them one after another gives each cell
// the changes in the order the posting made them.
void cmo_post_record::apply() const { apply_scaled(1.0); }

void cmo_post_record::apply_scaled(double k) const {
  for (size_t i = 0; i < used_; ++i) apply_ops(parts_[i].ops, k);
}

void cmo_post_record::apply_group(const group *g) const {
  if (const group_part *part = find(g)) apply_ops(part->ops, 1.0);
}

bool cmo_post_record::touches(const group *g) const { return find(g) != nullptr; }

cmo_post_record *cm_post_active_record() { return t_record; }

cmo_post_recording::cmo_post_recording(cmo_post_record *r) : saved_(t_record) { t_record = r; }
cmo_post_recording::~cmo_post_recording() { t_record = saved_; }

bool cm_post_recordable(cmop deal, const pool *pip, int32_t n) {
  if (n < 1 || !deal_recordable(deal) || !pool_recordable(pip)) return false;
  const group *own = cm_group_at(deal, pip->pi_groupno);
  return own && !own->gp_pure_io && subsets_recordable(deal, pip, own);
}
