// SCHEDULE blocks of loans (see parser/features/loan_schedules.h).
#include "parser/features/loan_schedules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/input/record_reader.h"
#include "deal/items/amort_info.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/raw_collat_text.h"
#include "parser/credit/amendment_records.h"
#include "parser/features/amortisation_terms.h"
#include "parser/features/loan_dates.h"
#include "parser/features/prefunding.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/features/pay_intervals.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"

const char *const cmo_loan_sched_kinds[] = {"AMORT", "INTEREST", "contr_cf", "DEFERINT_REPAY",
                                            nullptr};

const char CMO_MSG_SCHED_NO_LOAN[] = "Loan SCHEDULE start before M loan record";
const char CMO_MSG_SCHED_REMTERM_MAX[] = "For pool %s remaining term %d exceeds max limit: %d";
const char CMO_MSG_SCHED_MIXED_TYPES[] =
    "For deal %.200s loan %s AMORT SCHEDULE combined with other AMORT types supported only for "
    "SCHEDULE AMORT";
const char CMO_MSG_SCHED_NOT_EXPECTED[] = "amort SCHEDULE is not expected for loan (%s)";
const char CMO_MSG_SCHED_PMT_BALANCE[] =
    "For loan %s SCHEDULE AMORT BALANCE is incompatible with AMORT PMT_SCHEDULE keyword";
const char CMO_MSG_SCHED_INTEREST_BAL[] = "interest SCHEDULE can not be BALANCE schedule";
const char CMO_MSG_SCHED_DEFERINT[] =
    "DEFERINT_REPAY SCHEDULE only allowed on loans with DEFERINT feature";
const char CMO_MSG_SCHED_TBA_FRACTION[] = "For TBA loan %s only FRACTION SCHEDULE allowed";
const char CMO_MSG_SCHED_TWICE[] = "%s SCHEDULE defined twice for loan (%s)";
const char CMO_MSG_SCHED_NO_VALUES[] = "Asset %s, schedule \"%s\" has no schedule values";
const char CMO_MSG_SCHED_TOO_LONG[] =
    "%s SCHEDULE too long, (%d) passed remterm (%d) for loan (%s)";
const char CMO_MSG_SCHED_UNEXPECTED[] = "unexpected info in %s SCHEDULE for loan (%s)";
const char CMO_MSG_SCHED_TBA_DATED[] = "Asset %s, schedule \"%s\" has date based schedule but "
                                       "remterm was entered as a month and should be a date";
const char CMO_MSG_SCHED_TBA_POSITIONAL[] =
    "Asset %s, schedule \"%s\" has loan age based schedule but remterm was entered as a date and "
    "should be in months";
const char CMO_MSG_SCHED_PAY_DD[] = "date in %s SCHEDULE does not match pay_dd for loan (%s)";
const char CMO_MSG_SCHED_BEFORE_FIRST[] =
    "%s SCHEDULE date (%ld) earlier than next paydate (%ld) for loan (%s)";
const char CMO_MSG_SCHED_IN_PREFUND[] =
    "amort SCHEDULE date (%ld) earlier than prefund period end for loan (%s)";
const char CMO_MSG_SCHED_NOT_INCREASING[] =
    "%s SCHEDULE date (%ld) must increase from prevdate (%ld) for loan (%s)";
const char CMO_MSG_SCHED_AFTER_LAST[] =
    "%s SCHEDULE date (%ld) after last paydate (%ld) for loan (%s)";
const char CMO_MSG_SCHED_NOT_PAYDATE[] = "%s SCHEDULE date (%ld) is not a paydate for loan (%s)";
const char CMO_MSG_SCHED_MONTH_ORDER[] =
    "%s SCHEDULE month (%d) must increase from previous month (%d) for loan (%s)";
const char CMO_MSG_SCHED_TBA_REINV_END[] =
    "For TBA loan (%s) last date in amort SCHEDULE (%ld) should be later than REINV_END_DATE (%ld)";
const char CMO_MSG_SCHED_FRACTION_TOTAL[] =
    "amort FRACTION SCHEDULE total fractions %.6f should be 1.00 for loan (%s)";
const char CMO_MSG_SCHED_TOTAL[] =
    "amort SCHEDULE total $%.2f does not match loan balance $%.2f for loan (%s)";

namespace {

const char *const kKindNames[] = {"amort", "interest", "scenario CF", "DEFERINT repay"};
const char *const kExcessTargets[] = {"????", "BALLOON", "SCALE_UP", nullptr};
constexpr int32_t kWholeWord = 2;
constexpr int32_t kExcessBalloon = 1;
constexpr int32_t kExcessScaleUp = 2;
constexpr uint8_t kTba = 1;
constexpr double kTolerance = 1.0;
constexpr double kTbaTolerance = 1e-6;
constexpr double kFractionTolerance = 1e-6;
constexpr double kScaleEpsilon = 1e-9;
constexpr int32_t kUserBondAge = 30; // the age of a USER# BOND instrument that gives none

int32_t or_zero(int32_t v) { return v == CMO_PI_UNSET_INT ? 0 : v; }

// A term plus the months of REMTERM+ or BALLOON+, at least 1 and kept within 32 bits.
int32_t grown_term(int32_t term, int32_t n) {
  const int64_t sum = int64_t{or_zero(term)} + n;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, 1, INT32_MAX));
}

// One block being read.
struct sched_block {
  pool *pip = nullptr;
  cmpiserv *serv = nullptr;
  int32_t kind = 0;
  bool balance = false;
  bool fraction = false;
  int32_t excess_target = 0;
  double closing = 0.0; // the balance at closing
  double tolerance = kTolerance;
  bool tba = false;
  int32_t age = 0;
  int32_t remterm = 0;
  int32_t length = 0; // months 1 to length
  int32_t freq = 1;
  int32_t first_pay = 0;
  double *v = nullptr;
  double total = 0.0;
  double excess = 0.0;
  int32_t last_month = 0;
  int32_t payday = 1;     // the loan's pay day of month
  int32_t last_date = 0;  // the date of the last dated row; 0 for positional rows
  bool any_row = false;
  bool next_current = false; // the record that ended the rows is the current record
  bool user = false;         // a USER# instrument: rows inline on the line's record
  const char *name() const { return kKindNames[kind]; }
};

// REMTERM+ n: the loan's terms grow (at least 1 month), and with them the deal's longest term.
void extend_remterm(cmop deal, sched_block &b, int32_t n) {
  pool *pip = b.pip;
  pip->pi_remterm = grown_term(pip->pi_remterm, n);
  pip->pi_origterm = grown_term(pip->pi_origterm, n);
  deal->coll.max_remterm = std::max(deal->coll.max_remterm, pip->pi_remterm);
  if (deal->coll.max_remterm > CMO_SCHED_MAX_REMTERM)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SCHED_REMTERM_MAX, pip->pi_pnum,
               deal->coll.max_remterm, CMO_SCHED_MAX_REMTERM);
}

// BALLOON+ n: the balloon month grows (at least 1), and the deal's balloon maxima follow.
void extend_balloon(cmop deal, sched_block &b, int32_t n) {
  pool *pip = b.pip;
  pip->pi_balloon = grown_term(pip->pi_balloon, n);
  cmo_collat_fields &coll = deal->coll;
  coll.max_balloon = std::max(coll.max_balloon, pip->pi_balloon);
  const int32_t to_balloon = std::max({1, grown_term(pip->pi_balloon, -or_zero(pip->pi_wala)),
                                       grown_term(pip->pi_balloon, -or_zero(pip->pi_bv_wala))});
  coll.max_mos_to_balloon = std::max(coll.max_mos_to_balloon, to_balloon);
}

// The header's words after the kind; false when a refusal came back.
bool pars_header_options(cmop deal, sched_block &b) {
  if (b.kind == CMO_LOAN_SCHED_DEFERINT_REPAY) {
    pars_exact_word(deal, "FRACTION");
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_SCHED_DEFERINT);
    return false;
  }
  b.balance = pars_maybe_word(deal, "BALANCE") > 0;
  b.fraction = pars_maybe_word(deal, "FRACTION") > 0;
  pars_skip_blanks(deal);
  if (pars_maybe_len(deal, "REMTERM+")) extend_remterm(deal, b, pars_longint(deal));
  pars_skip_blanks(deal);
  if (pars_maybe_len(deal, "BALLOON+")) extend_balloon(deal, b, pars_longint(deal));
  if (b.kind == CMO_LOAN_SCHED_AMORT && b.fraction && !b.balance &&
      pars_maybe_word(deal, "EXCESS_TO"))
    b.excess_target =
        std::max(0, pars_ith_name_from_list2(deal, kExcessTargets, 0, 1, kWholeWord, 0));
  return true;
}

// The kind against the loan's amortisation type; false when a refusal came back.
bool kind_fits_loan(cmop deal, const sched_block &b) {
  const pool *pip = b.pip;
  const bool flag = b.serv->cmpiserv_flags & CMO_SERV_AMORT_SCHEDULE;
  const int32_t type = flag ? static_cast<int32_t>(CMO_AMORT_SCHEDULE) : pip->pi_amort_type;
  const char *pnum = pip->pi_pnum;
  if (flag && pip->pi_amort_type != CMO_AMORT_SCHEDULE && b.kind != CMO_LOAN_SCHED_AMORT)
    return cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SCHED_MIXED_TYPES, deal->deal_name.c_str(),
                      pnum) != 0;
  if (b.kind == CMO_LOAN_SCHED_AMORT && type != CMO_AMORT_SCHEDULE &&
      type != CMO_AMORT_PMT_SCHEDULE)
    return cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SCHED_NOT_EXPECTED, pnum) != 0;
  if (b.kind == CMO_LOAN_SCHED_AMORT && type == CMO_AMORT_PMT_SCHEDULE && b.balance)
    return cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SCHED_PMT_BALANCE, pnum) != 0;
  if (b.kind == CMO_LOAN_SCHED_INTEREST && b.balance)
    return cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_SCHED_INTEREST_BAL) != 0;
  return true;
}

// The vector slot of the kind in the servicing record.
double *&vector_slot(sched_block &b) {
  return b.kind == CMO_LOAN_SCHED_AMORT ? b.serv->serv_amort_sched : b.serv->serv_amort_vect;
}
int32_t &length_slot(sched_block &b) {
  return b.kind == CMO_LOAN_SCHED_AMORT ? b.serv->serv_amort_sched_len
                                        : b.serv->serv_amort_vect_len;
}

// The loan's age the schedule counts from (unset: 0). A USER# instrument with a BOND day count
// and no age is taken as 30 months old.
int32_t schedule_age(const sched_block &b) {
  const daycount *dc = b.serv->cmpiserv_daycount.get();
  if (b.user && b.pip->pi_wala == CMO_PI_UNSET_INT && dc && dc->bond == 1) return kUserBondAge;
  return or_zero(b.pip->pi_wala);
}

// The balance, tolerance, length, frequency and first pay month; the vector (re)allocated.
bool set_up_vector(cmop deal, sched_block &b, int strict) {
  pool *pip = b.pip;
  const double bal = pip->pi_origbal == CMO_PI_UNSET_DBL ? 0.0 : pip->pi_origbal;
  if (pip->pi_origbal == CMO_PI_UNSET_DBL) pip->pi_origbal = 0.0;
  if (pip->pi_factor == CMO_PI_UNSET_DBL) pip->pi_factor = 1.0;
  b.closing = bal * pip->pi_factor;
  b.tba = pip->pi_loanattrp && pip->pi_loanattrp->la_tba == kTba;
  if (b.tba) {
    if (!b.fraction &&
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SCHED_TBA_FRACTION, pip->pi_pnum) == 0)
      return false;
    b.closing = 1.0;
    b.tolerance = kTbaTolerance;
  }
  double *&slot = vector_slot(b);
  if (slot && strict)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_SCHED_TWICE, b.name(), pip->pi_pnum);
  b.age = schedule_age(b);
  b.remterm = or_zero(pip->pi_remterm);
  // The vector is sized by the loan's months: a term past the deal limit is refused before it
  // can size one.
  if (b.remterm > CMO_SCHED_MAX_REMTERM || b.age > CMO_SCHED_MAX_REMTERM) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SCHED_REMTERM_MAX, pip->pi_pnum,
               std::max(b.remterm, b.age), CMO_SCHED_MAX_REMTERM);
    return false;
  }
  b.length = std::max(0, b.age + b.remterm);
  cmo_release(deal, slot);
  length_slot(b) = 0;
  slot = cmo_alloc_vector<double>(deal, static_cast<int64_t>(b.length) + 1);
  if (!slot) return false;
  b.v = slot;
  b.freq = cm_pi_freqmos(deal, pip, nullptr);
  int32_t offset = b.remterm % b.freq;
  if (offset < 1) offset = b.freq;
  if (b.serv->cmpiserv_firstpay_mos) offset = b.serv->cmpiserv_firstpay_mos;
  b.first_pay = b.age + offset;
  if (pip->pi_loanattrp && pip->pi_loanattrp->la_payday > 0) b.payday = pip->pi_loanattrp->la_payday;
  return true;
}

// One value of a row at its month; past the length only with an excess target.
void store_value(sched_block &b, int32_t month, double value) {
  if (month <= b.length)
    b.v[month] += value;
  else if (b.excess_target == kExcessBalloon && b.length > 0)
    b.v[b.length] += value;
  else if (b.excess_target == kExcessScaleUp)
    b.excess += value;
  b.total += value;
}

// A record that can hold a row: it begins with a number (or a parenthesised value).
bool row_record(cmop deal) {
  pars_skip_blanks(deal);
  const char c = *deal->rec_cursor;
  return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == '(';
}

// A TBA loan's rows take the form its remaining term was written in: dated rows a maturity
// date, positional rows a month count.
void check_tba_row_form(cmop deal, const sched_block &b, bool dated) {
  if (!b.tba) return;
  const bool remterm_dated = deal->coll.maturity_date != 0;
  if (dated && !remterm_dated)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_SCHED_TBA_DATED, b.pip->pi_pnum,
                      b.name());
  else if (!dated && remterm_dated)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_SCHED_TBA_POSITIONAL, b.pip->pi_pnum,
                      b.name());
}

// A loan month as the loan's date, for the messages.
int32_t month_date(cmop deal, const sched_block &b, int32_t month) {
  return cm_loan_date_convert(deal, b.pip, CMO_LOAN_DATE_FROM_ISSUE, month, 0, 1, 0,
                              CMO_LOAN_DATE_PARSE);
}

// A term loan keeps its servicing record's maturity date on a day of its own.
bool termloan_maturity(const sched_block &b, int32_t date) {
  return b.pip->pi_category == CMO_POOL_CAT_TERMLOAN && b.serv->serv_maturity_date == date;
}

// One positional row at its month; false when the block stopped.
bool pars_positional_row(cmop deal, sched_block &b, int32_t month) {
  if (month > b.length && !b.excess_target) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SCHED_TOO_LONG, b.name(), month - b.age, b.remterm,
               b.pip->pi_pnum);
    return false;
  }
  store_value(b, month, pars_dbl(deal));
  b.last_month = month;
  return true;
}

// The month of a dated row, after the checks of its date against the loan's pay dates; -1 when
// the block stopped, 0 when the row was a TBA loan's excess before its first pay month.
int32_t dated_row_month(cmop deal, sched_block &b) {
  const char *pnum = b.pip->pi_pnum;
  int32_t date = pars_date_chk_errlevel(deal, CMO_ERRCHK_FATAL);
  if (!b.user && date % 100 != b.payday && !termloan_maturity(b, date)) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_SCHED_PAY_DD, b.name(), pnum);
    date = conv_to_valid_yyyymmdd(date / 100 * 100 + b.payday);
  }
  const int32_t month = cm_loan_date_convert(deal, b.pip, CMO_LOAN_DATE_FROM_ISSUE, date, 1, 1, 0,
                                             CMO_LOAN_DATE_PARSE);
  const long when = date;
  if (month < b.first_pay) {
    if (b.tba) {
      const double excess = pars_dbl(deal);
      b.total += excess;
      b.excess += excess;
      return 0;
    }
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SCHED_BEFORE_FIRST, b.name(), when,
               static_cast<long>(month_date(deal, b, b.first_pay)), pnum);
    return -1;
  }
  const int32_t prefund = b.serv->cmpiserv_prefund_nmos;
  if (b.kind == CMO_LOAN_SCHED_AMORT && b.pip->pi_gtpm_kind == CMO_LOAN_KIND_PREFUND &&
      month <= b.age + prefund) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SCHED_IN_PREFUND, when, pnum);
    return -1;
  }
  if (b.any_row && month <= b.last_month) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SCHED_NOT_INCREASING, b.name(), when,
               static_cast<long>(b.last_date), pnum);
    return -1;
  }
  if (month > b.length && !b.excess_target) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SCHED_AFTER_LAST, b.name(), when,
               static_cast<long>(month_date(deal, b, b.length)), pnum);
    return -1;
  }
  if (b.freq > 1 && (month - b.first_pay) % b.freq != 0 &&
      b.pip->pi_category != CMO_POOL_CAT_TERMLOAN && !(b.serv->cmpiserv_flags & CMO_SERV_OFF_CYCLE)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SCHED_NOT_PAYDATE, b.name(), when, pnum);
    return -1;
  }
  b.last_date = date;
  return month;
}

// One dated row; false when the block stopped.
bool pars_dated_row(cmop deal, sched_block &b) {
  const int32_t month = dated_row_month(deal, b);
  if (month < 0) return false;
  if (month == 0) return true;
  store_value(b, month, pars_dbl(deal));
  b.last_month = month;
  return true;
}

// A block without rows: reported, and the loan's AMORT SCHEDULE mark flipped.
void no_rows(cmop deal, sched_block &b) {
  cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_SCHED_NO_VALUES, b.pip->pi_pnum, b.name());
  b.serv->cmpiserv_flags ^= CMO_SERV_AMORT_SCHEDULE;
}

// The form of the rows, decided by the first: a date as its first token gives dated rows.
bool dated_rows(cmop deal, const sched_block &b) {
  char *row = deal->rec_cursor;
  const bool dated = pars_typint(deal) == CMO_TYPINT_DATE;
  deal->rec_cursor = row;
  check_tba_row_form(deal, b, dated);
  return dated;
}

// A USER# row "month value": the loan month it falls in, after the month before it, within the
// schedule (beyond it only with an excess target); false when the block stopped.
bool pars_user_month_row(cmop deal, sched_block &b) {
  const int32_t month = pars_longint(deal);
  if (month <= b.last_month || month < 1) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SCHED_MONTH_ORDER, b.name(), month, b.last_month,
               b.pip->pi_pnum);
    return false;
  }
  return pars_positional_row(deal, b, month);
}

// The rows of a USER# instrument, inline after the header on the line's own record, separated by
// ";": "month value" or "date value". A row that no ";" and no further row follows is the last;
// the rest of the record stays for the line's other keywords. False when the block stopped.
bool pars_user_rows(cmop deal, sched_block &b) {
  pars_skip_blanks(deal);
  if (!pars_data_remains(deal) || !row_record(deal)) {
    no_rows(deal, b);
    return false;
  }
  const bool dated = dated_rows(deal, b);
  for (;;) {
    if (!(dated ? pars_dated_row(deal, b) : pars_user_month_row(deal, b))) return false;
    b.any_row = true;
    pars_skip_blanks(deal);
    if (!pars_maybe_char(deal, ';') || !pars_data_remains(deal) || !row_record(deal)) return true;
  }
}

// The rows, one record each, up to the end of the input, a record without data or a record that
// holds no row (which stays current: b.next_current). The first row decides their form: a date
// as its first token gives dated rows, else each row is the next pay month from the loan's first
// pay month. False when the block stopped.
bool pars_rows(cmop deal, sched_block &b) {
  int32_t month = b.first_pay;
  bool dated = false;
  for (bool first = true;; first = false) {
    const bool read = cm_pip_rdrec(deal, b.pip) == 0;
    b.next_current = read && pars_data_remains(deal) && !row_record(deal);
    if (b.next_current) cm_pip_drop_last_raw_collat_record(deal, b.pip);
    if (!read || !pars_data_remains(deal) || b.next_current) {
      if (!first) return true;
      no_rows(deal, b);
      return false;
    }
    if (first) dated = dated_rows(deal, b);
    if (!(dated ? pars_dated_row(deal, b) : pars_positional_row(deal, b, month))) return false;
    b.any_row = true;
    month += b.freq;
    if (pars_data_remains(deal))
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_SCHED_UNEXPECTED, b.name(),
                        b.pip->pi_pnum);
  }
}

// A TBA loan bought during the reinvestment period must still be paying after it ends (an
// AMENDED_REINV_END_DATE in force is that end already, though the amendments apply after the
// parse). While collateral is being bought the first such message is kept and the block is left
// unfinished.
bool tba_outlasts_reinvestment(cmop deal, const sched_block &b) {
  const int32_t reinv_end = cm_deal_amended_reinv_end_date(deal, deal->clock.reinv_end_date);
  if (!b.tba || b.kind != CMO_LOAN_SCHED_AMORT || b.last_date <= 0 || reinv_end <= 0 ||
      b.last_date > reinv_end)
    return true;
  char text[256];
  std::snprintf(text, sizeof text, CMO_MSG_SCHED_TBA_REINV_END, b.pip->pi_pnum,
                static_cast<long>(b.last_date), static_cast<long>(reinv_end));
  if (deal->coll.buying_date == 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", text);
  } else if (deal->coll.pending_msg.empty()) {
    deal->coll.pending_msg = text;
  }
  return false;
}

double sum_from_first_pay(const sched_block &b) {
  double sum = 0.0;
  for (int32_t m = std::max(1, b.first_pay); m <= b.length; ++m)
    sum += b.v[m];
  return sum;
}

// FRACTION rows become amounts of the balance at closing (a TBA loan keeps its fractions).
void scale_fractions(sched_block &b) {
  double scale = 1.0;
  if (b.excess > 0.0 && std::fabs(b.total - b.excess) >= kScaleEpsilon)
    scale = b.total / (b.total - b.excess);
  if (!b.tba) scale *= b.closing;
  const int32_t from = std::max(1, b.first_pay);
  cm_scale_vector(nullptr, b.length - from + 1, b.v + from, scale);
}

// BALANCE rows give outstanding balances: each pay month repays the fall from the one before.
void balances_to_amounts(sched_block &b) {
  double before = b.closing;
  for (int32_t m = b.first_pay; m >= 1 && m <= b.length; m += b.freq) {
    const double outstanding = b.v[m];
    b.v[m] = before - outstanding;
    before = outstanding;
  }
}

// The schedule adds up to the balance at closing: a difference past the tolerance is reported,
// and the last entry always takes the difference.
void check_total(cmop deal, sched_block &b) {
  const bool schedule_loan = b.pip->pi_amort_type == CMO_AMORT_SCHEDULE ||
                             (b.serv->cmpiserv_flags & CMO_SERV_AMORT_SCHEDULE);
  if (b.kind != CMO_LOAN_SCHED_AMORT || !schedule_loan || !b.any_row || b.tba || b.length < 1)
    return;
  const double sum = sum_from_first_pay(b);
  if (b.fraction && b.closing != 0.0 && std::fabs(sum / b.closing - 1.0) > kFractionTolerance)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_SCHED_FRACTION_TOTAL, sum / b.closing,
                      b.pip->pi_pnum);
  else if (!b.fraction && std::fabs(sum - b.closing) > b.tolerance)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_SCHED_TOTAL, sum, b.closing,
                      b.pip->pi_pnum);
  b.v[b.length] += b.closing - sum;
}

// An INTEREST schedule is kept in the amortisation record, from which a rebuild restores it.
void keep_interest_copy(cmop deal, sched_block &b) {
  if (!b.serv->cmpiserv_amortp) b.serv->cmpiserv_amortp = cmo_alloc_record<amort_info>(deal);
  amort_info *info = b.serv->cmpiserv_amortp;
  if (!info) return;
  cmo_release(deal, info->saved_vect);
  info->saved_vect = cmo_alloc_vector<double>(deal, static_cast<int64_t>(b.length) + 1);
  if (!info->saved_vect) return;
  std::copy(b.v, b.v + b.length + 1, info->saved_vect);
  info->saved_vect_len = b.length;
}

void finish_block(cmop deal, sched_block &b) {
  if (!b.excess_target) b.length = std::min(b.length, b.last_month);
  if (!tba_outlasts_reinvestment(deal, b)) return;
  if (b.fraction) scale_fractions(b);
  if (b.balance) balances_to_amounts(b);
  check_total(deal, b);
  length_slot(b) = b.length;
  if (b.kind == CMO_LOAN_SCHED_INTEREST) keep_interest_copy(deal, b);
}

} // namespace

void cm_scale_vector(cmop, int32_t count, double *vect, double factor) {
  for (int32_t i = 0; i < count; ++i)
    vect[i] *= factor;
}

int cm_pip_rdrec(cmop deal, pool *pip) {
  const int result = cm_rdrec_v3(deal, 1, 1, nullptr);
  if (result == 0) cm_pip_add_rec_to_raw_collat_string(deal, pip);
  return result;
}

void cm_convert_to_curbal_frac_sched(cmop, int32_t length, double *vect) {
  double sum = 0.0;
  for (int32_t m = length; m >= 1; --m) {
    sum += vect[m];
    vect[m] = sum > 0.0 ? vect[m] / sum : 1.0;
  }
}

int cm_pars_loan_schedule(cmop deal, pool *pip, int strict) {
  if (!pip) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_SCHED_NO_LOAN);
    return 0;
  }
  if (pip->pi_amort_type == CMO_AMORT_CONTR_CF) {
    cm_not_supported(deal, "Scenario cash-flow schedule of loan", pip->pi_pnum);
    return 0;
  }
  sched_block b;
  b.pip = pip;
  b.user = cm_user_instrument_deal(deal);
  // A USER# instrument's schedule is the AMORT SCHEDULE of its line: no header words of its own.
  if (!b.user) {
    cm_pip_add_rec_to_raw_collat_string(deal, pip);
    pars_skip_blanks(deal);
    pars_exact_word(deal, "SCHEDULE");
    b.kind = pars_ith_name_from_list2(deal, cmo_loan_sched_kinds, 0, 1, kWholeWord, -1);
    if (b.kind < 0) return 0;
  }
  if (b.kind == CMO_LOAN_SCHED_CONTR_CF) {
    cm_not_supported(deal, "Scenario cash-flow schedule of loan", pip->pi_pnum);
    return 0;
  }
  if (!pars_header_options(deal, b)) return 0;
  cm_malloc_piservp(deal, pip);
  b.serv = pip->pi_cmpiservp;
  if (!b.serv) return 0;
  b.serv->cmpiserv_flags2 &= ~CMO_SERV_AVERAGED;
  if (!kind_fits_loan(deal, b) || !set_up_vector(deal, b, strict)) return 0;
  if (b.user ? pars_user_rows(deal, b) : pars_rows(deal, b)) finish_block(deal, b);
  return b.next_current ? 1 : 0;
}
