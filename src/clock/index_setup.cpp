// Index set-up, index periods and current index values.
#include "clock/index_setup.h"

#include <string>

#include "clock/deal_clock.h"
#include "clock/index_inheritance.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/record/missed_init_indexes.h"
#include "deal/runstate/engine_services.h"
#include "util/calendar.h"
#include "util/restore_on_exit.h"

const char CMO_MSG_IDX_NOT_FILLED[] =
    "Deal %.200s: IDX file %s has to be filled up to deal issue date. %s ";

namespace {

// Use kinds whose indexes need their history.
constexpr uint8_t kHistoryUseKinds = 1 | 2 | 4;

// The deal's own services, else the engine's.
const cmo_index_services *services(cmop deal) {
  return deal->clock.idx_services ? deal->clock.idx_services : cm_engine_services_table().index;
}

void read_idx_file(cmop deal, int32_t mode) {
  const cmo_index_services *s = services(deal);
  if (!s || !s->pars_idx_file) {
    cm_not_supported(deal, "Function", "cm_pars_idx_file");
    return;
  }
  s->pars_idx_file(deal, mode);
}

// Marks the indexes whose history is needed; true when the deal needs any history.
bool mark_history_indexes(cmop deal) {
  bool needed = deal->blocks.cmo_needs_index_history != 0;
  for (int32_t k = 0; k <= deal->cmo_nindex_info && deal->vindex_info; ++k) {
    cmo_vindex_info *rec = deal->vindex_info[k];
    if (!rec || !rec->use.cmi_used || !(rec->use.cmi_referenced_by_flag & kHistoryUseKinds)) continue;
    rec->cmi_hist_expected = 1;
    needed = true;
  }
  return needed;
}

int32_t first_of_month(int32_t date) { return date / 100 * 100 + 1; }

// The month of the index values of the deal's first period.
int32_t issue_index_month(cmop deal) {
  const int32_t first = deal->clock.first_paydate;
  return first > 0 ? first_of_month(addmo_yyyymmdd(first, -deal->clock.dci.dci_idx_deal_offset)) : 0;
}

void check_filled_to_issue(cmop deal) {
  const cmo_clock &c = deal->clock;
  if (c.idx_hist_state != 2 || c.newdeal_idx_mode == 0) return;
  const int32_t issue = issue_index_month(deal);
  if (issue == 0 || c.idx_filled_to_date >= issue) return;
  const std::string missed = cm_missed_init_indexes_msg(deal);
  if (missed.empty()) return;
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_IDX_NOT_FILLED, deal->deal_name.c_str(),
             deal->idx_filename ? deal->idx_filename : "", missed.c_str());
}

// The set-up of the deal's prepayment model, which declares the indexes the model needs.
void setup_prepay_model(cmop deal) {
  const int32_t type = deal->altu ? deal->altu->altu_ppmdl_type : 0;
  if (auto init = cm_engine_services_table().ppmdl_init)
    init(deal, type);
  else if (type != 0)
    cm_not_supported(deal, "Prepayment model", "cmo_ppmdl_init");
}

} // namespace

void cm_setup_idx_info(cmop deal) {
  setup_prepay_model(deal);
  cm_fill_deal_extended_index_info(deal);
  const bool needed = mark_history_indexes(deal);
  deal->clock.idx_hist_state = needed ? 1 : 0;
  if (!needed && !deal->read_whole_idx_file) return;
  if (deal->read_whole_idx_file && deal->define.use_internal_idx_info == 0) {
    read_idx_file(deal, CMO_IDX_READ_REGISTER);
    read_idx_file(deal, CMO_IDX_READ_WHOLE);
  } else {
    read_idx_file(deal, CMO_IDX_READ_NORMAL);
  }
  // Own INTERNAL_IDX_INFO history set aside for a child deal's fills what the file left empty.
  if (deal->clock.saved_idx_hist) cmo_process_saved_internal_idx_hist(deal);
  check_filled_to_issue(deal);
}

void cm_set_indexper_to_startper(cmop deal) { deal->clock.indexper = deal->clock.startper; }

void cm_latest_idx_date_to_startindexper(cmop deal) {
  cmo_clock &c = deal->clock;
  c.latest_idx_curper = 0;
  c.idx_hist_months_ahead = 0;
  if (c.latest_idx_date <= 0) return;
  const int32_t paydate = addmo_yyyymmdd(c.latest_idx_date, c.dci.dci_idx_deal_offset);
  c.latest_idx_curper = cm_deal_paydate_to_curper(deal, paydate);
  if (c.idx_filled_to_date > c.latest_idx_date)
    c.idx_hist_months_ahead = modiff_yyyymmdd(c.idx_filled_to_date, c.latest_idx_date);
}

double cm_get_index_val2(cmop deal, int32_t index, const char *subname, const char *asset,
                         blkp block, int32_t lag) {
  const cmo_index_services *s = services(deal);
  if (!s || !s->get_index_val2) {
    cm_not_supported(deal, "Function", "cm_get_index_val2");
    return 0.0;
  }
  return s->get_index_val2(deal, index, subname, asset, block, lag);
}

void cmo_fill_cmih_vals(cmop deal) {
  cmo_clock &c = deal->clock;
  const int32_t n = deal->cmo_nindex_info + 1;
  c.cmih_vals.assign(n > 0 ? static_cast<size_t>(n) : 0, 0.0);
  // A look-up that raises leaves the need date and period as the caller had them.
  const cm_restore_on_exit<int32_t> date(c.idx_need_date,
                                         addmo_yyyymmdd(deal->curdate, -c.dci.dci_idx_deal_offset));
  const cm_restore_on_exit<int32_t> period(c.idx_curper, deal->curper);
  for (int32_t k = 0; k < n && deal->vindex_info; ++k) {
    const cmo_vindex_info *rec = deal->vindex_info[k];
    if (!rec || !rec->use.cmi_used) continue;
    c.cmih_vals[static_cast<size_t>(k)] = cm_get_index_val2(deal, k, nullptr, nullptr, nullptr, 0);
  }
}
