// The public calls of a run paid month by month: ocmo_pay_1period pays one month and hands back
// the selected tranches' results of it, ocmo_pay_1period_info evaluates an expression between
// months, and ocmo_buy_collat and ocmo_sell_collat trade collateral from inside the per-period
// information callback.
#include "api/foundation/entry_shell.h"
#include "api/handle/cashflows_run.h"
#include "api/handle/pmt_to_pmt_callbacks.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/support/index_forecasts.h"
#include "api/support/one_period_support.h"
#include "clock/index_setup.h"
#include "deal/errors/error_checking.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/user_callback.h"
#include "deal/items/definevar_sticky.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/environment.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/index_subnames.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/threads/thread_access.h"
#include "payment/period/one_period.h"
#include "payment/period/period_loop.h"
#include "symbols/collateral/no_activity.h"
#include "util/calendar.h"
#include "util/restore_on_exit.h"

const char CMO_MSG_PAY_RUMP[] =
    "OCMO_PAY_ONE_PERIOD: attempt to use \"rump\" ocmo;  may only use topmost deal ocmo.";
const char CMO_MSG_PAY_RECURSIVE[] =
    "OCMO_PAY_ONE_PERIOD: can't run CF because of recursive reference";
const char CMO_MSG_PAY_PREREQUISITE[] =
    "OCMO_PAY_1PERIOD:  prerequisite is  \nOCMO_SET_PMT_TO_PMT_MODE with non-null prepay func";
const char CMO_MSG_PAY_SEQUENCE[] = "OCMO_PAY_1PERIOD:  expecting month %d but ith_month arg is %d";

namespace {

constexpr int32_t kStagePaying = 3;
constexpr int32_t kStageBetweenMonths = 4;
// The top deal's mark of a child made for a recursive reference.
constexpr uint8_t kRecursiveChild = 1;

using provider_fcn = int (*)(OCMO *, int, double *, double *, double *, double *);

struct month_call {
  OCMO *h = nullptr;
  cmop deal = nullptr;
  int32_t month = 0;
  double *vprinc = nullptr;
  double *vint = nullptr;
  double *vcf = nullptr;
  double *vbal = nullptr;
};

int32_t index_date(const cmo *deal) {
  return addmo_yyyymmdd(deal->curdate, -deal->clock.dci.dci_idx_deal_offset);
}

bool refuse(cmop deal, const char *message) {
  cm_errdie(deal, 0, nullptr, message, "", "");
  return false;
}

// The reduced handle of a child deal is accepted only while the library runs the child; a deal
// that refers to itself through its children cannot run; the month must follow the last one
// paid (both checks are skipped while the deal's errors are suppressed).
bool accepted(const month_call &c) {
  cmop deal = c.deal;
  const bool child_run = deal->collrun && deal->collrun->internal_child_run;
  if (c.h->ocmo_parent_ocmop && !child_run) return refuse(deal, CMO_MSG_PAY_RUMP);
  if (cm_thread_get_matriarch_cmop(deal)->recursive_child_seen & kRecursiveChild)
    return refuse(deal, CMO_MSG_PAY_RECURSIVE);
  if (cm_thread_get_cmoerrp(deal)->errchk_level < 0) return true;
  cmo_error_checking_scope bracket(deal);
  if (c.h->ocmo_pmt_to_pmt_mode == 0) return refuse(deal, CMO_MSG_PAY_PREREQUISITE);
  const int32_t expected = c.h->ocmo_pmt_to_pmt_last_month + 1;
  if (c.month != expected) {
    cm_errdief(deal, 0, CMO_MSG_PAY_SEQUENCE, expected, c.month);
    return false;
  }
  return true;
}

// The no-activity settings are saved, so that the entry's error path puts them back; a converted
// full run leaves them to its own call.
void save_no_activity(const month_call &c) {
  cmop deal = c.deal;
  if (deal->store.first_period_run || deal->parent || cm_is_conv2pmt_run(deal)) return;
  cmo_reset_assum_no_activity(deal, 0, CMO_NOACT_SAVE, &deal->noact_saved, 0);
}

// Month 1 starts the run's flags afresh and takes the run's planned length.
void start_month(const month_call &c) {
  cmop deal = c.deal;
  if (c.month >= 2) return;
  cm_clear_pmt2pmt_run_flags(deal);
  if (c.h->ocmo_run_asset_cf_till_end && deal->keep_paying_mark)
    deal->pmt2pmt_run_flags |= CMO_PMT2PMT_KEEP_PAYING;
  c.h->ocmo_collat_nmonths = deal->collat_nmonths;
}

void look_up(cmop deal, int32_t index, const char *subname) {
  cm_get_index_val2(deal, index, subname, nullptr, nullptr, 0);
}

// The month's index values are looked up once, so that the cells of the forecasts not filled
// yet are asked for. The look-up sees no months of history ahead while it runs.
void look_up_indexes(const month_call &c) {
  cmop deal = c.deal;
  cmo_clock &clock = deal->clock;
  clock.idx_need_date = index_date(deal);
  if (!c.h->ocmo_pmt_to_pmt_index_fcn || !deal->vindex_info) return;
  const int32_t period = c.month + deal->pmt2pmt_month_offset;
  if (period < clock.indexper || period < deal->curper) return;
  const cm_restore_on_exit<int32_t> ahead(clock.idx_hist_months_ahead, 0);
  for (int32_t i = 0; i <= deal->cmo_nindex_info; ++i) {
    const cmo_vindex_info *rec = deal->vindex_info[i];
    if (!rec || rec->use.cmi_used == 0) continue;
    bool subs = false;
    for (const cmihist *sub = rec->use.cmi_histp; sub; sub = sub->cmihist_next) {
      if (cm_is_whole_index_name(sub->cmihist_name)) continue;
      look_up(deal, i, sub->cmihist_name);
      subs = true;
    }
    if (!subs) look_up(deal, i, nullptr);
  }
}

void write_results(const month_call &c, int32_t month) {
  if (!c.vprinc) return;
  cmo_iget_tranche_cf(c.deal, month, c.h->ocmo_pmt_to_pmt_cf_storagetype, c.vprinc, c.vint,
                      c.vcf, c.vbal);
}

bool waterfall_ended(cmop deal) {
  return (deal->pmt2pmt_run_flags & CMO_PMT2PMT_WATERFALL_ENDED) != 0;
}

// Pays the month. While the deal still pays in the last collateral month, the run grows by a
// month; the month that ends the waterfall fills the handle's per-tranche results.
int32_t pay_month(const month_call &c) {
  cmop deal = c.deal;
  OCMO *h = c.h;
  if (c.month > h->ocmo_collat_nmonths) {
    write_results(c, -1);
    return 1;
  }
  look_up_indexes(c);
  const int32_t ended = cmo_ipay_1_period(deal, c.month);
  write_results(c, c.month);
  if (!ended) {
    const bool still_paying = !waterfall_ended(deal) || deal->curper <= deal->clock.endper;
    if (c.month == h->ocmo_collat_nmonths && still_paying) ++h->ocmo_collat_nmonths;
    return 0;
  }
  cm_payfini(deal);
  const int32_t storage = h->ocmo_pmt_to_pmt_cf_storagetype;
  if (!waterfall_ended(deal)) cm_cf_fill_tranche_results(h, deal, storage);
  cm_cf_refresh_tranche_info(h, deal, storage);
  return 1;
}

// The progress callback of the top deal for the paid month; true when it asks to stop.
bool progress_says_stop(const month_call &c) {
  cmop deal = c.deal;
  const OCMO *th = cm_thread_get_matriarch_cmop(deal)->ocmop;
  if (deal->creator || !th || !th->ocmo_loan_progress_fcn) return false;
  const auto fcn = reinterpret_cast<ocmo_loan_progress_fcn_t>(th->ocmo_loan_progress_fcn);
  const int32_t top = deal->parent ? 0 : 1;
  int32_t answer = 0;
  cm_call_user_callback(deal, [&] {
    answer = fcn(c.h, 0, OCMO_PROGRESS_PAID_MONTH, c.month, top, 0, 0, 0, 0, 0);
  });
  return answer != 0;
}

// After the waterfall has ended, the run goes on for the collateral up to its last month when
// the handle asks for the assets to run to the end.
int32_t end_of_run(const month_call &c, int32_t result) {
  cmop deal = c.deal;
  const bool run_out = c.h->ocmo_collat_nmonths <= c.month;
  if (waterfall_ended(deal)) {
    result = run_out ? 1 : 0;
  } else if (result && c.h->ocmo_run_asset_cf_till_end) {
    result = run_out ? 1 : 0;
    cm_end_pmt2pmt_waterfall(deal);
  }
  if (result) cm_complete_cfrun(deal);
  return result;
}

int32_t pay_1period(const month_call &c) {
  if (!accepted(c)) return 1;
  save_no_activity(c);
  c.h->ocmo_run_stage = kStagePaying;
  c.h->ocmo_pmt_to_pmt_last_month = c.month;
  start_month(c);
  const int32_t result = pay_month(c);
  c.h->ocmo_run_stage = kStageBetweenMonths;
  if (progress_says_stop(c)) return 1;
  return end_of_run(c, result);
}

// The environment's one-period-information flag, the deal's index date and a nesting level of
// its sticky define-variables, for the length of one evaluation.
class period_info_scope {
public:
  explicit period_info_scope(cmop deal) : deal_(deal), saved_date_(deal->clock.idx_need_date) {
    if (deal->envp) deal->envp->run.one_period_info = 1;
    deal->clock.idx_need_date = index_date(deal);
    cmo_reset_definevar_flags(deal, CMO_STICKY_PUSH);
  }
  // Values stored into sticky define-variables by the evaluation do not outlive it, also when
  // the evaluation fails.
  ~period_info_scope() {
    cmo_reset_definevar_flags(deal_, CMO_STICKY_POP);
    deal_->clock.idx_need_date = saved_date_;
    if (deal_->envp) deal_->envp->run.one_period_info = 0;
  }
  period_info_scope(const period_info_scope &) = delete;
  period_info_scope &operator=(const period_info_scope &) = delete;

private:
  cmop deal_;
  int32_t saved_date_;
};

} // namespace

extern "C" OCMO_API int ocmo_pay_1period(OCMO *ocmop, int ith_month, double *vprinc, double *vint,
                                         double *vcf, double *vbal) {
  const ocmo_entry_spec spec{"OCMO_PAY_1PERIOD", "ocmo_pay_1period", ocmo_outsrc_rule::slot,
                             OUTSRC_PAY_1PERIOD};
  int result = 1;
  const int failed = ocmo_entry(
      ocmop, spec,
      [&] {
        const month_call c{ocmop, ocmop->ocmo_cmop, ith_month, vprinc, vint, vcf, vbal};
        result = pay_1period(c);
      },
      [&](ocmo_callback_fcn f) {
        result = reinterpret_cast<provider_fcn>(f)(ocmop, ith_month, vprinc, vint, vcf, vbal);
      });
  return failed != 0 ? 1 : result;
}

extern "C" OCMO_API double ocmo_pay_1period_info(OCMO *ocmop, const char *expr) {
  const ocmo_entry_spec spec{"OCMO_PAY_1PERIOD_INFO", "ocmo_pay_1period_info",
                             ocmo_outsrc_rule::refused};
  double value = 0.0;
  const int failed = ocmo_entry(
      ocmop, spec,
      [&] {
        period_info_scope scope(ocmop->ocmo_cmop);
        value = cmoi_pay_1period_info(ocmop->ocmo_cmop, expr);
      },
      [](ocmo_callback_fcn) {});
  return failed != 0 ? 0.0 : value;
}

extern "C" OCMO_API void ocmo_buy_collat(OCMO *ocmop, RBC_INFO *rbc_list, int fund_from_type,
                                         int fund_from_groupno, double buy_collat_amt) {
  const ocmo_entry_spec spec{"OCMO_BUY_COLLAT", "ocmo_buy_collat", ocmo_outsrc_rule::refused};
  ocmo_entry(
      ocmop, spec,
      [&] {
        cmoi_buy_collat(ocmop->ocmo_cmop, rbc_list, fund_from_type, fund_from_groupno,
                        buy_collat_amt);
      },
      [](ocmo_callback_fcn) {});
}

extern "C" OCMO_API void ocmo_sell_collat(OCMO *ocmop, RBC_INFO *rbc_list, int sell_collat_type,
                                          double sell_price, double sell_amt) {
  const ocmo_entry_spec spec{"OCMO_SELL_COLLAT", "ocmo_sell_collat", ocmo_outsrc_rule::refused};
  ocmo_entry(
      ocmop, spec,
      [&] { cmoi_sell_collat(ocmop->ocmo_cmop, rbc_list, sell_collat_type, sell_price, sell_amt); },
      [](ocmo_callback_fcn) {});
}
