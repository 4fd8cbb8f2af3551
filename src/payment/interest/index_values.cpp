// Index values for a date (see payment/interest/index_values.h).
#include "payment/interest/index_values.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "clock/deal_clock.h"
#include "clock/index_cells.h"
#include "clock/index_setup.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/engine_services.h"
#include "deal/runstate/index_subnames.h"
#include "parser/reference/idx_file_reader.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"
#include "util/restore_on_exit.h"

const char CMO_MSG_IDX_NEED_DATE_ZERO[] =
    "CM_GET_INDEX_VAL: idx_need_date or latest_idx_date = 0 ";
const char CMO_MSG_IDX_VALUE_NOT_SET[] =
    "CM_GET_INDEX_VAL: For deal %.200s needed %.100s for %ld, but value not set.";

namespace {

constexpr int32_t kCheckLevelNeedDate = 1;
constexpr int kInstructIndexFcn = 5; // the caller's index function among the deal's
constexpr int32_t kCheckLevelUnset = 10;
constexpr const char *kProxySubname = "IAC"; // sub-name of the proxy index's look-up
constexpr double kUnknownBelow = -1000.0;      // a value below this is not known

cmop top_of(cmop deal) { return deal->matriarch ? deal->matriarch : deal; }
bool is_child(cmop deal) { return deal->parent != nullptr; }
int32_t month_of(int32_t date) { return date / 100 * 100 + 1; }
bool has_init(const cmo_vindex_info *e) { return e && e->cmi_init_given > 0; }

// The forecast vector of a look-up with the counters it moves: the entry's, or those of the
// forecast record of the sub-name.
struct forecast_view {
  cmo_index_vector *vect = nullptr;
  int32_t n = 0;
  int32_t *pos = nullptr;
  int32_t *filled = nullptr; // the highest cell filled
  const char *name = nullptr; // the forecast record's sub-name; NULL the index's own vector

  // Values exist only when the vector has cells to read: an empty vector counts as no
  // forecast (a cut to n - 1 would otherwise read cell -1).
  bool has_values() const { return vect && vect->iv_values && n >= 1; }
  double cell(int32_t k) const { return vect->iv_values[k]; }
};

forecast_view view_of(cmo_index_vector *v, int32_t len, int32_t *pos, int32_t *filled) {
  forecast_view f;
  f.vect = v;
  f.filled = filled;
  f.n = v ? (len >= 1 ? len : v->iv_count) : 0;
  if (v && f.n > v->iv_count) f.n = v->iv_count;
  f.pos = pos;
  return f;
}

// The forecast record of the look-up's forecast sub-name (the deal and asset name under forecast
// resolution 2, else the caller's sub-name, else the default-marked record, else the first).
cmifcast *forecast_record(cmop deal, const cmo_vindex_info *entry, int32_t index,
                                const char *subname, const char *asset) {
  const cmifcast *first = entry->use.cmi_fcastp;
  if (!first) return nullptr;
  std::string name;
  if (deal->index_forecast_resolution == 2 && asset) {
    name = deal->deal_name + ":" + asset;
  } else if (!subname) {
    const cmifcast *mark = first;
    for (const cmifcast *f = first; f; f = f->cmifcast_next)
      if (f->fc_default) {
        mark = f;
        break;
      }
    name = mark->cmifcast_name;
  } else {
    name = subname;
  }
  return cm_subname_to_cmifcast(deal, index, name.c_str());
}

// The sub-series history record of the sub-name when the index has one, without the errors of
// an index that keeps no sub-series.
const cmihist *history_record(cmop deal, const cmo_vindex_info *entry, int32_t index,
                              const char *subname) {
  if (!entry->use.cmi_used || !entry->use.cmi_histp) return nullptr;
  return cm_subname_to_cmihist(deal, index, subname);
}

bool holds_values(const cmihist *h) { return h && h->cmihist_vvals && h->cmihist_nvals > 0; }

// A sub-series kept only for child deals' use: its history counts from the deal's history start.
bool child_history(const cmihist *h) {
  const uint8_t f = h->cmihist_referenced_by_flag;
  return (f & (CMI_USE_CHILD | CMI_USE_CHILD_COLLAT | CMI_USE_CHILD_PREPAY)) &&
         !(f & (CMI_USE_COUPON | CMI_USE_DEAL | CMI_USE_COLLAT));
}


// The earliest dated date of the deal's blocks; 0 when none has one.
int32_t earliest_dated_date(cmop deal) {
  int32_t first = 0;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (b->blk_dated_date > 0 && (first == 0 || b->blk_dated_date < first)) first = b->blk_dated_date;
  return first;
}

bool same_month(int32_t a, int32_t b) { return a / 100 == b / 100; }

// The one state of a look-up: the deal, the request and the cell it reads.
struct lookup {
  lookup(cmop d, int32_t ix, const char *sub, const char *as, blkp b, int32_t l)
      : deal(d), index(ix), subname(sub), asset(as), block(b), lag(l) {}
  cmop deal;
  int32_t index;
  const char *subname;
  const char *asset;
  blkp block;
  int32_t lag;
  cmo_vindex_info *entry = nullptr;
  int32_t P = 0; // period whose value is asked for
  int32_t K = 0; // periods after the latest index period
  forecast_view fc;
  bool vindex0 = false;

  double default_value() const {
    return cm_get_default_index_val(deal, entry, index, subname);
  }
};

double index_val2(cmop deal, int32_t index, const char *subname, const char *asset, blkp block,
                  int32_t lag);

// The period, the cell and the entry's forecast.
void period_and_cell(lookup &q) {
  cmo_clock &c = q.deal->clock;
  q.P = c.idx_curper;
  if (q.lag >= CMO_LAG_FROM_NEED_DATE2) {
    if (c.idx_need_date2 > 0) {
      c.idx_need_date = c.idx_need_date2;
      q.P = CMO_IDX_CURPER_DERIVE;
    }
    q.lag -= 10000;
  }
  if (q.P == CMO_IDX_CURPER_DERIVE) {
    if (c.idx_need_date > 0 && c.latest_idx_date > 0) {
      q.P = cm_deal_paydate_to_curper(q.deal, c.idx_need_date);
    } else {
      cm_graded_errdief(q.deal, kCheckLevelNeedDate, "%s", CMO_MSG_IDX_NEED_DATE_ZERO);
      q.P = c.latest_idx_curper;
    }
  }
  q.P -= q.lag;
  q.K = q.P - c.latest_idx_curper;
  q.fc = view_of(q.entry->fc.ix_vect, q.entry->fc.ix_vect_len, &q.entry->fc.ix_sched_pos,
                 &q.entry->fc.ix_filled);
}

// A forecast record of the forecast sub-name replaces the entry's vector.
void take_forecast_record(lookup &q) {
  cmifcast *f = forecast_record(q.deal, q.entry, q.index, q.subname, q.asset);
  if (!f || !f->fc_vect) return;
  q.fc = view_of(f->fc_vect, f->fc_vect_len, &f->fc_sched_pos, &f->fc_filled);
  q.fc.name = f->cmifcast_name;
}

// Whether the period still lies before the deal's index history starts.
bool before_history(const lookup &q, cmop D, const cmo_vindex_info *E2) {
  const cmo_clock &c = q.deal->clock;
  if (c.latest_idx_date == 0) return false;
  if (!(q.K < 2 || c.first_pay_per > 1 || D->clock.first_pay_per > 1 ||
        D->clock.indexper < D->clock.startper))
    return false;
  int32_t X = c.idx_need_date;
  if (!q.block) {
    const int32_t dated = earliest_dated_date(q.deal);
    if (q.deal->curper == c.first_pay_per && dated != 0 && same_month(dated, c.first_paydate))
      X = addmo_yyyymmdd(c.first_paydate, -1);
  } else if (q.block->blk_cur_stage->stage_first_pay_per == q.deal->curper) {
    const int32_t d = q.block->blk_cur_stage->stage_nextpay > 0 ? q.block->blk_cur_stage->stage_nextpay
                                                                 : q.block->b_first_paydate;
    if (same_month(d, q.block->blk_dated_date)) X = addmo_yyyymmdd(d, -1);
  }
  const int32_t offset = c.dci.dci_idx_deal_offset;
  if (offset != 1 && X == c.idx_need_date) X = addmo_yyyymmdd(X, offset - 1);
  if (!q.block || E2->fc.ix_first_need_date == 0 ||
      (q.block->blk_creation_date > 0 && !is_child(q.deal)))
    return X != 0 && modiff_yyyymmdd(X, cm_curper_to_deal_paydate(D, 0)) - q.lag < 1;
  return modiff_yyyymmdd(X, E2->fc.ix_first_need_date) - q.lag < 1;
}

// In a child deal whose top deal has no INITIAL INDEX for the index, the child's own
// serves when the top deal's blocks are dated in the child's month, or in the top deal's first
// pay month one month after the child's.
bool own_initial_serves(cmop deal, cmop top) {
  const int32_t top_dated = earliest_dated_date(top), own_dated = earliest_dated_date(deal);
  if (top_dated == 0 || own_dated == 0) return false;
  return same_month(top_dated, own_dated) ||
         (same_month(top_dated, top->clock.first_paydate) &&
          same_month(top_dated, addmo_yyyymmdd(own_dated, 1)));
}

// The INITIAL INDEX values of a new deal. True when it answered.
bool new_deal_value(lookup &q, double &value) {
  const cmo_clock &c = q.deal->clock;
  const cmop top = top_of(q.deal);
  const bool applies = top->clock.newdeal_idx_mode == 1 ||
                       (c.newdeal_idx_mode == 2 && q.block && q.block->blk_init_cpn == 0.0) ||
                       c.latest_idx_date == 0;
  if (!applies) return false;
  cmop D = q.deal;
  const cmo_vindex_info *E2 = q.entry;
  if (is_child(q.deal) && top->clock.newdeal_idx_mode == 1) {
    D = top;
    E2 = cm_get_cmip(top, q.index);
    if (!E2) return false;
  }
  if (!before_history(q, D, E2) && c.latest_idx_date != 0) return false;
  if (D != q.deal && !has_init(E2) && has_init(q.entry) && own_initial_serves(q.deal, D))
    E2 = q.entry;
  if (has_init(E2)) {
    if (!q.vindex0 || !q.fc.has_values()) {
      value = cm_get_init_index_val(D, E2, q.index, q.subname);
      if (value == CMO_NO_INIT_INDEX_VALUE) value = q.default_value();
    } else {
      value = q.fc.cell(0);
    }
    return true;
  }
  if (c.latest_idx_date != 0) return false;
  value = q.default_value();
  return true;
}

// Whether the history serves the period rather than the forecast.
bool prefers_history(const lookup &q) {
  const cmo_clock &c = q.deal->clock;
  if (q.K > c.idx_hist_months_ahead || q.deal->master_kind != 0) return false;
  const cmihist *h = history_record(q.deal, q.entry, q.index, q.subname);
  if (q.K < 1) return q.entry->cmi_hist_expected || holds_values(h);
  return c.idx_hist_months_ahead != 0 && !q.vindex0 && c.idx_filled_to_date > 0 &&
         holds_values(h) &&
         h->cmihist_last_date >= month_of(cm_curper_to_deal_paydate(q.deal, q.P));
}

// The forecast's value for the cell.
double forecast_value(lookup &q) {
  const cmo_clock &c = q.deal->clock;
  if (q.K >= q.fc.n) q.K = q.fc.n - 1;
  const cmo_index_vector &v = *q.fc.vect;
  if (v.iv_kind == CMO_INDEX_VECT_SCHEDULE) {
    if (q.fc.n < 2) return q.fc.cell(0);
    int32_t date = c.idx_need_date;
    if (q.K < 1)
      date = q.vindex0 && v.iv_dates ? add_yyyymmdd_standard(v.iv_dates[1], -1, 0, 1, nullptr, nullptr, nullptr)
                                     : cm_curper_to_deal_paydate(q.deal, c.latest_idx_curper + 1);
    if (q.lag != 0) date = addmo_yyyymmdd(date, -q.lag);
    return cm_get_index_val_with_schedule(q.deal, &v, q.fc.n, q.fc.pos, date, q.index,
                                          q.subname);
  }
  if (q.K < 1) q.K = q.fc.n < 2 || q.vindex0 ? 0 : 1;
  // A run paid month by month asks the caller's index callback for a cell when it is first read.
  if (*q.fc.filled < q.K && cm_pmt2pmt_index_callback(q.deal))
    cm_update_vindex_cell(q.deal, q.index, q.fc.vect, q.subname, q.fc.name, q.K, q.fc.filled);
  return q.fc.cell(q.K);
}

// With no forecast, the period the history read takes; false when the default answers.
bool history_period(lookup &q) {
  const cmo_clock &c = q.deal->clock;
  const cmihist *h = history_record(q.deal, q.entry, q.index, q.subname);
  if (c.idx_internal_src == 0) {
    if (q.entry->cmi_hist_expected) {
      q.P = c.latest_idx_curper;
      return true;
    }
    if (!holds_values(h)) return false;
    q.P = cm_deal_paydate_to_curper(q.deal, addmo_yyyymmdd(h->cmihist_last_date,
                                                            c.dci.dci_idx_deal_offset));
    return true;
  }
  if (!holds_values(h)) return false;
  const int32_t m = month_of(cm_curper_to_deal_paydate(q.deal, q.P));
  return m >= h->cmihist_first_date && m <= h->cmihist_last_date;
}

// The initial value before the history, else the history of the month.
double history_value(lookup &q) {
  const cmo_clock &c = q.deal->clock;
  if (c.curper_anchor_date == 0) return q.default_value();
  const int32_t M = month_of(cm_curper_to_deal_paydate(q.deal, q.P));
  const cmop top = top_of(q.deal);
  const bool opened_early = top->clock.base_cdu_date > 0 && top->clock.latest_cdu_date > 0 &&
                            top->clock.base_cdu_date < top->clock.latest_cdu_date;
  if (c.idx_filled_to_date == 0 || top->open_mode == 0 || opened_early) {
    const cmo_vindex_info *E = is_child(q.deal) ? cm_get_cmip(top, q.index) : q.entry;
    if (has_init(E)) return E->cmi_init_value;
  }
  if (M < c.idx_hist_start_date && q.P < 1 && c.idx_internal_src != 0 && has_init(q.entry))
    return cm_get_init_index_val(q.deal, q.entry, q.index, q.subname);
  const double value = cmo_hist_idx_val(q.deal, q.index, q.subname, M, 0);
  return value < kUnknownBelow ? q.default_value() : value;
}

// The index value once the period and cell are known.
double choose_value(lookup &q) {
  const cmo_index_fcast_fields &fx = q.entry->fc;
  if (fx.ix_has_proxy && (!fx.ix_vect || fx.ix_vect->iv_proxy_ok)) {
    const double base = fx.ix_proxy.ixp_index == CMO_PROXY_NO_INDEX
                            ? 0.0
                            : index_val2(q.deal, fx.ix_proxy.ixp_index, kProxySubname,
                                         nullptr, q.block, q.lag);
    return fx.ix_proxy.ixp_spread + base;
  }
  take_forecast_record(q);
  if (!q.fc.has_values() && q.K > 1) q.K = 1;
  q.vindex0 = q.deal->use_vindex0 || fx.ix_use_vindex0;
  double value = 0.0;
  if (new_deal_value(q, value)) return value;
  const bool history = prefers_history(q);
  if (!history && q.fc.has_values()) return forecast_value(q);
  if (!history && !history_period(q)) return q.default_value();
  const uint8_t uses = q.entry->use.cmi_referenced_by_flag;
  if (q.fc.has_values() && (q.vindex0 || uses == 32 || uses == 64 || uses == 96))
    return q.fc.cell(0);
  return history_value(q);
}

// The result check of every return: an unset value is reported and read as 5.0.
double checked_result(const lookup &q, double value) {
  if (value != CMO_INDEX_CELL_UNSET) return value;
  cm_graded_errdief(q.deal, kCheckLevelUnset, CMO_MSG_IDX_VALUE_NOT_SET, q.deal->deal_name.c_str(),
                    q.entry->cmi_name ? q.entry->cmi_name : "",
                    static_cast<long>(cm_curper_to_deal_paydate(q.deal, q.P)));
  return CMO_DEFAULT_INDEX_VALUE;
}

double index_val2(cmop deal, int32_t index, const char *subname, const char *asset, blkp block,
                  int32_t lag) {
  // The need date is put back on every way out of the look-up.
  const cm_restore_on_exit<int32_t> need_date(deal->clock.idx_need_date);
  lookup q(deal, index, subname, asset, block, lag);
  q.entry = cm_get_cmip(deal, index);
  if (!q.entry) return CMO_DEFAULT_INDEX_VALUE;
  period_and_cell(q);
  return checked_result(q, choose_value(q));
}

const cmo_index_services kIndexServices = {cm_pars_idx_file, index_val2};

// Installed once by the INSTRUCT layer; read by every look-up.
std::atomic<cm_instruct_index_hook> g_instruct_index{nullptr};

// The position brought inside the first n entries.
int32_t inside(int32_t pos, int32_t n) { return pos < 0 ? 0 : pos >= n ? n - 1 : pos; }

} // namespace

double cmo_hist_idx_val(cmop deal, int32_t index, const char *subname, int32_t date,
                        int32_t zero_after_end) {
  if (deal->instruct_fcns[kInstructIndexFcn]) {
    const cm_instruct_index_hook ask = g_instruct_index.load();
    if (!ask) {
      cm_not_supported(deal, "Index history through the caller's index function",
                       "cmo_hist_idx_val");
      return CMO_NO_INIT_INDEX_VALUE;
    }
    double value = 0.0;
    if (ask(deal, index, subname, date, &value)) return value;
  }
  const cmo_vindex_info *entry = cm_get_cmip(deal, index);
  const cmihist *h = entry ? history_record(deal, entry, index, subname) : nullptr;
  if (!h) return CMO_NO_INIT_INDEX_VALUE;
  int32_t month = month_of(date);
  const int32_t start = deal->clock.idx_hist_start_date;
  if ((start == 0 || month < start) && !child_history(h)) return CMO_NO_INIT_INDEX_VALUE;
  if (!holds_values(h)) return CMO_NO_INIT_INDEX_VALUE;
  if (h->cmihist_last_date > 0 && month > h->cmihist_last_date) {
    if (zero_after_end) return 0.0;
    month = h->cmihist_last_date;
  }
  const int32_t k = modiff_yyyymmdd(month, h->cmihist_first_date);
  return k < h->cmihist_nvals ? h->cmihist_vvals[k < 0 ? 0 : k] : CMO_NO_INIT_INDEX_VALUE;
}

double cm_get_init_index_val(cmop, const cmo_vindex_info *entry, int32_t, const char *subname) {
  if (subname)
    for (const cmihist *h = entry->use.cmi_histp; h; h = h->cmihist_next)
      if (std::strcmp(h->cmihist_name, subname) == 0 &&
          h->cmihist_init_val != CMO_NO_INIT_INDEX_VALUE)
        return h->cmihist_init_val;
  return entry->cmi_init_value;
}

double cm_get_default_index_val(cmop deal, const cmo_vindex_info *entry, int32_t index,
                                const char *subname) {
  if (is_child(deal)) {
    const cmo_vindex_info *top = cm_get_cmip(top_of(deal), index);
    if (top && top->cmi_init_value != CMO_NO_INIT_INDEX_VALUE) return top->cmi_init_value;
  }
  const double own = cm_get_init_index_val(deal, entry, index, subname);
  return own != CMO_NO_INIT_INDEX_VALUE ? own : CMO_DEFAULT_INDEX_VALUE;
}

double cm_current_or_default_index_val(cmop deal, const cmo_vindex_info *entry, int32_t index,
                                       const char *subname) {
  const std::vector<double> &current = deal->clock.cmih_vals;
  double v = entry ? entry->cmi_init_value : CMO_NO_INIT_INDEX_VALUE;
  if (index >= 0 && static_cast<size_t>(index) < current.size())
    v = current[static_cast<size_t>(index)];
  if (v >= kUnknownBelow && v != 0.0) return v;
  return entry ? cm_get_default_index_val(deal, entry, index, subname) : CMO_DEFAULT_INDEX_VALUE;
}

double cm_get_index_val_with_schedule(cmop deal, const cmo_index_vector *vect, int32_t length,
                                      int32_t *pos, int32_t date, int32_t index,
                                      const char *subname) {
  const int32_t n = length >= 1 && length <= vect->iv_count ? length : vect->iv_count;
  if (n < 1 || !vect->iv_values || !vect->iv_dates) return CMO_INDEX_CELL_UNSET;
  if (!vect->iv_no_bd_adjust && subname && *subname &&
      cmo_index_has_subname(deal, index, subname)) {
    cm_not_supported(deal, "Determination-day adjustment of a dated index schedule",
                     "cm_set_default_index_determination_bd_offset");
    return CMO_INDEX_CELL_UNSET;
  }
  // A position remembered from a longer vector that has since been replaced is brought back
  // inside this one before it is read.
  int32_t p = inside(*pos, n);
  if (vect->iv_dates[p] > date) {
    while (p > 0 && vect->iv_dates[p] > date) --p;
  } else {
    while (p + 1 < n && vect->iv_dates[p + 1] <= date) ++p;
  }
  *pos = p;
  return vect->iv_values[p];
}

void cm_install_index_values() { cm_engine_services_table().index = &kIndexServices; }

void cm_set_instruct_index_hook(cm_instruct_index_hook hook) { g_instruct_index = hook; }
