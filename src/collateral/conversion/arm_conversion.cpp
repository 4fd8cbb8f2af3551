// The adjustable-rate conversion of a pool into its calculator block and its index path.
#include "collateral/conversion/arm_conversion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <mutex>

#include "clock/deal_clock.h"
#include "clock/index_cells.h"
#include "clock/index_setup.h"
#include "collateral/clustering/pool_liveness.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/items/pools.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "parser/features/loan_dates.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"

const char CMO_MSG_ARM_NEED_INDEXVECT[] = "CM_PI_TO_MBS_ARM: need malloc'ed indexvect";

namespace {

constexpr double kMultUnset = -1e20;
constexpr const char *kNoSubname = "NONAME";
constexpr uint8_t kRoundByTable = 4;
constexpr int kRoundEntries = 3;

bool has_index(const pi_arm *arm) { return arm && arm->piarm_index_code >= 0; }

int32_t chain_length(const pi_arm *arm) {
  int32_t n = 0;
  for (; arm; arm = arm->piarm_next) ++n;
  return n;
}

// The step's sub-name for the look-up: only a live pool reads its index's variant.
const char *subname_for(const pool *pip, const pi_arm *arm) {
  const char *name = arm->piarm_index_name;
  if (!name[0] || std::strcmp(name, kNoSubname) == 0 || !cm_pool_is_live(pip)) return nullptr;
  return name;
}

// The rounding rules placed by what they round (index, net rate, gross rate), or null without
// rules. Blocks are copied field by field in many places, so the table is not owned by a block:
// each distinct table is kept once for the life of the process and shared by every block that
// rounds by it (the distinct rules of a run are few).
const mbs_round_spec *shared_rounding(const pi_arm *arm) {
  if (!arm->piarm_rounding) return nullptr;
  std::array<mbs_round_spec, kRoundEntries> table{};
  for (const pi_arm_rounding *r = arm->piarm_rounding; r; r = r->rnd_next) {
    if (r->rnd_target < 1 || r->rnd_target > kRoundEntries) continue;
    mbs_round_spec &e = table[r->rnd_target - 1];
    e.rs_step = r->rnd_precision;
    e.rs_flag = r->rnd_target;
    e.rs_dir = r->rnd_method;
  }
  auto same = [&](const std::array<mbs_round_spec, kRoundEntries> &t) {
    for (int i = 0; i < kRoundEntries; ++i)
      if (t[i].rs_step != table[i].rs_step || t[i].rs_flag != table[i].rs_flag ||
          t[i].rs_dir != table[i].rs_dir)
        return false;
    return true;
  };
  static std::mutex guard;
  static std::deque<std::array<mbs_round_spec, kRoundEntries>> tables;
  const std::lock_guard<std::mutex> lock(guard);
  for (const auto &t : tables)
    if (same(t)) return t.data();
  return tables.emplace_back(table).data();
}

// The forecast of a step, with its count N and by-date flag; null when it has none usable.
struct step_forecast {
  const cmo_index_vector *vect = nullptr;
  int32_t n = 0;
  int32_t by_date = 0;
  bool usable() const { return vect && (n >= 1 || by_date); }
};

step_forecast forecast_of(cmop deal, const pi_arm *arm) {
  step_forecast f;
  int32_t filled = 0, count = 0;
  f.vect = cm_get_arm_index_fcast(deal, arm, &filled, &count, &f.by_date);
  // In a run paid month by month the cells after the filled ones are asked for when first read,
  // so the whole vector counts: reset k reads the cell the whole run reads.
  f.n = filled >= 1 && !cm_pmt2pmt_index_callback(deal) ? filled : count;
  return f;
}

// A run paid month by month fills the forecast cell from the caller's index callback when the
// cell lies beyond the cells filled so far.
void fill_cell(cmop deal, const pool *pip, const pi_arm *arm, int32_t cell) {
  cmo_vindex_info *rec = deal->vindex_info[arm->piarm_index_code];
  if (rec->fc.ix_filled < cell && cm_pmt2pmt_index_callback(deal))
    cm_update_vindex_cell(deal, arm->piarm_index_code, rec->fc.ix_vect, subname_for(pip, arm),
                          subname_for(pip, arm), cell, &rec->fc.ix_filled);
}

// The step in effect at reset k of a loan of age `age`; a new step whose index has no usable
// forecast leaves the previous one in effect.
const pi_arm *step_at(cmop deal, const pool *pip, const pi_arm *prev, int32_t age, int32_t k) {
  pi_arm *chain = pip->pi_armp;
  if (chain_length(chain) < 2) return chain;
  const pi_arm *s = cm_get_current_armp(deal, chain, age, k);
  if (prev && s != prev && has_index(s) && !forecast_of(deal, s).usable()) return prev;
  return s;
}

// The deal's need date, need period, current date and current period, put back on every way
// out of a look-up.
class lookup_clock {
public:
  explicit lookup_clock(cmop deal)
      : deal_(deal), need_(deal->clock.idx_need_date), need_per_(deal->clock.idx_curper),
        date_(deal->curdate), per_(deal->curper) {}
  ~lookup_clock() {
    deal_->clock.idx_need_date = need_;
    deal_->clock.idx_curper = need_per_;
    deal_->curdate = date_;
    deal_->curper = per_;
  }
  lookup_clock(const lookup_clock &) = delete;
  lookup_clock &operator=(const lookup_clock &) = delete;

private:
  cmop deal_;
  int32_t need_, need_per_, date_, per_;
};

// The index value of the step at the date, with the deal's period moved to that date's.
double index_at_date(cmop deal, const pool *pip, const pi_arm *arm, int32_t date) {
  if (arm->piarm_index_code > deal->cmo_nindex_info) {
    cm_index_errdieno(deal, arm->piarm_index_code);
    return 0.0;
  }
  const lookup_clock kept(deal);
  const int32_t per = cm_month_to_curper(deal, date);
  deal->curdate = deal->clock.idx_need_date = date;
  deal->curper = deal->clock.idx_curper = per;
  return cm_get_index_val2(deal, arm->piarm_index_code, subname_for(pip, arm), pip->pi_pnum,
                           nullptr, 0);
}

// Look-back days as whole months of index history.
int32_t lookback_months(int32_t days) { return days <= 0 ? 0 : (days - 1) / 30 + 1; }

// Reset periods before the projection that take index history.
int32_t history_length(cmop deal, const pi_arm *arm) {
  const cmo_clock &c = deal->clock;
  int32_t r0 = 1 + lookback_months(arm->piarm_lookback) + (c.indexper - c.startper);
  const int32_t determ_day = c.dci.dci_collat_determination_day_given
                                 ? c.dci.dci_collat_determination_day : 0;
  // A pay day before the index determination day takes the month before; the loan's own
  // determination day is the first of the month, which no deal determination day precedes.
  if (determ_day > 0 && c.coll_payday < determ_day) ++r0;
  return r0;
}

// One entry of the forecast part: reset k reads forecast cell j of the step in effect.
double forecast_entry(cmop deal, const pool *pip, const pi_arm *arm, int32_t k, int32_t j) {
  if (!has_index(arm)) return 0.0;
  const step_forecast f = forecast_of(deal, arm);
  if (!f.usable()) return 0.0;
  // A dated schedule is read by the index look-up itself at the reset's need date.
  if (f.by_date || (f.vect && f.vect->iv_kind == CMO_INDEX_VECT_SCHEDULE))
    return cm_get_index_val_for_loan_arm_resetper(deal, pip, arm, k);
  const int32_t cell = std::min(j, f.n - 1);
  fill_cell(deal, pip, arm, cell);
  const double v = f.vect->iv_values[cell];
  if (v == CMO_INDEX_CELL_UNSET)
    cm_errdie(deal, 0, nullptr,
              "Filling a forecast cell from the deal's index vector (cm_update_vindex_cell) is not "
              "supported yet",
              "", "");
  return v;
}

// The history part: resets R0 - 1 down to 1, one month back each, from the base date.
void fill_history(cmop deal, const pool *pip, const pi_arm *first, int32_t age, int32_t r0,
                  double *path) {
  if (r0 <= 1) return;
  const cmo_clock &c = deal->clock;
  int32_t date = cm_curper_to_deal_paydate(deal, c.indexper - c.dci.dci_determ_months);
  const pi_arm *prev = first;
  for (int32_t k = r0 - 1; k >= 1; --k) {
    date = addmo_yyyymmdd(date, -1);
    if (k > deal->vect_len) continue;
    const pi_arm *s = step_at(deal, pip, prev, age, k);
    prev = s;
    path[k] = has_index(s) ? index_at_date(deal, pip, s, date) : 0.0;
  }
}

// The known rate at the first reset overrides the index value of that reset.
void apply_known_first_rate(const pi_arm *arm, const mb_head &h, int32_t r0, double *path) {
  const int32_t first = h.mb_arm_first_reset;
  if (arm->piarm_next_rate <= 0 || first < 0 || first > r0 - 1) return;
  const double mult = h.mb_arm_index_mult == 0 ? 1.0 : h.mb_arm_index_mult;
  path[first] = (arm->piarm_next_rate - arm->piarm_margin) / mult;
}

void seed(cmop deal, const pool *pip, mb *block, int whole_path) {
  mb_head &h = block->hd;
  block->mb_vcoupon[0] = h.mb_coupon;
  block->mb_vservrate[0] = h.mb_serv_rate;
  h.mb_rec_coupons = 1;
  if (whole_path) h.mb_arm_nrates = deal->run.bondval_terms ? pip->pi_bv_remterm : pip->pi_remterm;
}

} // namespace

pi_arm *cm_get_current_armp(cmop, pi_arm *first, int32_t age, int32_t offset) {
  pi_arm *found = first;
  for (pi_arm *a = first; a; a = a->piarm_next)
    if (a->piarm_stage_start <= age + offset) found = a;
  return found;
}

void cm_pi_to_mbs_arm_static(cmop deal, const pool *pip, const pi_arm *arm, mb *block) {
  mb_head &h = block->hd;
  h.mb_negam_action = arm->piarm_negam_limit_action;
  h.mb_arm_first_reset = static_cast<int16_t>(arm->piarm_ntill_intreset);
  h.mb_arm_reset_int = static_cast<int16_t>(arm->piarm_intreset_freq);
  h.mb_arm_first_pay_reset = static_cast<int16_t>(arm->piarm_ntill_pmtreset);
  h.mb_arm_pay_reset_int = static_cast<int16_t>(arm->piarm_pmtreset_freq);
  h.mb_arm_first_flag = arm->piarm_init_percap > 0 ? 1 : 0;
  h.mb_arm_round_type = arm->piarm_rounding_kind == kRoundByTable
                            ? kRoundByTable : static_cast<uint8_t>(arm->piarm_round_rate);
  h.mb_recast_int = static_cast<int16_t>(arm->piarm_recast);
  h.mb_recast_first_age = static_cast<int16_t>(arm->piarm_init_recast);
  const double mult = arm->piarm_index_mult;
  h.mb_arm_index_mult = mult == 0 || mult == kMultUnset ? 1.0 : mult;
  h.mb_arm_margin = arm->piarm_margin;
  h.mb_arm_life_cap = arm->piarm_life_cap;
  h.mb_arm_per_cap = arm->piarm_reset_cap;
  h.mb_arm_life_floor = arm->piarm_life_floor;
  h.mb_arm_per_floor = arm->piarm_reset_floor;
  h.mb_negam_limit = arm->piarm_max_negam;
  h.mb_pmt_cap = arm->piarm_pmt_cap;
  h.mb_pmt_cap2 = arm->piarm_pmt_floor;
  h.mb_arm_index0 = arm->piarm_index_val1;
  h.mb_arm_index1 = arm->piarm_index_val2;
  h.mb_pmt_pct = arm->piarm_minpmt_pct;
  h.mb_arm_first_cap = arm->piarm_init_percap;
  h.mb_arm_roundp = shared_rounding(arm);
  if (h.mb_negam_type < 100)
    h.mb_negam_type = static_cast<uint8_t>(
        cm_can_negam(deal, pip->pi_curpmt, h.mb_pmt_cap, h.mb_pmt_cap2, h.mb_arm_first_pay_reset,
                     h.mb_arm_first_reset, h.mb_arm_pay_reset_int, h.mb_arm_reset_int,
                     h.mb_pmt_pct, 0.0));
}

const cmo_index_vector *cm_get_arm_index_fcast(cmop deal, const pi_arm *arm, int32_t *filled,
                                               int32_t *count, int32_t *by_date) {
  *filled = *count = *by_date = 0;
  if (!has_index(arm) || arm->piarm_index_code > deal->cmo_nindex_info || !deal->vindex_info)
    return nullptr;
  const cmo_vindex_info *rec = deal->vindex_info[arm->piarm_index_code];
  if (!rec || !rec->fc.ix_vect) return nullptr;
  const cmo_index_vector *v = rec->fc.ix_vect;
  *filled = rec->fc.ix_filled;
  *count = rec->fc.ix_vect_len > 0 ? rec->fc.ix_vect_len : v->iv_count;
  return v;
}

int32_t cm_loan_arm_resetper_to_idx_need_date(cmop deal, const pool *pip, const pi_arm *arm,
                                              int32_t k) {
  cmo_clock &c = deal->clock;
  if (k >= 0 && static_cast<size_t>(k) >= c.coll_paydates.size())
    c.coll_paydates.resize(static_cast<size_t>(k) + 1, 0);
  int32_t &paydate = c.coll_paydates[static_cast<size_t>(std::max(k, 0))];
  if (paydate < 1) paydate = addmo_yyyymmdd(c.first_paydate, k - 1);
  const int32_t day = pip->pi_loanattrp && pip->pi_loanattrp->la_payday > 0
                          ? pip->pi_loanattrp->la_payday : 1;
  const int32_t loan_date = cm_coll_paydate_to_loandate(deal, paydate, day);
  int32_t y = 0, m = 0, d = 0;
  return add_yyyymmdd_standard(loan_date, -arm->piarm_lookback, 0, 1, &y, &m, &d);
}

double cm_get_index_val_for_loan_arm_resetper(cmop deal, const pool *pip, const pi_arm *arm,
                                              int32_t k) {
  return index_at_date(deal, pip, arm, cm_loan_arm_resetper_to_idx_need_date(deal, pip, arm, k));
}

void cmo_pi_to_mbs_arm(cmop deal, pool *pip, mb *block, int whole_path, int32_t reset_per) {
  mb_head &h = block->hd;
  if (whole_path) reset_per = 0;
  int32_t age = h.mb_loan_age >= 0 ? h.mb_loan_age : h.mb_age;
  if (!whole_path && block->mb_workp) age = block->mb_workp->fx.w_loan_age;
  pi_arm *chain = pip->pi_armp;
  const pi_arm *s = chain_length(chain) > 1 ? cm_get_current_armp(deal, chain, age, reset_per) : chain;
  const pi_arm *s2 = s;
  while (s2 && !has_index(s2)) s2 = s2->piarm_next;
  cm_pi_to_mbs_arm_static(deal, pip, s, block);
  const int32_t r0_full = history_length(deal, s);
  step_forecast f = forecast_of(deal, has_index(s) || !s2 ? s : s2);
  double *path = block->mb_vindexrate;
  if (!path) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_ARM_NEED_INDEXVECT, "", "");
    return;
  }
  if (!f.usable()) {
    path[1] = 0.0;
    h.mb_arm_nhist = 1;
  } else {
    int32_t r0 = r0_full;
    int32_t j0 = f.n >= 2 ? 1 : 0;
    if (whole_path) {
      fill_history(deal, pip, s, age, r0, path);
      const int32_t end = chain_length(chain) == 1 && !f.by_date
                              ? f.n : std::max(pip->pi_remterm, pip->pi_bv_remterm);
      if (r0 < 1) {
        j0 = std::min(j0 + 1 - r0, end - 1);
        r0 = 1;
      }
      int32_t last = r0 - 1;
      const pi_arm *prev = s;
      for (int32_t k = r0, j = j0; j < end && k <= deal->vect_len; ++k, ++j) {
        const pi_arm *step = step_at(deal, pip, prev, age, k);
        prev = step;
        path[k] = forecast_entry(deal, pip, step, k, j);
        last = k;
      }
      h.mb_arm_nhist = static_cast<int16_t>(std::max(last, 1));
    } else if (reset_per >= r0) {
      // A reset beyond the path the block holds is not filled.
      if (reset_per <= deal->vect_len) {
        const int32_t j = std::min(reset_per + j0 - r0, f.n - 1);
        const pi_arm *step = step_at(deal, pip, s, age, reset_per);
        path[reset_per] = forecast_entry(deal, pip, step, reset_per, j);
        h.mb_arm_nhist = static_cast<int16_t>(reset_per);
      }
    } else {
      fill_history(deal, pip, s, age, r0, path);
      h.mb_arm_nhist = static_cast<int16_t>(r0 > 2 ? r0 - 1 : 1);
    }
  }
  apply_known_first_rate(s, h, r0_full, path);
  seed(deal, pip, block, whole_path);
}
