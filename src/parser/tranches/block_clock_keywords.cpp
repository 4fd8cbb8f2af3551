// The block keywords of when a block pays and accrues: FREQ, INTFREQ, PAY_AT_PAYRULE_DATES,
// DELAY, DATED, NEXT, SETTLE, CREATION, DAYCOUNT, BUSINESS_DAY, BUSINESS_CENTER, INTPAY_WHEN,
// and their completion steps (the business day of a delayed block, variable frequencies, the
// holiday centres, the deal's largest floating delay).
#include <cstring>

#include "clock/clock_setup.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/temp_buffers.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "parser/features/bd_combinations.h"
#include "parser/features/daycount_rates.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/reference/holiday_calendars.h"
#include "parser/tranches/block_keyword_call.h"
#include "parser/tranches/block_keywords.h"
#include "parser/tranches/keyword_checks.h"
#include "util/calendar.h"

namespace {

constexpr const char *kFreqWithPayrule = "FREQ not allowed with PAY_AT_PAYRULE_DATES";
constexpr const char *kIntfreqNeedsClock = "INTFREQ must use explicit DEAL_CLOCK_INFO";
constexpr const char *kIntfreqMonthly = "INTFREQ can only be used on monthly deal";
constexpr const char *kPayruleWithIntpay = "PAY_AT_PAYRULE_DATES not allowed with INTPAY_WHEN";
// The precision in %.200s cuts the deal name to 200 characters, which leaves room for the rest of
// the message.
constexpr const char *kDelayAfterFormula =
    "For deal %.200s tranche/block %s DELAY should preceed COUPON_FORMULA or COUPON_INDEX ";
constexpr const char *kRollFromAssets =
    "DELAY ROLL_FROM_ASSETS allowed only for COLLAT tranche in PRICING mode";
constexpr const char *kNegativeDelay =
    "For deal %.200s tranche/block %s real tranche has negative delay %d";
// The dates are int32_t but %ld takes a long, so each caller casts its date before passing it
// through the variable arguments.
constexpr const char *kBadDated = "Block %s has bad dated %ld.";
constexpr const char *kNextBeforeReduced =
    "NEXT keyword must be used before ORIGBAL_REDUCED_TO keyword";
constexpr const char *kNextEarlierMonth =
    "Block first pay date of %ld is in earlier month than deal clock first pay date of %ld";
constexpr const char *kNextOn31st =
    "Block %s has incorrect payment date, %ld, on the 31st.  Use business-day method MFEOM or "
    "EOM_FOLLOWING for blocks that pay on the last day of the month.";
constexpr const char *kBadNext = "Block %s has bad first payment date %ld";
constexpr const char *kSettleEarly =
    "For deal %.200s block %s settle date %ld is earlier than the deal settle date %ld ";
constexpr const char *kDaycountTwice = "For deal %.200s block %s DAYCOUNT set twice ";
constexpr const char *kBusdayTwice =
    "For deal %.200s block %s has multiple businessday method declarations";
constexpr const char *kFirstBlockOffset =
    "For deal %.200s first block %s with BUSINESS_DAY OFFSET or BUSINESS_DAY ABSOLUTE requires "
    "explicit DEAL_FIRSTPAY_DATE";
constexpr const char *kIntpayMonthly = "INTPAY_WHEN requires non-monthly FREQ";
constexpr const char *kDelayedBusday =
    "For deal %.200s tranche/block %s with delay: non-standard payment business day method "
    "requires explicit business day method for the accrual period specified after DELAY n";
constexpr const char *kVarFreqReset =
    "For deal %.200s block %s. Variable frequencies in NEXTSTAGE with explicit interest RESET "
    "are not implemented";
constexpr const char *kVarFreqFhl =
    "For deal %.200s block %s. Variable frequencies in NEXTSTAGE for For FHL Non-Gold deals are "
    "not implemented";

constexpr int32_t kBusinessCenterMax = 32;
constexpr uint8_t kFhlNonGold = 1;
constexpr int8_t kGenericInstrument = 6;
// A day count or business day object that holds this method counts as not yet set, so replacing it
// raises no report of a second declaration.
constexpr int8_t kPlaceholderMethod = -1;

// 1 when the date is a valid yyyymmdd date; a generic debt instrument takes any date.
bool date_ok(blk_keys_call &c, int32_t date) {
  return c.deal->items.deal_name_kind == kGenericInstrument || valid_yyyymmdd_with_31(date);
}

// Stores the frequency in the block, its base stage and its current stage together, since later
// steps read different copies: INTPAY_WHEN, for example, tests the current stage. The value is
// narrowed to a byte, and anything above 1 also marks the whole deal as having non-monthly blocks.
void set_pay_freq(blk_keys_call &c, int32_t months) {
  blkp b = c.b;
  b->blk_cur_freq = static_cast<uint8_t>(months);
  b->blk_base_stage.stage_freq = static_cast<uint8_t>(months);
  b->blk_cur_stage->stage_freq = static_cast<uint8_t>(months);
  if (months > 1) c.deal->clock.has_nonmonthly_blocks = 1;
  // Once the call has a reset of its own, its frequency and offset stay. Otherwise the reset
  // follows the payments: 3 months here gives a reset frequency of 3 at offset 0.
  if (c.reset_given) return;
  b->blk_reset_freq = months;
  b->blk_reset_offset = 0;
}

void kw_freq(blk_keys_call &c) {
  if (c.b->blk_pay_at_payrule_dates)
    cm_errdie(c.deal, CMO_ERRCHK_FATAL, nullptr, kFreqWithPayrule, "", "");
  // The number after OFFSET is read only to bring the cursor to the frequency; its value is not
  // kept.
  if (pars_maybe_word(c.deal, "OFFSET")) pars_longint(c.deal);
  set_pay_freq(c, pars_freq_mos(c.deal, 1));
}

void kw_intfreq(blk_keys_call &c) {
  cmo_clock &k = c.deal->clock;
  // The deal clock must be in place before INTFREQ. Without a first pay date the keyword ends
  // here, with its frequency unread and the clock unchanged.
  if (k.clock_first_paydate == 0) {
    cm_errdie(c.deal, CMO_ERRCHK_FATAL, nullptr, kIntfreqNeedsClock, "", "");
    return;
  }
  // A clock with no payrule frequency becomes monthly. The maximum is only ever raised here, so a
  // value of 3 stays 3 while 0 becomes 1.
  if (k.clock_payrule_freq == 0) {
    k.clock_payrule_freq = 1;
    k.clock_months = 1;
    if (k.max_clock_months < 1) k.max_clock_months = 1;
  }
  if (k.clock_payrule_freq != 1)
    cm_errdie(c.deal, CMO_ERRCHK_FATAL, nullptr, kIntfreqMonthly, "", "");
  kw_freq(c);
}

// Takes the frequencies from the deal clock instead of reading a number. With a payrule frequency
// of 1 and a clock maximum of 3, the block's current frequency becomes 3 and both stages get 1. An
// earlier FREQ is overwritten, while a later one is an error.
void kw_pay_at_payrule_dates(blk_keys_call &c) {
  cmo_clock &k = c.deal->clock;
  // The setup has to come first, because the frequencies stored below are read from the clock.
  if (!k.abs_clock_set) cm_setup_deal_abs_clock_info(c.deal, 0);
  // INTPAY_WHEN makes the matching test against this keyword, so the conflict is caught whichever
  // of the two comes first.
  if (c.b->blk_intpay_when_expr)
    cm_errdie(c.deal, CMO_ERRCHK_FATAL, nullptr, kPayruleWithIntpay, "", "");
  blkp b = c.b;
  b->blk_var_freq = 1;
  b->blk_pay_at_payrule_dates = 1;
  b->blk_cur_freq = static_cast<uint8_t>(k.max_clock_months);
  b->blk_base_stage.stage_freq = static_cast<uint8_t>(k.clock_payrule_freq);
  b->blk_cur_stage->stage_freq = static_cast<uint8_t>(k.clock_payrule_freq);
}

// Reads either ROLL_FROM_ASSETS or a number of delay, then an optional business day method for the
// accrual period. ROLL_FROM_ASSETS leaves blk_delay as it was.
void kw_delay(blk_keys_call &c) {
  cmop deal = c.deal;
  blkp b = c.b;
  const std::string name = c.blockname();
  // The coupon keywords choose their index sub-series by the delay, so a later delay would not
  // reach them: graded MODERATE, and fatal when it is made.
  if (b->blk_base_stage.stage_formula_given && cm_errchk_applies(deal, CMO_ERRCHK_MODERATE))
    cm_errdief(deal, CMO_ERRCHK_FATAL, kDelayAfterFormula, c.dealname(), name.c_str());
  if (pars_maybe_word(deal, "ROLL_FROM_ASSETS")) {
    if (!deal->blocks.cmo_pricing_mode)
      cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kRollFromAssets, "", "");
    b->blk_roll_from_assets = 1;
    deal->blocks.cmo_roll_from_assets = deal->blocks.cmo_roll_from_assets2 = 1;
  } else {
    b->blk_delay = pars_longint(deal);
    if (b->blk_delay != 0 && c.ordinary()) deal->blocks.cmo_has_delayed_blocks = 1;
    // The delay is already stored, so a negative one stays in the block when the report is passed
    // over. A block without a tranche, or with a tranche of another kind, is not reported.
    if (b->blk_delay < 0 && c.t &&
        (c.t->t_kind == CMO_TK_ORDINARY || c.t->t_kind == CMO_TK_EXCHANGE))
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kNegativeDelay, c.dealname(), name.c_str(),
                        b->blk_delay);
  }
  int found = 0;
  std::unique_ptr<businessday> bd = cmo_pars_businessday(deal, 0, &found);
  // The block owns the accrual business day and blk_accrual_busday_cur only borrows it, so the
  // borrowed pointer must be taken again after every move into the owner. The found flag is kept
  // for blk_delayed_busday_check.
  b->blk_accrual_busday = std::move(bd);
  b->blk_accrual_busday_cur = b->blk_accrual_busday.get();
  b->blk_accrual_busday_given = found ? 1 : 0;
}

void kw_dated(blk_keys_call &c) {
  const int32_t date = pars_date_chk_errlevel(c.deal, 0);
  c.b->blk_dated_date = date;
  if (!date_ok(c, date))
    cm_graded_errdief(c.deal, CMO_ERRCHK_EXTENDED, kBadDated, c.blockname().c_str(),
                      static_cast<long>(date));
}

void kw_next(blk_keys_call &c) {
  cmop deal = c.deal;
  blkp b = c.b;
  // The schedule's head and pay day stand on the first pay date: it cannot move under them.
  if (b->blk_pbbr_list) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BLK_NEXT_AFTER_PBBR);
    return;
  }
  const int32_t date = pars_date_chk_errlevel(deal, 0);
  b->blk_base_stage.stage_nextpay = date;
  // The pay day is the last two digits of the yyyymmdd date: 20240325 gives 25.
  b->blk_base_stage.stage_payday = static_cast<uint8_t>(date % 100);
  const int32_t deal_first = deal->clock.clock_first_paydate;
  // Applies only when the deal clock has a first pay date and the block is an ordinary one with a
  // coupon or a floating rate, as those fields stand when NEXT is read. The comparison is by
  // month, so an earlier day within the same month passes.
  if (deal_first >= 1 && (b->blk_origcpn != 0.0 || b->blk_float) && c.ordinary() &&
      modiff_yyyymmdd(date, deal_first) < 0)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, kNextEarlierMonth, static_cast<long>(date),
                      static_cast<long>(deal_first));
  if (date_ok(c, date)) return;
  const std::string name = c.blockname();
  // A rejected date that falls on day 31 gets the message that points to the end-of-month methods;
  // other rejected dates get the plain one.
  if (date % 100 == 31)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kNextOn31st, name.c_str(),
                      static_cast<long>(date));
  else
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kBadNext, name.c_str(), static_cast<long>(date));
}

void kw_settle(blk_keys_call &c) {
  const int32_t date = pars_date_chk_errlevel(c.deal, 0);
  c.b->blk_settle_date = date;
  const int32_t deal_settle = c.deal->settle_date;
  // Dates in yyyymmdd form order correctly as integers. A settle date equal to the deal's passes,
  // and a pseudo block is exempt.
  if (date < deal_settle && !c.b->blk_pseudo)
    cm_graded_errdief(c.deal, CMO_ERRCHK_MODERATE, kSettleEarly, c.dealname(),
                      c.blockname().c_str(), static_cast<long>(date),
                      static_cast<long>(deal_settle));
}

void kw_creation(blk_keys_call &c) {
  const int32_t date = pars_date_chk_errlevel(c.deal, 0);
  c.b->blk_creation_date = date;
  // Only a creation date strictly after the deal's settle date sets the bit: 20240603 against
  // 20240530 does, the same day does not.
  if (date > c.deal->settle_date) c.b->blk_flags |= 0x80;
}

void kw_daycount(blk_keys_call &c) {
  stage &base = c.b->blk_base_stage;
  // The cast to a signed byte lets a method whose low byte is 0xFF match the placeholder -1. The
  // test must precede the release below, which gives up the object it reads.
  if (base.stage_daycount && static_cast<int8_t>(base.stage_daycount->method) != kPlaceholderMethod)
    cm_graded_errdief(c.deal, CMO_ERRCHK_MODERATE, kDaycountTwice, c.dealname(),
                      c.blockname().c_str());
  cmo_free_daycountp(c.deal, &base.stage_daycount);
  base.stage_daycount = cmo_pars_daycount(c.deal, nullptr, 1, nullptr);
  // The block's copy of the method must follow the base stage's object; it is 0 when the parse
  // gave none.
  c.b->blk_daycount_method = base.stage_daycount ? base.stage_daycount->method : 0;
}

void kw_business_day(blk_keys_call &c) {
  cmop deal = c.deal;
  stage &base = c.b->blk_base_stage;
  if (base.stage_busday && base.stage_busday->convention != kPlaceholderMethod)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kBusdayTwice, c.dealname(), c.blockname().c_str());
  cmo_free_businessdayp(deal, &base.stage_busday);
  base.stage_busday = cmo_pars_businessday(deal, 1, nullptr);
  // This pointer borrows the base stage's object, so it has to be set again after each replacement
  // or it would still refer to the released one.
  c.b->blk_cur_busday = base.stage_busday.get();
  // A missing object is treated as BD_NONE, so the tests below need no null check of their own.
  const int8_t m = base.stage_busday ? base.stage_busday->convention : static_cast<int8_t>(BD_NONE);
  if (m > BD_NONE)
    cm_deal_clock_info_deal_paydd_businessdayp_qa(deal, c.b, base.stage_busday.get());
  const bool offset_kind = m == BD_ABSOLUTE || m == BD_OFFSET || m == BD_CD_OFFSET ||
                           m == BD_CD_OFFSET_30360 || m == BD_FOLLOWING_OFFSET;
  // Only block number 1 is held to this, and only while the clock has no positive first pay date.
  if (c.b->blk_no == 1 && deal->clock.clock_first_paydate <= 0 && offset_kind)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kFirstBlockOffset, c.dealname(),
                      c.blockname().c_str());
}

void kw_business_center(blk_keys_call &c) {
  // A repeated BUSINESS_CENTER replaces the earlier name, whose buffer is released first. The name
  // stays in the call until blk_attach_holiday_centres uses it, so it also reaches business days
  // read after this keyword.
  if (c.bdcenter) cm_free_tmpbuff(c.deal, &c.bdcenter);
  c.bdcenter = cm_alloc_tmpbuff(c.deal);
  pars_name_expand(c.deal, c.bdcenter, ' ', 1, kBusinessCenterMax, "BUSINESS_CENTER");
}

void kw_intpay_when(blk_keys_call &c) {
  cmop deal = c.deal;
  if (c.b->blk_pay_at_payrule_dates) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kPayruleWithIntpay, "", "");
    return;
  }
  // The current stage's frequency is tested as it stands now, so a non-monthly FREQ must come
  // before INTPAY_WHEN. A frequency of 0 or 1 is refused with the formula unread; 3 goes on.
  if (c.b->blk_cur_stage->stage_freq <= 1) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, blk_keyword_list, kIntpayMonthly, "", "");
    return;
  }
  // Releases the formula of an earlier INTPAY_WHEN, so that the keyword can be repeated without
  // leaking it.
  free_expr_unlink(c.b->blk_intpay_when_expr);
  c.b->blk_intpay_when_expr = cm_pars_expr_full(deal, nullptr, nullptr, 1, 1, 0);
  cm_pars_end_expr(deal);
  deal->blocks.cmo_has_intpay_when = 1;
}

} // namespace

// Each handler reads its own arguments from the cursor. A code outside this group returns with
// nothing read and no error.
void blk_clock_keyword(blk_keys_call &c, int32_t code) {
  switch (code) {
  case BLK_KW_FREQ: kw_freq(c); return;
  case BLK_KW_INTFREQ: kw_intfreq(c); return;
  case BLK_KW_PAY_AT_PAYRULE_DATES: kw_pay_at_payrule_dates(c); return;
  case BLK_KW_DELAY: kw_delay(c); return;
  case BLK_KW_DATED: kw_dated(c); return;
  case BLK_KW_NEXT: kw_next(c); return;
  case BLK_KW_SETTLE: kw_settle(c); return;
  case BLK_KW_CREATION: kw_creation(c); return;
  case BLK_KW_DAYCOUNT: kw_daycount(c); return;
  case BLK_KW_BUSINESS_DAY: kw_business_day(c); return;
  case BLK_KW_BUSINESS_CENTER: kw_business_center(c); return;
  case BLK_KW_INTPAY_WHEN: kw_intpay_when(c); return;
  default: return;
  }
}

// Tests the combined result of DELAY and BUSINESS_DAY, which may come in either order, so it
// belongs after both have been read. Any non-zero delay counts, including a negative one.
void blk_delayed_busday_check(blk_keys_call &c) {
  const businessday *bd = c.b->blk_base_stage.stage_busday.get();
  if (bd && bd->convention > BD_NONE && c.b->blk_delay != 0 && !c.b->blk_accrual_busday_given)
    cm_graded_errdief(c.deal, CMO_ERRCHK_SERIOUS, kDelayedBusday, c.dealname(),
                      c.blockname().c_str());
}

// PAY_AT_PAYRULE_DATES sets blk_var_freq too, so such a block also passes through both tests. They
// are independent, and the second still runs if the first error returns.
void blk_var_freq_check(blk_keys_call &c) {
  if (!c.b->blk_var_freq) return;
  const std::string name = c.blockname();
  if (c.reset_given)
    cm_errdief(c.deal, CMO_ERRCHK_FATAL, kVarFreqReset, c.dealname(), name.c_str());
  if (c.deal->hdr.agency_series == kFhlNonGold)
    cm_errdief(c.deal, CMO_ERRCHK_FATAL, kVarFreqFhl, c.dealname(), name.c_str());
}

void blk_attach_holiday_centres(blk_keys_call &c) {
  cmop deal = c.deal;
  // The call's BUSINESS_CENTER, else the deal's default centre ("NYC" when it has none, which
  // then becomes the deal's default).
  const char *centre = c.bdcenter ? c.bdcenter : cm_deal_bdcenter(deal);
  // Business days that are absent or have no method above BD_NONE get no calendar.
  auto attach = [&](businessday *bd) {
    if (bd && bd->convention > BD_NONE)
      bd->calendar = cm_setup_bdcenter_TS(nullptr, deal, centre, SETUP_BDCENTER_ALLOW_NEW);
  };
  // Walks the whole chain from the base stage, so every later stage with its own business day gets
  // the same centre.
  for (stagep s = &c.b->blk_base_stage; s; s = s->stage_next)
    attach(s->stage_busday.get());
  // The accrual business day hangs on the block and not on a stage, so the loop above does not
  // reach it.
  attach(c.b->blk_accrual_busday.get());
  // Must stay after the last attach, because centre may point into this buffer.
  if (c.bdcenter) cm_free_tmpbuff(deal, &c.bdcenter);
}

// Keeps a running maximum over the blocks it is called for: floating delays of 14, 24 and 19,
// starting from 0, leave 24. Fixed-rate blocks and delays of zero or less do not change it.
void blk_max_float_delay(blk_keys_call &c) {
  int32_t &max = c.deal->blocks.cmo_max_float_delay;
  if (c.b->blk_float && c.b->blk_delay > 0 && c.b->blk_delay > max) max = c.b->blk_delay;
}
