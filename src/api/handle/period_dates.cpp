// Tranche blocks and period and date conversions of the public handle: the deal's and a
// tranche's period numbers and payment dates, their printed forms, and printed prices. A
// portfolio's report handle hands its date calls to the handle of the portfolio's internal deal.
#include "api/handle/period_dates.h"

#include "api/foundation/entry_shell.h"
#include "api/support/block_info.h"
#include "api/support/forced_conventions.h"
#include "clock/deal_clock.h"
#include "clock/tranche_dates.h"
#include "util/bond_calc.h"
#include "util/business_days.h"
#include "util/date_layouts.h"
#include "util/deal_daycount.h"

namespace {

constexpr int32_t kMaxLayout = 10;
constexpr int32_t kAllowNewCentre = 1;

// The handle a call works on: a portfolio's report handle stands for its internal deal's.
OCMO *redirected(OCMO *handle) {
  return handle && handle->ocmo_portf_ocmop ? handle->ocmo_portf_ocmop : handle;
}

using month_provider_fcn = void (*)(OCMO *, int32_t, int32_t *);
using tr_month_provider_fcn = void (*)(OCMO *, int32_t, int32_t, int32_t *);
using tr_fmt_provider_fcn = void (*)(OCMO *, int32_t, int32_t, int32_t, char **);
using blocks_provider_fcn = void (*)(OCMO *, int32_t, void **);

int32_t month_date(OCMO *h, int32_t period) {
  if (period < 1) return static_cast<int32_t>(h->ocmo_settle_date);
  return cmo_coupdate(h->ocmo_cmop, period);
}

// A portfolio's pseudo tranche: the settlement date moved by the statistics delay and the
// months, under the forced statistics business-day rule, held at the termination date.
int32_t override_tranche_date(OCMO *h, int32_t period) {
  cmop deal = h->ocmo_cmop;
  const int32_t settle = static_cast<int32_t>(h->ocmo_settle_date);
  const int32_t delayed = add_yyyymmdd_standard(settle, h->ocmot_delay_days, 1, 1, nullptr,
                                                nullptr, nullptr);
  const int32_t unadjusted = addmo_yyyymmdd_valid(delayed, period - 1);
  int32_t date = unadjusted;
  if (h->ocmo_stats_force_businessday_method > 0) {
    businessday rule;
    rule.convention = static_cast<int8_t>(h->ocmo_stats_force_businessday_method & 0xff);
    rule.calendar =
        cmo_conv_old_bd_centerno(deal, h->ocmo_stats_force_business_center, kAllowNewCentre);
    date = cmo_adjust_bday(deal, date, &rule, nullptr, nullptr, nullptr);
  }
  const int32_t terminate = deal->clock.terminate_date;
  if (terminate > 0 && date > terminate) date = cmo_adjust_terminate_date(deal, date, unadjusted);
  return date;
}

// A caller's number that names no tranche is refused rather than counted from settlement, the
// rule that cm_tr_coupdate keeps for the engine's own callers; -1 counts the deal's months.
int32_t tranche_date(OCMO *h, int32_t tranche, int32_t period) {
  if (period < 1) return static_cast<int32_t>(h->ocmo_settle_date);
  if (tranche == OCMO_TRANCHE_OVERRIDE) return override_tranche_date(h, period);
  cmop deal = h->ocmo_cmop;
  if (tranche != -1 && !cm_tr_lookup(deal, tranche)) return 0;
  return cm_tr_coupdate(deal, tranche, period, 0);
}

} // namespace

int32_t cmo_date2coup(cmop deal, int32_t date) {
  return cm_deal_paydate_to_curper(deal, date) - (deal->clock.startper - 1);
}

extern "C" OCMO_API int32_t ocmo_month2date(OCMO *handle, int32_t period) {
  OCMO *h = redirected(handle);
  int32_t result = 0;
  const ocmo_entry_spec spec{"OCMO_MONTH2DATE", "ocmo_month2date", ocmo_outsrc_rule::slot,
                             OUTSRC_MONTH2DATE};
  const int rc = ocmo_entry(
      h, spec, [&] { result = month_date(h, period); },
      [&](ocmo_callback_fcn f) { reinterpret_cast<month_provider_fcn>(f)(h, period, &result); });
  return rc == 0 ? result : 0;
}

extern "C" OCMO_API int32_t ocmo_date2month(OCMO *handle, int32_t date) {
  OCMO *h = redirected(handle);
  int32_t result = 0;
  const ocmo_entry_spec spec{"OCMO_DATE2MONTH", "ocmo_date2month", ocmo_outsrc_rule::slot,
                             OUTSRC_DATE2MONTH};
  const int rc = ocmo_entry(
      h, spec, [&] { result = cmo_date2coup(h->ocmo_cmop, date); },
      [&](ocmo_callback_fcn f) { reinterpret_cast<month_provider_fcn>(f)(h, date, &result); });
  return rc == 0 ? result : 0;
}

extern "C" OCMO_API char *ocmo_fmtdate(OCMO *handle, int32_t period, int32_t layout) {
  OCMO *h = redirected(handle);
  char *result = nullptr;
  const int rc = ocmo_entry(h, "OCMO_FMTDATE", [&] {
    const int32_t date = ocmo_month2date(h, period);
    if (layout >= 0 && layout <= kMaxLayout) fmt_yyyymmdd(h->ocmo_date_text, date, layout);
    result = h->ocmo_date_text;
  });
  return rc == 0 ? result : nullptr;
}

extern "C" OCMO_API int32_t ocmo_tr_month2date(OCMO *handle, int32_t tranche, int32_t period) {
  OCMO *h = redirected(handle);
  if (h != handle) tranche = OCMO_TRANCHE_OVERRIDE;
  int32_t result = 0;
  const ocmo_entry_spec spec{"OCMO_TR_MONTH2DATE", "ocmo_tr_month2date", ocmo_outsrc_rule::slot,
                             OUTSRC_TR_MONTH2DATE};
  const int rc = ocmo_entry(
      h, spec, [&] { result = tranche_date(h, tranche, period); },
      [&](ocmo_callback_fcn f) {
        reinterpret_cast<tr_month_provider_fcn>(f)(h, tranche, period, &result);
      });
  return rc == 0 ? result : 0;
}

extern "C" OCMO_API char *ocmo_tr_fmtdate(OCMO *handle, int32_t tranche, int32_t period,
                                          int32_t layout) {
  OCMO *h = redirected(handle);
  if (h != handle) tranche = OCMO_TRANCHE_OVERRIDE;
  char *result = nullptr;
  const ocmo_entry_spec spec{"OCMO_TR_FMTDATE", "ocmo_tr_fmtdate", ocmo_outsrc_rule::slot,
                             OUTSRC_TR_FMTDATE};
  const int rc = ocmo_entry(
      h, spec,
      [&] {
        const int32_t date = ocmo_tr_month2date(h, tranche, period);
        if (layout >= 0 && layout <= kMaxLayout) fmt_yyyymmdd(h->ocmo_date_text, date, layout);
        result = h->ocmo_date_text;
      },
      [&](ocmo_callback_fcn f) {
        reinterpret_cast<tr_fmt_provider_fcn>(f)(h, tranche, period, layout, &result);
      });
  return rc == 0 ? result : nullptr;
}

extern "C" OCMO_API char *ocmo_fmtprice(OCMO *handle, double price, int32_t fraction) {
  char *result = nullptr;
  const int rc = ocmo_entry(handle, "OCMO_FMTPRICE", [&] {
    // The longest text ("-2147483648-2147483647+") fits the buffer; price_format writes at most
    // 31 characters.
    static_assert(OCMO_PRICE_TEXT_SIZE >= 32, "price_format writes up to 32 bytes");
    result = price_format(price, fraction, handle->ocmo_price_text);
  });
  return rc == 0 ? result : nullptr;
}

extern "C" OCMO_API void *ocmo_tranche_blocks(OCMO *handle, int32_t tranche) {
  void *result = nullptr;
  const ocmo_entry_spec spec{"OCMO_TRANCHE_BLOCKS", "ocmo_tranche_blocks",
                             ocmo_outsrc_rule::slot, OUTSRC_TRANCHE_BLOCKS};
  const int rc = ocmo_entry(
      handle, spec,
      [&] {
        cmop deal = handle->ocmo_cmop;
        // Checked whatever the error record's level: the list builder must never be handed a
        // tranche the deal does not have.
        if (tranche < 0 || tranche > handle->ocmo_ntranches) {
          cm_errdie(deal, 0, nullptr, "OCMO_TRANCHE_BLOCKS:  bad tranche#", "", "");
          return;
        }
        if (tranche == 0 && !handle->ocmo_has_residual) {
          cm_errdie(deal, 0, nullptr,
                    "OCMO_TRANCHE_BLOCKS: can't get tranche # 0; deal has no residual", "", "");
          return;
        }
        // The handle's slot holds the list untyped (the public handle is plain C); the
        // builder frees what it holds and fills it again, even when it stops on an error.
        blockinfo *head = static_cast<blockinfo *>(handle->ocmo_blockinfo_list);
        struct slot_writer {
          OCMO *h;
          blockinfo *&head;
          ~slot_writer() { h->ocmo_blockinfo_list = head; }
        } writer{handle, head};
        cmo_make_tranche_block_list(deal, tranche, CMO_BLOCKLIST_CURRENT,
                                    handle->ocmo_blockinfo_option, &head, 0);
        result = head;
      },
      [&](ocmo_callback_fcn f) {
        reinterpret_cast<blocks_provider_fcn>(f)(handle, tranche, &result);
      });
  return rc == 0 ? result : nullptr;
}
