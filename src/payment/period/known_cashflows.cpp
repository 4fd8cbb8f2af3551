// Known periods and the action and state halves of a tranche period record (see
// known_cashflows.h).
#include "payment/period/known_cashflows.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "clock/clock_setup.h"
#include "clock/deal_clock.h"
#include "clock/tranche_balances.h"
#include "deal/errors/errdie.h"
#include "deal/items/record_vectors.h"
#include "deal/items/tranche_id_records.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

const char CMO_MSG_KNOWN_NO_FORMATS[] =
    "CM_INIT_KNOWN_TR_CFS_PER: No DSKIOFMT structures allocated";
const char CMO_MSG_KNOWN_ILLEGAL_CURPER[] = "CM_INIT_KNOWN_TR_CFS_PER: Illegal CURPER";

namespace {

// A run of fields, both ends included.
using field_run = std::pair<int32_t, int32_t>;
using field_runs = std::initializer_list<field_run>;

// The field sets by kind of tranche: the action fields (mode 0), then the state fields. The
// collateral row's additional-vector fields 61, 62 and 64 to 70 are action fields and 63 is a
// state field, as in the list of additional vectors.
constexpr field_runs kCollatAction = {{0, 2},   {4, 8},   {10, 10}, {12, 12}, {15, 27},
                                      {29, 31}, {33, 49}, {51, 51}, {53, 62}, {64, 70},
                                      {72, 76}, {78, 84}, {93, 93}};
constexpr field_runs kCollatState = {{3, 3},   {9, 9},   {11, 11}, {13, 14}, {28, 28},
                                     {50, 50}, {52, 52}, {63, 63}, {77, 77}, {85, 85}};
constexpr field_runs kRegularAction = {{0, 2},   {4, 8},   {10, 10}, {12, 14}, {16, 17},
                                       {19, 25}, {27, 28}, {30, 30}, {32, 33}, {37, 38},
                                       {88, 90}, {92, 93}};
constexpr field_runs kRegularState = {{3, 3},   {9, 9},   {11, 11}, {15, 15}, {18, 18},
                                      {26, 26}, {29, 29}, {31, 31}, {34, 35}, {85, 87}};
constexpr field_runs kExpenseAction = {{1, 1}, {6, 6}, {93, 93}};
constexpr field_runs kExpenseState = {{3, 4}};
constexpr field_runs kCreditAction = {{0, 2},   {4, 4},   {7, 7},   {12, 13}, {16, 16},
                                      {18, 20}, {37, 38}, {93, 93}};
constexpr field_runs kCreditState = {{3, 3}, {6, 6}, {8, 9}, {11, 11}, {14, 14}, {17, 17}};

// The field runs of the tranche's kind and mode; NULL for a SYMVAR tranche.
const field_runs *runs_of(const tranche *t, int32_t mode) {
  const bool action = mode == 0;
  if (cm_is_collat_tranche(t)) return action ? &kCollatAction : &kCollatState;
  if (t->t_credp) return action ? &kCreditAction : &kCreditState;
  if (t->t_expp) return action ? &kExpenseAction : &kExpenseState;
  if (t->t_kind == CMO_TK_SYMVAR) return nullptr;
  return action ? &kRegularAction : &kRegularState;
}

// The payment the update of the period reported, or 0 when it reported none.
double reported(const tranche *t, int32_t period, int32_t which) {
  if (!t->t_hist_vreported || period < 0 || period >= t->t_nhist_vreported) return 0.0;
  const double v = t->t_hist_vreported[period].vals[which];
  return v == CMO_NOT_REPORTED ? 0.0 : v;
}

// The balances of a tranche that keeps no history (a deal without update files): its blocks'
// balances at settlement, as the status reset restored them, times the links' principal
// shares; the notional blocks' part is the second balance.
void settlement_balances(cmop deal, trp t, double *rec) {
  rec[DSKIOFLD_BALANCE] = cm_tr_curbal(deal, t, 1, 0);
  for (trblk *l = t->t_blocks; l; l = l->next)
    if (const block *b = cmo_link_blockp(deal, l); b && b->blk_notional)
      rec[DSKIOFLD_NOTIONAL_BAL] += b->blk_curbal * l->prin_share;
}

// The tax present value saved with the tranche's history entry; 0 when none was saved.
double saved_taxpv(const tranche &t, int32_t e) {
  const size_t at = static_cast<size_t>(e) * CMO_DSKIO_NFLDS + DSKIOFLD_TAXPV;
  return at < t.t_hist_recs.size() ? t.t_hist_recs[at] : 0.0;
}

// The tranche's history record of index i in the working record: the payments the updates
// reported for the current period, the balances kept at the update and its saved tax present
// value. A history index past the tranche's entries (the collateral lag's periods after the
// latest update) carries the balances and present value of the last entry and no payments; a
// tranche without entries carries its balances at settlement, so that the record before the
// first projected period shows what the run starts from.
void load_history_record(cmop deal, trp t, int32_t i, double *rec) {
  std::fill(rec, rec + CMO_DSKIO_NFLDS, 0.0);
  const int32_t last = t->t_nhist_entries - 1;
  if (last < 0 || !t->t_hist_bals) {
    settlement_balances(deal, t, rec);
    return;
  }
  const int32_t e = std::min(i, last);
  rec[3] = t->t_hist_bals[3 * e];
  rec[11] = t->t_hist_bals[3 * e + 1];
  rec[DSKIOFLD_TAXPV] = saved_taxpv(*t, e);
  if (i > last) return;
  rec[0] = reported(t, deal->curper, 1);
  rec[1] = reported(t, deal->curper, 0);
  rec[2] = rec[0] + rec[1];
}

// Writes the working record's payments and balance as the tranche's record of the current
// period: principal, interest, cash flow and balance, the rest as it stands.
void wr_one_tranche_per(cmop deal, const tranche *t, double interest, double principal,
                        double cashflow, double balance) {
  double *rec = deal->store.dskio_rec;
  rec[0] = principal;
  rec[1] = interest;
  rec[2] = cashflow;
  rec[3] = balance;
  cm_write_tranche(deal, t->t_trno, deal->curper);
}

// The store checks of a known period: the scenario's store must exist and hold the period.
bool store_holds_curper(cmop deal) {
  if (deal->store.v_scen_dskiop.empty()) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_KNOWN_NO_FORMATS, "", "");
    return false;
  }
  const scen_dskio *scen = cm_cur_scen_dskiop(deal);
  const dskiofmt *fmt = scen ? scen->scen_fmts.get() : nullptr;
  if (deal->curper < 0 || !fmt || fmt->fmt_lastper < deal->curper) {
    cm_errdieno(deal, CMO_MSG_KNOWN_ILLEGAL_CURPER, deal->curper);
    return false;
  }
  return true;
}

} // namespace

void cm_cpy_action_cfs(cmop, const tranche *t, double *dst, const double *src, int32_t mode) {
  const field_runs *runs = runs_of(t, mode);
  if (!runs) return;
  for (const field_run &r : *runs)
    for (int32_t f = r.first; f <= r.second; ++f) dst[f] = src ? src[f] : 0.0;
}

void cm_init_known_tr_cfs_per(cmop deal, trp t, int32_t, int32_t zero_action) {
  double *rec = deal->store.dskio_rec;
  cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
  if (rec[0] >= CMO_FLOW_THRESHOLD) {
    m.last_prin_per = deal->curper;
    if (m.first_prin_per == 0) m.first_prin_per = deal->curper;
  } else if (rec[1] >= CMO_FLOW_THRESHOLD) {
    m.last_int_per = deal->curper;
  }
  if (deal->curper < deal->clock.endper &&
      (rec[3] >= CMO_PAIDDOWN_THRESHOLD || rec[11] >= CMO_PAIDDOWN_THRESHOLD))
    m.last_prin_per = deal->curper + 1;
  if (zero_action) cm_cpy_action_cfs(deal, t, rec, nullptr, 0);
  if (!store_holds_curper(deal)) return;
  const double x = t->t_kind == CMO_TK_COLLATERAL && deal->make_collat_tranche == 2 ? rec[6] : 0.0;
  wr_one_tranche_per(deal, t, rec[1] + x, rec[0], rec[2] + x, rec[3]);
}

void cm_init_known_cfs(cmop deal) {
  cmo_clock &c = deal->clock;
  const int32_t lag = std::max(c.allowed_extension, 0);
  // The clock stands at the settlement state, the base period; the history months are posted
  // before it, oldest first.
  const int32_t base = cm_settlement_state_per(deal);
  const int32_t n = std::max(std::min(static_cast<int32_t>(c.hist_cdu_dates.size()), base), 0);
  if (n > 0) {
    deal->curper = base - n;
    deal->curdate = cm_curper_to_deal_paydate(deal, deal->curper);
    c.collatper = deal->curper - c.startper + 1;
  }
  for (int32_t i = 0; i <= n + lag; ++i) {
    for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
      load_history_record(deal, t, i, deal->store.dskio_rec);
      cm_init_known_tr_cfs_per(deal, t, i, 0);
    }
    cm_next_month(deal);
  }
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (b->blk_princpmt_date > deal->curdate) b->blk_princpmt_date = CMO_ALL_PERIODS_DATE;
}
