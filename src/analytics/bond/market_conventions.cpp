// The market convention table of the bond calculator: a market code gives the record its
// day-count bases, its instrument kind and its discounting method, and each market has its
// rule for the settlement date of a trade.
//
// Basis codes are those of util/daycount.h: 1 30/360 US, 4 30E/360 (Eurobond), 5 30E/365,
// 7 actual/360, 8 actual/365 fixed, 9 actual/actual, 10 30E+/360, 11 actual/365 without leap
// days (the Japanese convention), 13 30/360 with whole months from the 1st.
#include "analytics/bond/bond_date.h"
#include "analytics/bond/coupon_schedule.h"
#include "util/coupon_dates.h"
#include "util/serial_days.h"

namespace {

// Bases that turn on the settlement date, the coupons left or the frequency.
enum : int32_t {
  B_UK_1998 = -1,  // 8 before 1 November 1998, else 9
  B_AU_NZ = -2,    // 8 or 9 by the coupons left and the days to the next one
  B_IR = -3,       // 8 for more than one coupon a year, else 5
  B_UNCHANGED = -4 // the record's own basis
};
// Yield bases beyond "same as the basis".
enum : int32_t { Y_SAME = 0, Y_ACT_ACT_UNLESS_LAST = -1 };
// Settlement rules.
enum : int32_t {
  S_AU = -1,          // 1 business day within 6 months of maturity, else 3
  S_CAN = -2,         // 2 business days within 1095 days of maturity, else 3
  S_FIRST_MONDAY = -3, // first Monday at least 8 calendar days on
  S_3_CALENDAR = -4,  // 3 calendar days
};
constexpr int32_t KIND_KEEP = -1, DISC_KEEP = -1;

struct market_row {
  int32_t code, basis, kind, disc, settle, yield_basis;
};

// One row per market code: basis, kind, discounting, settlement (business days or rule) and
// yield basis (0: the basis itself).
constexpr market_row kMarkets[] = {
  {15, 9, 0, DISC_KEEP, 1, Y_SAME},   {16, 7, 1, DISC_KEEP, 1, Y_SAME},
  {17, 1, 0, DISC_KEEP, 1, Y_SAME},   {18, 7, 1, DISC_KEEP, 1, Y_SAME},
  {19, 1, 0, DISC_KEEP, 3, Y_SAME},   {20, 7, 1, DISC_KEEP, 1, Y_SAME},
  {21, 1, 0, DISC_KEEP, 5, Y_SAME},   {22, 7, 1, DISC_KEEP, 1, Y_SAME},
  {23, 1, 2, 1, 1, Y_SAME},           {24, 8, 0, 1, 3, 11},
  {25, 9, 0, DISC_KEEP, 1, Y_SAME},   {26, B_UK_1998, 0, DISC_KEEP, 1, Y_SAME},
  {27, 8, 0, DISC_KEEP, 1, Y_SAME},   {28, 8, 0, DISC_KEEP, 1, Y_SAME},
  {29, 8, 0, DISC_KEEP, 1, Y_ACT_ACT_UNLESS_LAST},
  {30, B_UK_1998, 0, DISC_KEEP, 1, Y_SAME},
  {31, 4, 0, DISC_KEEP, 2, Y_SAME},   {32, B_AU_NZ, 0, DISC_KEEP, S_AU, Y_SAME},
  {33, 4, 0, DISC_KEEP, S_FIRST_MONDAY, Y_SAME},
  {34, 8, 0, DISC_KEEP, 1, Y_SAME},   {35, 4, 0, DISC_KEEP, S_3_CALENDAR, Y_SAME},
  {36, 4, 0, DISC_KEEP, 3, Y_SAME},   {37, 4, 0, DISC_KEEP, 3, Y_SAME},
  {38, 4, 0, DISC_KEEP, 3, Y_SAME},   {39, 10, 0, DISC_KEEP, 3, Y_SAME},
  {40, 4, 0, DISC_KEEP, 3, Y_SAME},   {41, 9, 0, DISC_KEEP, 1, 8},
  {42, 4, 0, DISC_KEEP, 3, 8},        {43, 9, 0, DISC_KEEP, S_CAN, Y_SAME},
  {44, 8, 0, DISC_KEEP, 1, Y_SAME},   {45, 4, 0, DISC_KEEP, 3, Y_SAME},
  {46, 8, 0, DISC_KEEP, 1, Y_SAME},   {47, B_AU_NZ, 0, DISC_KEEP, 2, Y_SAME},
  {48, 9, 0, DISC_KEEP, 1, Y_SAME},   {49, 10, 0, DISC_KEEP, 1, Y_SAME},
  {50, 8, 0, 1, 4, 11},               {51, 1, 0, DISC_KEEP, 1, Y_SAME},
  {52, 8, 1, DISC_KEEP, 1, Y_SAME},   {53, B_IR, 0, DISC_KEEP, 1, Y_SAME},
  {54, 9, 0, DISC_KEEP, 3, Y_SAME},   {55, 4, 0, DISC_KEEP, 3, Y_SAME},
  {56, 7, 0, 1, 1, Y_SAME},           {57, 13, 0, DISC_KEEP, 1, Y_SAME},
  {58, 9, 1, DISC_KEEP, 2, Y_SAME},   {59, 8, 0, DISC_KEEP, 3, Y_ACT_ACT_UNLESS_LAST},
  {60, 1, 0, DISC_KEEP, 1, Y_SAME},   {61, 8, 1, DISC_KEEP, 1, Y_SAME},
  {62, 8, 1, DISC_KEEP, 1, Y_SAME},   {63, 7, 0, DISC_KEEP, 1, Y_SAME},
  {64, 4, 0, DISC_KEEP, 3, Y_SAME},   {65, 8, 1, DISC_KEEP, 1, Y_SAME},
  {66, 7, 2, 1, 1, Y_SAME},           {67, 4, 0, DISC_KEEP, 3, Y_SAME},
  {68, B_UK_1998, 0, DISC_KEEP, 1, Y_SAME},
  {69, 4, 0, DISC_KEEP, 4, Y_SAME},   {70, 7, 1, DISC_KEEP, 2, Y_SAME},
  {99, B_UNCHANGED, KIND_KEEP, DISC_KEEP, 1, Y_SAME},
  {260, B_UK_1998, 0, DISC_KEEP, 1, Y_SAME},
};
// Codes outside the table: 30/360, kind and discounting kept, 1 business day.
constexpr market_row kOtherMarket = {0, 1, KIND_KEEP, DISC_KEEP, 1, Y_SAME};

const market_row &row_of(int32_t code) {
  for (const market_row &r : kMarkets)
    if (r.code == code) return r;
  return kOtherMarket;
}

bool settles_before_nov_1998(bd *b) { return bd_before(bd_settle(b).get(), {11, 1, 1998}); }

int32_t coupons_left(bd *b) {
  bd_date next = bd_maturity(b).get();
  return bd_next_coupon(b, next);
}

// Australia and New Zealand: actual/365 inside a short first period, in the last period and,
// with two coupons left, within 8 days of the next; actual/actual otherwise.
int32_t au_nz_basis(bd *b) {
  const bd_date first = bd_first_coupon(b).get(), settle = bd_settle(b).get();
  const int32_t n = bd_valid(bd_maturity(b).get()) ? coupons_left(b) : 2;
  if ((bd_valid(first) && bd_before(settle, first)) || n == 1) return 8;
  if (n != 2) return 9;
  return days_till_nextcoup(b) >= 8 ? 9 : 8;
}

int32_t basis_of(bd *b, int32_t code) {
  switch (code) {
  case B_UK_1998: return settles_before_nov_1998(b) ? 8 : 9;
  case B_AU_NZ: return au_nz_basis(b);
  case B_IR: return b->bd_freq > 1 ? 8 : 5;
  case B_UNCHANGED: return b->bd_basis;
  default: return code;
  }
}

int32_t first_monday_from(int32_t serial) {
  int32_t s = serial + 8;
  while (orvex_dayweek(s) != 1) ++s;
  return s;
}

} // namespace

extern "C" void get__calender__basis(bd *b) {
  const market_row &r = row_of(b->bd_market);
  b->bd_basis = basis_of(b, r.basis);
  b->bd_yield_basis = b->bd_basis;
  if (r.yield_basis == Y_ACT_ACT_UNLESS_LAST) {
    if (!(bd_valid(bd_maturity(b).get()) && coupons_left(b) <= 1)) b->bd_yield_basis = 9;
  } else if (r.yield_basis != Y_SAME) {
    b->bd_yield_basis = r.yield_basis;
  }
  if (r.kind != KIND_KEEP) b->bd_calc_type = r.kind;
  if (r.disc != DISC_KEEP) b->bd_discounting = r.disc;
}

extern "C" int32_t get_settlement_date(int32_t market, int32_t trade_date, int32_t maturity_date,
                                       int32_t holiday_count, const int32_t *holidays) {
  const bd_date trade = bd_from_serial(trade_date);
  const bd_date maturity = bd_from_serial(maturity_date);
  auto business = [&](int32_t n) {
    return add_n_bdays_date(trade.m, trade.d, trade.y, n, holiday_count, holidays, 0);
  };
  int32_t settle;
  switch (const int32_t rule = row_of(market).settle) {
  case S_AU: {
    const int32_t months = (maturity.y - trade.y) * 12 + (maturity.m - trade.m);
    settle = business(months <= 6 ? 1 : 3);
    break;
  }
  case S_CAN: settle = business(maturity_date - trade_date <= 1095 ? 2 : 3); break;
  case S_FIRST_MONDAY: settle = first_monday_from(trade_date); break;
  case S_3_CALENDAR: settle = trade_date + 3; break;
  default: settle = business(rule); break;
  }
  const bd_date s = bd_from_serial(settle);
  return date_of_next_bday(s.m, s.d, s.y, holiday_count, holidays, 0);
}
