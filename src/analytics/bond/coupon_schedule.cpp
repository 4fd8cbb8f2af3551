// Coupon dates and odd coupon periods: the regular schedule that runs back from the maturity
// (or from the last regular coupon date of an odd last period), the next and previous coupons
// around a date, the tests that put an odd first, second or last period in force, the
// derivation of a missing first or last regular coupon date, pay dates, the current period's
// day counts and the life of the bond. Nothing here allocates or raises an error; the functions
// that move the settlement date for their work put it back on return.
#include "analytics/bond/coupon_schedule.h"

#include "analytics/bond/bond_record.h"
#include "util/restore_on_exit.h"

namespace {

constexpr int32_t kMarketDay20 = 24; // the market whose coupons all fall on the 20th

// A step that yields no valid date counts as failed; the forward walks below test this so they
// cannot continue from a bad date.
bool step_fails(bd_date a) { return !bd_valid(a); }

// One regular period back, paying on the date's own day. The odd-period tests compare its result
// with the given date to tell a regular period from an odd one.
bd_date maturity_step_back(bd *b, bd_date from) {
  return bd_step_back(from, b->bd_freq, b->bd_keep_day, from.d);
}

} // namespace

bd_schedule bd_regular_schedule(bd *b) {
  bd_date anchor = valid_odd_last(b) ? bd_last_regular(b).get() : bd_maturity(b).get();
  // Must come before the month-end test: a maturity on the 31st becomes the 20th, which is no
  // month end, so the keep-day switch is then 1.
  if (b->bd_market == kMarketDay20) anchor.d = 20;
  // The record's switch matters only for a month-end anchor such as 30 June; an anchor on 15 June
  // gets 1 whatever the record says.
  int32_t keep = bd_month_end(anchor) ? b->bd_keep_day : 1;
  // The pay day stays that of the anchor for the whole walk, so passing through a short February
  // does not lose a 30th.
  return {anchor, keep, anchor.d};
}

int32_t bd_next_coupon(bd *b, bd_date &out) {
  const bd_schedule s = bd_regular_schedule(b);
  const bd_date settle = bd_settle(b).get();
  int32_t count = 0;
  // Leaves the earliest schedule date after settlement in out. The test is strict, so a coupon on
  // the settlement date is not counted: maturity 15 June 2030, two coupons a year and settlement
  // 15 June 2028 give 4 and 15 December 2028.
  for (bd_date cur = s.anchor; bd_before(settle, cur); cur = bd_step_back(cur, b->bd_freq, s.keep_day, s.pay_day)) {
    out = cur;
    ++count;
  }
  auto forward = [&](bd_date a) { return bd_step_forward(a, b->bd_freq, s.keep_day, s.pay_day); };
  if (valid_odd_last(b)) {
    // The walk began at the last regular date, so the maturity payment is still uncounted. From
    // that date onwards it is the one payment left.
    ++count;
    if (bd_on_or_after(settle, bd_last_regular(b).get())) {
      out = bd_maturity(b).get();
      count = 1;
    }
  }
  const bd_date first = bd_first_coupon(b).get();
  // Tested before the odd first period because its range of settlement dates also includes the
  // first period; here both given dates replace schedule dates.
  if (valid_odd_second(b)) {
    const bd_date second = bd_second_coupon(b).get();
    if (bd_on_or_after(settle, first) && bd_before(settle, second)) {
      // Schedule dates before the second coupon are not paid, so each one passed comes off the
      // count. The given date is then set outright, as it need not lie on the schedule.
      while (bd_before(out, second) && !step_fails(out)) {
        out = forward(out);
        --count;
      }
      out = second;
    } else if (bd_before(settle, first)) {
      int32_t steps = 0;
      for (bd_date o = out; bd_before(o, second) && !step_fails(o); o = forward(o)) ++steps;
      // All schedule dates before the second coupon collapse into the single first coupon: 10
      // dates with 3 of them before the second leave 10 - 3 + 1 = 8.
      count = count - steps + 1;
      out = first;
    }
  } else if (valid_odd_first(b)) {
    // Regular dates inside a long first period pay nothing: if one lies before the first coupon, a
    // count of 10 becomes 9.
    while (bd_before(out, first) && !step_fails(out)) {
      out = forward(out);
      --count;
    }
    out = first;
  }
  // Repeated at the end because the maturity, first or second coupon copied in above may carry
  // another day.
  if (b->bd_market == kMarketDay20) out.d = 20;
  return count;
}

bd_date bd_prev_coupon(bd *b, bd_date when) {
  int32_t m, d, y;
  prev_coupdate(b, when.m, when.d, when.y, &m, &d, &y);
  return {m, d, y};
}

extern "C" int32_t next_coupdate(bd *b, int32_t *month, int32_t *day, int32_t *year) {
  bd_date out{*month, *day, *year};
  int32_t count = bd_next_coupon(b, out);
  *month = out.m, *day = out.d, *year = out.y;
  return count;
}

extern "C" int32_t prev_coupdate(bd *b, int32_t month, int32_t day, int32_t year, int32_t *out_month,
                                 int32_t *out_day, int32_t *out_year) {
  const bd_date when{month, day, year};
  bd_restore_date keep_settle(bd_settle(b));
  bd_settle(b).set(when);
  const bd_schedule s = bd_regular_schedule(b);
  int32_t count = 0;
  bd_date cur = s.anchor;
  // Stops at the first schedule date that is not after the given one, so a date on the schedule is
  // its own previous coupon. First and second coupon dates are not consulted, so inside an odd
  // first period the result is a date of the regular schedule.
  while (bd_before(when, cur)) {
    cur = bd_step_back(cur, b->bd_freq, s.keep_day, s.pay_day);
    ++count;
  }
  if (valid_odd_last(b)) {
    ++count;
    const bd_date last = bd_last_regular(b).get();
    if (bd_after(when, last)) {
      cur = last;
      count = 1;
    }
  }
  if (b->bd_market == kMarketDay20) cur.d = 20;
  *out_month = cur.m, *out_day = cur.d, *out_year = cur.y;
  return count;
}

extern "C" int32_t n_coups(bd *b) {
  // The date is needed as an argument but dropped; the count is the result.
  bd_date out = bd_maturity(b).get();
  return bd_next_coupon(b, out);
}

extern "C" int32_t days_from_prevcoup(bd *b) {
  const bd_date settle = bd_settle(b).get();
  return bd_days(bd_prev_coupon(b, settle), settle, b->bd_basis);
}

extern "C" int32_t days_till_nextcoup(bd *b) {
  // Starting from maturity means the days run to maturity when no coupon is left after settlement.
  bd_date next = bd_maturity(b).get();
  bd_next_coupon(b, next);
  return bd_days(bd_settle(b).get(), next, b->bd_basis);
}

extern "C" double days_in_curcoup(bd *b, int32_t *days_from_prev, int32_t *days_to_next) {
  const bd_date settle = bd_settle(b).get();
  const bd_date prev = bd_prev_coupon(b, settle);
  bd_date next = bd_maturity(b).get();
  // Overwrites the record's flow count with the number of remaining coupons, a side effect callers
  // must expect besides the two day counts.
  b->bd_n_flows = bd_next_coupon(b, next);
  *days_from_prev = bd_days(prev, settle, b->bd_basis);
  *days_to_next = bd_days(settle, next, b->bd_basis);
  // The whole period is counted directly between its ends and not as the sum of the two parts,
  // which a day-count basis need not make equal.
  return bd_days(prev, next, b->bd_basis);
}

namespace {

// Without first and second coupon dates no odd first or second period can come into force as
// the settlement date moves, so the remaining coupons are the regular schedule's dates after
// settlement (one walk back from the anchor) and, under an odd last period, the maturity.
int32_t fill_regular_paydates(bd *b, int32_t *dates) {
  const bd_schedule s = bd_regular_schedule(b);
  const bd_date settle = bd_settle(b).get();
  auto back = [&](bd_date a) { return bd_step_back(a, b->bd_freq, s.keep_day, s.pay_day); };
  int32_t regular = 0;
  // This first walk sizes the list, so the second can fill it from the far end and leave the dates
  // ascending: with 3 dates the anchor goes to index 2 and the next coupon to index 0.
  for (bd_date cur = s.anchor; bd_before(settle, cur); cur = back(cur)) ++regular;
  int32_t j = regular - 1;
  for (bd_date cur = s.anchor; j >= 0; cur = back(cur), --j)
    if (bd_fits(b, j + 1)) dates[j] = bd_serial(cur);
  if (!valid_odd_last(b)) return regular;
  // Entries beyond the capacity are skipped but still counted, so the result can exceed the number
  // of dates stored.
  if (bd_fits(b, regular + 1)) dates[regular] = bd_serial(bd_maturity(b).get());
  return regular + 1;
}

} // namespace

// The walk stops at the vector's capacity and at a coupon date that does not move forward, so
// that neither a short vector nor a frequency the stepping refuses can run it past its end.
extern "C" int32_t bd_fill_vpaydates(bd *b, int32_t *dates) {
  if (!dates) return 0;
  bd_restore_date keep_settle(bd_settle(b));
  cm_restore_on_exit<int32_t> keep_day(b->bd_maturity_day);
  // The coupon dates come back on the 20th, so the maturity has to match or the walk's comparison
  // with it would be off. The day is restored on return.
  if (b->bd_market == kMarketDay20) b->bd_maturity_day = 20;
  if (!bd_valid(bd_first_coupon(b).get()) && !bd_valid(bd_second_coupon(b).get())) {
    const int32_t written = fill_regular_paydates(b, dates);
    // Nothing is written when no coupon is left; the general path then stores the maturity and
    // returns a count of 0.
    if (written > 0) return written;
  }
  const bd_date maturity = bd_maturity(b).get();
  bd_date next = maturity;
  // Taken while the settlement date is still the caller's; the loop below moves that date and
  // would shrink the count.
  const int32_t count = bd_next_coupon(b, next);
  int32_t k = 0;
  if (bd_fits(b, 1)) dates[k++] = bd_serial(next);
  while (bd_before(next, maturity) && bd_fits(b, k + 1)) {
    // Settling on a coupon makes the strict search return the one after it, and the odd-period
    // tests are applied afresh for that position.
    bd_settle(b).set(next);
    bd_date following = maturity;
    bd_next_coupon(b, following);
    if (!bd_after(following, next)) break;
    next = following;
    dates[k++] = bd_serial(next);
  }
  return count;
}

extern "C" double bond__life(bd *b) {
  const bd_date s = bd_settle(b).get(), maturity = bd_maturity(b).get();
  int32_t k = 0;
  while (bd_before({s.m, s.d, s.y + k + 1}, maturity)) ++k;
  // Whole years are counted while the anniversary falls before maturity, and the rest is a share
  // of the year that follows. From 15 March 2024 to 15 September 2026 with 30-day months this is 2
  // + 180 / 360 = 2.5; a maturity on an anniversary adds a full 1 to one year fewer.
  const bd_date a{s.m, s.d, s.y + k}, next{s.m, s.d, s.y + k + 1};
  return k + static_cast<double>(bd_days(a, maturity, b->bd_basis)) / bd_days(a, next, b->bd_basis);
}

// In force when the last regular date is not exactly one period before maturity: with two coupons
// a year and maturity 15 December, 15 June is regular and 15 August is odd. It must not call
// bd_regular_schedule, which calls it to choose the anchor.
extern "C" int32_t valid_odd_last(bd *b) {
  const bd_date last = bd_last_regular(b).get(), maturity = bd_maturity(b).get();
  return bd_valid(last) && b->bd_odd_method != 0 && bd_before(last, maturity) &&
         !bd_same(maturity_step_back(b, maturity), last);
}

extern "C" int32_t valid_odd_first(bd *b) {
  const bd_date first = bd_first_coupon(b).get(), dated = bd_dated(b).get();
  const bd_date settle = bd_settle(b).get(), maturity = bd_maturity(b).get();
  if (!bd_valid(first) || b->bd_odd_method == 0) return 0;
  if (valid_odd_last(b) && bd_after(first, bd_last_regular(b).get())) return 0;
  // Holds from the dated date up to the day before the first coupon, so the answer changes as
  // settlement moves. With two coupons a year and a first coupon on 1 July, a dated date of 1
  // January is regular and 1 February is odd.
  return bd_valid(dated) && bd_after(first, dated) && bd_on_or_before(first, maturity) &&
         bd_on_or_before(dated, settle) && bd_after(first, settle) &&
         !bd_same(maturity_step_back(b, first), dated);
}

extern "C" int32_t valid_odd_second(bd *b) {
  const bd_date first = bd_first_coupon(b).get(), second = bd_second_coupon(b).get();
  const bd_date dated = bd_dated(b).get(), settle = bd_settle(b).get(), maturity = bd_maturity(b).get();
  if (!bd_valid(first) || !bd_valid(second) || b->bd_odd_method == 0) return 0;
  if (valid_odd_last(b) && bd_after(second, bd_last_regular(b).get())) return 0;
  // Settlement may lie in the first or the second period, which is why bd_next_coupon treats the
  // two cases apart. Both coupons must fall strictly before maturity.
  return bd_valid(dated) && bd_after(second, first) && bd_before(first, maturity) &&
         bd_before(second, maturity) && bd_on_or_before(dated, settle) && bd_after(second, settle) &&
         !bd_same(maturity_step_back(b, second), first);
}

extern "C" int32_t next_coupdate_oddlast(bd *b, int32_t *month, int32_t *day, int32_t *year) {
  const bd_date last = bd_last_regular(b).get();
  // The regular date that would follow the last regular coupon. It is not limited by maturity, so
  // it can fall on either side of it.
  bd_date next = bd_step_forward(last, b->bd_freq, b->bd_keep_day, last.d);
  if (b->bd_market == kMarketDay20) next.d = 20;
  *month = next.m, *day = next.d, *year = next.y;
  return 1;
}

extern "C" int32_t bd_odd_first_date(bd *b) {
  const bd_date dated = bd_dated(b).get();
  if (!bd_valid(dated) || !bd_valid(bd_maturity(b).get())) return 0;
  // A first coupon date already present is kept, and just the days to it are returned.
  if (bd_valid(bd_first_coupon(b).get())) return bd_days(dated, bd_first_coupon(b).get(), b->bd_basis);
  bd_first_coupon(b).set({});
  const bd_schedule s = bd_regular_schedule(b);
  bd_date cur = s.anchor, remembered;
  bool seen = false;
  while (bd_before(dated, cur)) {
    remembered = cur;
    seen = true;
    cur = bd_step_back(cur, b->bd_freq, s.keep_day, s.pay_day);
  }
  // If the walk lands exactly on the dated date, the first period is regular: the result is 0 and
  // no date is stored.
  if (!seen || !bd_after(dated, cur)) return 0;
  // Changes the record for later calls. For maturity 15 June 2030, two coupons a year and dated
  // date 1 February 2024 it stores 15 June 2024, 134 days away with 30-day months.
  bd_first_coupon(b).set(remembered);
  return bd_days(dated, remembered, b->bd_basis);
}

extern "C" int32_t bd_odd_last_date(bd *b) {
  const bd_date first = bd_first_coupon(b).get(), maturity = bd_maturity(b).get();
  if (!bd_valid(first) || !bd_valid(maturity)) return 0;
  if (bd_valid(bd_last_regular(b).get())) return bd_days(bd_last_regular(b).get(), maturity, b->bd_basis);
  bd_last_regular(b).set({});
  bd_date cur = first;
  if (b->bd_market == kMarketDay20) cur.d = 20;
  // The same rule as in bd_regular_schedule, but taken from the first coupon, because here the
  // schedule runs forward.
  const int32_t keep = bd_month_end(cur) ? b->bd_keep_day : 1, pay_day = cur.d;
  bd_date remembered;
  bool seen = false;
  while (bd_valid(cur) && bd_on_or_after(maturity, cur)) {
    remembered = cur;
    seen = true;
    cur = bd_step_forward(cur, b->bd_freq, keep, pay_day);
  }
  // A walk that lands on maturity leaves no odd last period, so nothing is stored. From 15 June
  // 2024 to a maturity of 1 August 2030 it stops at 15 June 2030, which becomes the last regular
  // date.
  if (!seen || !bd_after(maturity, remembered)) return 0;
  bd_last_regular(b).set(remembered);
  return bd_days(remembered, maturity, b->bd_basis);
}

extern "C" int32_t is_date_a_paydate(bd *b, int32_t month, int32_t day, int32_t year) {
  const bd_date when{month, day, year}, first = bd_first_coupon(b).get();
  const bool first_valid = bd_valid(first);
  bool hit = false;
  bd_date cur = bd_maturity(b).get();
  while (bd_on_or_before(when, cur) && !(first_valid && bd_before(cur, first))) {
    if (bd_same(when, cur)) hit = true;
    // The search accepts a date on the schedule as its own previous coupon, so it starts one day
    // earlier to reach the coupon before.
    const bd_date prev = bd_prev_coupon(b, bd_from_serial(bd_serial(cur) - 1));
    if (!bd_before(prev, cur)) break;
    cur = prev;
  }
  auto on = [&](bd_date a) { return bd_valid(a) && bd_same(when, a); };
  // The given first, second and last regular dates count as pay dates even when the walk over the
  // schedule misses them.
  return hit || on(first) || on(bd_second_coupon(b).get()) || on(bd_last_regular(b).get());
}

// A frequency below 1 would divide by zero; the date is left as it is.
extern "C" void bd_time_next(int32_t *month, int32_t *, int32_t *year, int32_t per_year) {
  if (per_year < 1) return;
  *month += 12 / per_year;
  // A step is at most 12 months, so one year's carry is enough: November with four a year becomes
  // 14, which is February of the next year. Above 12 a year the whole-number division gives 0 and
  // the date stays.
  if (*month > 12) *month -= 12, ++*year;
}

extern "C" void bd_time_prev(int32_t *month, int32_t *, int32_t *year, int32_t per_year) {
  if (per_year < 1) return;
  *month += 12 - 12 / per_year;
  --*year;
  if (*month > 12) *month -= 12, ++*year;
}

extern "C" double bd__lin_delta(int32_t start_month, int32_t start_day, int32_t start_year,
                                int32_t end_month, int32_t end_day, int32_t end_year,
                                double start_value, double end_value, int32_t per_year) {
  const int32_t days = bd_days({start_month, start_day, start_year}, {end_month, end_day, end_year}, 1);
  // The range check keeps 360 / per_year at 1 or more. With two a year, 720 days make 720 / 180 =
  // 4 periods, so a rise from 4 to 6 gives 0.5 a period.
  int32_t periods = per_year >= 1 && per_year <= 360 ? days / (360 / per_year) : 1;
  // A span shorter than one period, or a reversed one, yields the whole difference as a single
  // step.
  if (periods < 1) periods = 1;
  return (end_value - start_value) / periods;
}
