#include "api/portfolio/internal_deal.h"

#include <cstdlib>
#include <cstring>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_dates.h"
#include "api/ocmo_deal.h"
#include "api/ocmo_index_set.h"
#include "api/ocmo_instruct.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"
#include "api/portfolio/portfolio_memory.h"
#include "deal/record/deal.h"
#include "util/calendar.h"

namespace {

constexpr double kDealSize = 1000000.0;
constexpr double kCoupon = 7.5;
// The statistics' business-centre setting under which the portfolio calendar is priced.
constexpr int32_t kPortfStatsBusinessCenter = 3;

// The portfolio settings that the callbacks describe the deal from.
const PORTFMISC &portfmisc_of(OCMO *top) {
  return *static_cast<const PORTFMISC *>(top->ocmo_ocmomiscp->ocmomisc_user);
}

int32_t first_of_month(int32_t date) { return date / 100 * 100 + 1; }

int32_t portf_instruct_body_fcn(OCMO *top, INSTRUCT_BODY_INFO **out) {
  const PORTFMISC &pm = portfmisc_of(top);
  auto *b = portf_new<INSTRUCT_BODY_INFO>();
  b->ibd_dealer = portf_strdup("ORVEX SOLUTIONS");
  b->ibd_deal_size = kDealSize;
  b->ibd_issue_date = first_of_month(pm.portfmisc_settle_date);
  b->ibd_settle_date = pm.portfmisc_settle_date;
  b->ibd_business_center = portf_strdup(pm.portfmisc_business_center);
  b->ibd_record_delay = 14;
  // The body writer writes the rules verbatim after its placeholders, so they open their own
  // section. The rules pay the one tranche; the deal references no index while the rules'
  // INDEX function ("#force_index_reference = INDEX(LIBOR_1MO)") cannot be evaluated.
  b->ibd_payrules = portf_strdup("PAYMENT_RULES\npay: sequential( \"A\" )\n");
  b->ibd_agency = 2;
  b->ibd_factor_date = first_of_month(pm.portfmisc_settle_date);
  b->ibd_delay = 45;
  *out = b;
  return 0;
}

int32_t portf_instruct_trblk_fcn(OCMO *top, INSTRUCT_TRBLK_INFO **out) {
  const PORTFMISC &pm = portfmisc_of(top);
  const int32_t settle = pm.portfmisc_settle_date;
  auto *blk = portf_new<INSTRUCT_BLK_INFO>();
  blk->iblk_balance = kDealSize;
  blk->iblk_coupon = kCoupon;
  blk->iblk_pay_per_year = 12;
  // The payment day in the settlement month: a later day starts the first period there, an
  // earlier or equal one a month later.
  const int32_t d = settle / 100 * 100 + pm.portfmisc_pay_day;
  blk->iblk_dated_date = d > settle ? addmo_yyyymmdd(d, -1) : d;
  blk->iblk_next_date = d > settle ? d : addmo_yyyymmdd(d, 1);
  if (pm.portfmisc_businessday_method) {
    blk->iblk_bd_method = pm.portfmisc_businessday_method;
    blk->iblk_bd_center = portf_strdup(pm.portfmisc_business_center);
  }
  auto *t = portf_new<INSTRUCT_TRBLK_INFO>();
  std::strcpy(t->itr_name, "A");
  std::strcpy(t->itr_cusip, "XXXXXXXXX");
  t->itr_type = portf_strdup("SEQ_FIX");
  t->itr_date = ocmo_YyyyMmDd_addmo(settle, 360);
  t->itr_blkp = blk;
  *out = t;
  return 0;
}

int32_t portf_instruct_sched_fcn(OCMO *, INSTRUCT_SCHED_INFO **out) {
  *out = nullptr;
  return 0;
}

// The pool's rates, third term and values have no place in the INSTRUCT pool record the reader
// takes, so the pool carries the fields it does take.
int32_t portf_instruct_collat_fcn(OCMO *, INSTRUCT_POOL_INFO **out, int32_t, int32_t, int32_t,
                                  int32_t) {
  auto *p = portf_new<INSTRUCT_POOL_INFO>();
  std::strcpy(p->ipi_name, "TEST");
  std::strcpy(p->ipi_type, "XX");
  p->ipi_kind = 5;
  p->ipi_factor = 1.0;
  p->ipi_wac = kCoupon;
  p->ipi_balance = kDealSize;
  p->ipi_orig_term = 360;
  p->ipi_rem_term = 360;
  std::strcpy(p->ipi_state, "MA");
  std::strcpy(p->ipi_zip, "02494");
  *out = p;
  return 0;
}

double portf_instruct_index_fcn(OCMO *, int32_t, const char *, int32_t, int32_t, int32_t) {
  return 5.0;
}

// The run's forecast of every index the internal deal references: the same flat 5.0 that the
// INSTRUCT index function gives, since a run without an index callback would need default
// index values the deal does not have.
void portf_run_index_fcn(OCMO *h, int32_t index) {
  double rates[2] = {0.0, 5.0};
  ocmo_index_set(h, index, 1, rates);
}

template <typename F> ocmo_callback_fcn as_callback(F *f) {
  return reinterpret_cast<ocmo_callback_fcn>(f);
}

void set_internal_settings(OCMOMISC &s, PORTFMISC *settings) {
  s.ocmomisc_alteruse.altu_base_cdi_path = settings->portfmisc_cdi_path;
  s.ocmomisc_alteruse.altu_base_cdu_path = settings->portfmisc_cdu_path;
  s.ocmomisc_hide_errmsgs = 1;
  s.ocmomisc_instruct_body_fcn = as_callback(&portf_instruct_body_fcn);
  s.ocmomisc_instruct_trblk_fcn = as_callback(&portf_instruct_trblk_fcn);
  s.ocmomisc_instruct_sched_fcn = as_callback(&portf_instruct_sched_fcn);
  s.ocmomisc_instruct_collat_fcn = as_callback(&portf_instruct_collat_fcn);
  s.ocmomisc_instruct_index_fcn = as_callback(&portf_instruct_index_fcn);
  s.ocmomisc_override_max_cf_vectsize = PORTF_MAX_PERIODS;
  s.ocmomisc_use_vindex0 = 1;
  s.ocmomisc_user = settings;
}

void keep_first_message(PORTFMISC *settings, const char *msg) {
  if (!settings->portfmisc_errmsg && msg) settings->portfmisc_errmsg = portf_strdup(msg);
}

} // namespace

OCMO *portf_build_internal_deal(PORTFMISC *settings, const char *dirs) {
  const char *msg = nullptr;
  void *record = ocmo_make_struct(nullptr, 0, "MINIMAL", &msg);
  if (!record) {
    keep_first_message(settings, msg);
    return nullptr;
  }
  auto *s = static_cast<OCMOMISC *>(record);
  set_internal_settings(*s, settings);
  OCMO *h = ocmo_deal(s, dirs, "PORTF", 1, settings->portfmisc_settle_date, 0, 0, nullptr,
                      nullptr);
  if (!h) keep_first_message(settings, s->ocmomisc_err_msg1);
  if (h) { // the handle keeps a pointer to the settings it was opened with; they end here
    h->ocmo_ocmomiscp = nullptr;
    if (h->ocmo_cmop) h->ocmo_cmop->ocmomiscp = nullptr;
  }
  ocmo_free_struct(nullptr, 0, &record);
  if (!h) return nullptr;
  // A failed run or pricing is reported to the portfolio rather than ending the process.
  h->ocmo_return_if_error = 1;
  double speeds[2] = {0.0, 100.0};
  ocmo_cashflows(h, 0, OCMOSPDT_SMM, 1, speeds, nullptr, &portf_run_index_fcn, 1, nullptr);
  h->ocmo_stats_force_businessday_method = settings->portfmisc_businessday_method;
  h->ocmo_stats_force_business_center = kPortfStatsBusinessCenter;
  if (h->ocmo_run_stage < 4 || ocmo_stats(h, 1, 0.0, 0, 0.0) != 0) {
    if (!settings->portfmisc_errmsg) settings->portfmisc_errmsg = portf_handle_error(h);
    ocmo_free(&h);
  }
  return h;
}

char *portf_handle_error(OCMO *h) {
  ERRINFO *info = ocmo_errinfo(h);
  if (!info) return nullptr;
  std::free(info->errfile);
  info->errfile = nullptr;
  return portf_strdup(info->errmsg);
}

OCMO *portf_create_report_ocmop(PORTFOLIO *portf) {
  PORTF_BODY &body = *portf->portf_bodyp;
  OCMO *internal = body.portf_internal_ocmop;
  auto *r = portf_new<OCMO>();
  r->ocmo_dealname = portf_strdup("PORTFOLIO");
  r->ocmo_ntranches = 1;
  r->ocmo_max_trancheno = 1;
  r->ocmo_tranche_names = portf_new<char *>(2);
  r->ocmo_tranche_names[0] = portf_strdup("");
  r->ocmo_tranche_names[1] = portf_strdup("PORTF");
  r->ocmo_portf_ocmop = internal;
  r->ocmo_settle_date = body.portf_portfmisc.portfmisc_settle_date;
  r->ocmo_index_fcastp = portf_new<OCMO_INDEX_FCAST>();
  r->ocmot_trancheno = 1;
  PORTF_CFS &cfs = body.portf_cfs;
  for (int32_t k = 0; k < OCMO_N_TRANCHE_VECTORS; ++k) r->ocmot_vkind[k] = cfs.pfcfs_vect[k];
  r->ocmot_vprincipal = cfs.pfcfs_vect[0];
  r->ocmot_vinterest = cfs.pfcfs_vect[1];
  r->ocmot_vcashflow = cfs.pfcfs_vect[2];
  r->ocmot_vbalance = cfs.pfcfs_vect[3];
  r->ocmo_stats_force_businessday_method = internal->ocmo_stats_force_businessday_method;
  r->ocmo_stats_force_business_center = internal->ocmo_stats_force_business_center;
  return r;
}

void portf_free_report_ocmop(OCMO *report) {
  std::free(report->ocmo_dealname);
  for (int32_t t = 0; t <= report->ocmo_ntranches; ++t) std::free(report->ocmo_tranche_names[t]);
  std::free(report->ocmo_tranche_names);
  std::free(report->ocmo_index_fcastp);
  std::free(report);
}
