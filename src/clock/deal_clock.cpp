// The deal clock's period and date conversions, the segment in force, the pay day of a period,
// the payment-rule period test and the period of a termination date.
#include "clock/deal_clock.h"

#include <algorithm>
#include <cstdint>

#include "clock/block_dates.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "util/calendar.h"

const char *const kDealPaydateToCurperNoAnchor =
    "CM_DEAL_PAYDATE_TO_CURPER: cmo_curper_anchor_date unknown yet";
const char *const kCurperToDealPaydateNoAnchor =
    "CM_CURPER_TO_DEAL_PAYDATE: cmo_curper_anchor_date unknown yet";

namespace {

// Months and periods are counted in 64 bits and held to 32: a caller's date or period far
// outside the calendar gives a far month or period, which the calendar then refuses as no date,
// rather than wrapping round to an ordinary one.
int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Floor division: periods before the anchor's month count down from 0.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int32_t months_per_period(cmop deal) {
  return deal->clock.clock_months > 0 ? deal->clock.clock_months : 1;
}

// The first of the month of a date.
int32_t first_of_month(int32_t date) { return date / 100 * 100 + 1; }

// The date with its day replaced, lowered to the month's length; no date (0) stays no date.
int32_t with_day(int32_t date, int32_t day) {
  return date == 0 ? 0 : conv_to_valid_yyyymmdd(date / 100 * 100 + day);
}

// The anchor, or the unknown-anchor report. The report is a fatal graded error: it always
// applies, and it leaves through the error routine unless the deal's error handling takes it
// (paid-down and information-only deals); then the conversion works from a zero anchor.
int32_t anchor_or_report(cmop deal, const char *message) {
  const int32_t anchor = deal->clock.curper_anchor_date;
  if (anchor == 0) cm_graded_errdief(deal, 0, "%s", message);
  return anchor;
}

// The period whose pay month lies `months` months after the anchor's month.
int32_t period_of_months(cmop deal, int32_t months) {
  return clamp32(floor_div(months, months_per_period(deal)) + 1);
}

// Whether the deal's pay dates are moved by a business-day rule.
bool adjusts_paydates(cmop deal) {
  return deal->clock.dci.dci_firstpay_busday.convention > BD_NONE;
}

// Months from the anchor's month to the month a pay date belongs to; a date rolled over a month
// end by the business-day rule belongs to the month it was rolled from.
int32_t paydate_months(cmop deal, int32_t date, int32_t anchor) {
  const int32_t months = modiff_yyyymmdd(date, anchor);
  if (!adjusts_paydates(deal)) return months;
  const int32_t payday = cm_get_deal_paydd(deal, period_of_months(deal, months));
  const int32_t day = date % 100;
  if (payday >= 26 && day <= 4) return clamp32(int64_t{months} - 1);
  if (payday <= 4 && day >= 26) return clamp32(int64_t{months} + 1);
  return months;
}

// The deal pay day used by the collateral and CDU conversions when no period is known.
int32_t primary_payday(cmop deal) {
  const cmo_clock &c = deal->clock;
  if (c.curper_anchor_date != 0) return cm_get_deal_paydd(deal, 1);
  if (deal->deal_payday > 0) return deal->deal_payday;
  return c.first_paydate % 100;
}

int32_t cdu_offset_of_period(cmop deal, int32_t period) {
  return cm_get_deal_clock_info(deal, period)->dci_cdu_deal_offset;
}

// The months between a collateral pay month and its CDU month, for collateral paying on the day.
int32_t coll_months_to_cdu(cmop deal, int32_t payday) {
  return deal->clock.coll_month_offset + (payday > primary_payday(deal) ? 1 : 0);
}
int32_t coll_months_to_cdu(cmop deal) { return coll_months_to_cdu(deal, deal->clock.coll_payday); }

bool on_schedule(const deal_clock_info &seg, int32_t period, int32_t first_payrule_per) {
  if (!seg.dci_payrule_pers.empty()) {
    for (int32_t p : seg.dci_payrule_pers)
      if (p == period) return true;
    return false;
  }
  const int32_t freq = seg.dci_freq > 0 ? seg.dci_freq : 1;
  return period >= first_payrule_per && (period - first_payrule_per) % freq == 0;
}

} // namespace

deal_clock_info *cm_get_deal_clock_info(cmop deal, int32_t period) {
  deal_clock_info *found = &deal->clock.dci;
  for (deal_clock_info *s = found->dci_next.get(); s; s = s->dci_next.get())
    if (s->dci_start_per <= period) found = s;
  return found;
}

int32_t cm_get_deal_paydd(cmop deal, int32_t period) {
  const deal_clock_info *seg = cm_get_deal_clock_info(deal, period);
  if (seg->dci_paydd > 0) return seg->dci_paydd;
  if (deal->deal_payday > 0) return deal->deal_payday;
  if (deal->clock.curper_anchor_date != 0) return deal->clock.curper_anchor_date % 100;
  return deal->clock.first_paydate % 100;
}

int32_t cm_get_deal_paydd_date(cmop deal, int32_t date) {
  if (deal->clock.curper_anchor_date == 0) return cm_get_deal_paydd(deal, 1);
  return cm_get_deal_paydd(deal, cm_month_to_curper(deal, date));
}

int32_t cm_month_to_curper(cmop deal, int32_t date) {
  const int32_t anchor = anchor_or_report(deal, kDealPaydateToCurperNoAnchor);
  return period_of_months(deal, modiff_yyyymmdd(date, anchor));
}

int32_t cm_deal_paydate_to_curper(cmop deal, int32_t date) {
  const int32_t anchor = anchor_or_report(deal, kDealPaydateToCurperNoAnchor);
  return period_of_months(deal, paydate_months(deal, date, anchor));
}

int32_t cm_curper_to_deal_paydate(cmop deal, int32_t period) {
  // A bond-data deal pays on the dates of its bond data, which are not read yet: no ordinary
  // date may stand in for them.
  if (deal->hdr.family == CMO_BOND_DATA_FAMILY) {
    cm_not_supported(deal, "The bond-data pay date of deal", deal->deal_name.c_str());
    return 0;
  }
  const int32_t date =
      with_day(cm_curper_to_deal_paymonth(deal, period), cm_get_deal_paydd(deal, period));
  if (!adjusts_paydates(deal)) return date;
  return cmo_adjust_bday(deal, date, &deal->clock.dci.dci_firstpay_busday, nullptr, nullptr,
                         nullptr);
}

int32_t cm_curper_to_deal_paymonth(cmop deal, int32_t period) {
  const int32_t anchor = anchor_or_report(deal, kCurperToDealPaydateNoAnchor);
  return addmo_yyyymmdd(first_of_month(anchor),
                        clamp32((int64_t{period} - 1) * months_per_period(deal)));
}

int32_t cm_next_deal_paydate(cmop deal, int32_t date) {
  const cmo_clock &c = deal->clock;
  const int32_t first = c.first_paydate ? c.first_paydate : cm_curper_to_deal_paydate(deal, 1);
  if (date < first) return first;
  // Start one period early: a pay date rolled forward may still lie after the date.
  int32_t period = clamp32(int64_t{cm_deal_paydate_to_curper(deal, date)} - 1);
  int32_t paydate = cm_curper_to_deal_paydate(deal, period);
  // Pay dates grow with the period up to the calendar's end; a date at or past the last one
  // has no next pay date (0).
  while (paydate <= date) {
    const int32_t next = period < INT32_MAX ? cm_curper_to_deal_paydate(deal, ++period) : 0;
    if (next <= paydate) return 0;
    paydate = next;
  }
  return paydate;
}

int32_t cm_deal_paydate_to_cdu_date(cmop deal, int32_t paydate) {
  const int32_t anchor = deal->clock.curper_anchor_date;
  if (anchor == 0) return addmo_yyyymmdd(first_of_month(paydate), -cdu_offset_of_period(deal, 1));
  const int32_t period = cm_deal_paydate_to_curper(deal, paydate);
  return addmo_yyyymmdd(cm_curper_to_deal_paymonth(deal, period),
                        -cdu_offset_of_period(deal, period));
}

int32_t cm_cdu_date_to_deal_paydate(cmop deal, int32_t cdu_date) {
  const int32_t anchor = deal->clock.curper_anchor_date;
  const int32_t cdu = first_of_month(cdu_date);
  if (anchor == 0)
    return with_day(addmo_yyyymmdd(cdu, cdu_offset_of_period(deal, 1)), primary_payday(deal));
  // The offset belongs to the segment of the pay date's period; segments rarely change it, so
  // the primary's offset finds the period and the period's own offset places it.
  int32_t month = addmo_yyyymmdd(cdu, cdu_offset_of_period(deal, 1));
  int32_t period = period_of_months(deal, modiff_yyyymmdd(month, anchor));
  month = addmo_yyyymmdd(cdu, cdu_offset_of_period(deal, period));
  period = period_of_months(deal, modiff_yyyymmdd(month, anchor));
  return cm_curper_to_deal_paydate(deal, period);
}

int32_t cm_cdu_date_to_curper(cmop deal, int32_t cdu_date) {
  return cm_deal_paydate_to_curper(deal, cm_cdu_date_to_deal_paydate(deal, cdu_date));
}

int32_t cm_is_payrule_cdu_date(cmop deal, int32_t cdu_date) {
  return cm_is_payrule_per(deal, cm_cdu_date_to_curper(deal, cdu_date), nullptr);
}

int32_t cm_coll_paydate_to_cdu_date(cmop deal, int32_t coll_paydate) {
  return addmo_yyyymmdd(first_of_month(coll_paydate), coll_months_to_cdu(deal));
}

int32_t cm_coll_paydate_to_cdu_date_on_day(cmop deal, int32_t paydate, int32_t payday) {
  return addmo_yyyymmdd(first_of_month(paydate), coll_months_to_cdu(deal, payday));
}

int32_t cm_cdu_date_to_coll_paydate(cmop deal, int32_t cdu_date) {
  const int32_t day = deal->clock.coll_payday > 0 ? deal->clock.coll_payday : 1;
  return with_day(addmo_yyyymmdd(first_of_month(cdu_date), -coll_months_to_cdu(deal)), day);
}

int32_t cm_coll_paydate_to_determdate(cmop deal, int32_t coll_paydate) {
  const int32_t paydate =
      cm_cdu_date_to_deal_paydate(deal, cm_coll_paydate_to_cdu_date(deal, coll_paydate));
  deal_clock_info *seg =
      deal->clock.curper_anchor_date
          ? cm_get_deal_clock_info(deal, cm_deal_paydate_to_curper(deal, paydate))
          : &deal->clock.dci;
  if (seg->dci_collat_determination_day <= 0) return coll_paydate;
  const int32_t month = addmo_yyyymmdd(first_of_month(paydate), -seg->dci_determ_months);
  const int32_t date = with_day(month, seg->dci_collat_determination_day);
  if (seg->dci_determ_busday.convention <= BD_NONE) return date;
  return cmo_adjust_bday(deal, date, &seg->dci_determ_busday, nullptr, nullptr, nullptr);
}

int32_t cm_coll_paydate_to_determdate_collatper(cmop deal, int32_t coll_paydate,
                                                int32_t collatper) {
  std::vector<int32_t> &cache = deal->clock.determ_dates;
  if (collatper > 0 && collatper < static_cast<int32_t>(cache.size()) && cache[collatper] != 0)
    return cache[collatper];
  const int32_t date = cm_coll_paydate_to_determdate(deal, coll_paydate);
  if (collatper > 0) {
    if (static_cast<int32_t>(cache.size()) <= collatper) cache.resize(collatper + 1, 0);
    cache[collatper] = date;
  }
  return date;
}

int32_t cm_is_payrule_per(cmop deal, int32_t period, deal_clock_info **clock) {
  const cmo_clock &c = deal->clock;
  deal_clock_info *seg = cm_get_deal_clock_info(deal, period);
  if (clock) *clock = seg;
  if (c.deal_paiddown_date == CMO_ALL_PERIODS_DATE) return 1;
  if (c.deal_paiddown_date > 0 && cm_curper_to_deal_paydate(deal, period) >= c.deal_paiddown_date)
    return 1;
  if (c.first_pay_per != 0 && period == c.first_pay_per) return 1;
  if (c.second_pay_per != 0 && period == c.second_pay_per && (c.second_pay_flags & 4)) return 1;
  const int32_t first = seg->dci_first_payrule_per ? seg->dci_first_payrule_per : c.first_pay_per;
  return on_schedule(*seg, period, first) ? 1 : 0;
}

int32_t cm_need_extend_deal_terminate_curper(cmop deal, int32_t terminate_date) {
  if (deal->clock.no_terminate_extension || terminate_date <= 0) return 0;
  const int32_t period = cm_deal_paydate_to_curper(deal, terminate_date);
  const int32_t deal_paydate = cm_curper_to_deal_paydate(deal, period);
  if (terminate_date % 100 <= deal_paydate % 100) return 0;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    const int32_t block_paydate = cmo_blk_date_to_bd_adj_paydate(deal, b, terminate_date);
    if (block_paydate / 100 == deal_paydate / 100 && block_paydate > deal_paydate) return 1;
  }
  return 0;
}

int32_t cm_deal_terminate_date_to_curper(cmop deal, int32_t terminate_date) {
  return cm_deal_paydate_to_curper(deal, terminate_date) +
         cm_need_extend_deal_terminate_curper(deal, terminate_date);
}
