// The STUDENT_LOAN clause (see parser/features/student_loans.h).
#include "parser/features/student_loans.h"

#include <cstring>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/index_subnames.h"
#include "parser/features/arm_stages.h"
#include "parser/features/benefit_program_lists.h"
#include "parser/features/keyword_clauses.h"
#include "parser/features/loan_dates.h"
#include "parser/features/step_ups.h"
#include "parser/features/student_loan_timeline.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/reference/index_refs.h"

// Parses a STUDENT_LOAN clause into the loan's student-loan record. Each keyword found is turned
// into its position in this list, and a dispatcher reads the value that follows into the record,
// in whatever order the text gives them. When the clause has been read, a finishing step fills in
// defaults, sets up the loan's ARM record from the current status, checks the deferral flags and
// normalises the status timeline. That step needs the complete clause, because its defaults depend
// on which values are still unset.
const char *const cm_student_loan_list[] = {
    "DESCR",           "STATUS",          "NMON_TO_REPAY",        "NMON_TO_RESET",
    "RESET_PERIOD",    "INDEXTYPE",       "MARGIN",               "RATECAP",
    "ISP",             "ISP_PAY_PERIOD",  "ISP_TO_NEXT_PAY",      "SAP",
    "SAP_INDEXTYPE",   "SAP_MARGIN",      "SAP_PAY_PERIOD",       "SAP_TO_NEXT_PAY",
    "GUAR_PCT",        "ACCRUEDINT",      "FORCE_RESET_AT_REPAY", "NMON_SINCE_REPAY",
    "NMON_TO_INTCAP",  "INTCAP_PERIOD",   "SAP_RATE_EXPR",        "SCHOOL_TYPE",
    "CONS_FEE",        "INDEXVAL",        "INT_DEFER_FLAG",       "PAYM_RESET_WHEN",
    "PAYM_RESET_PERIOD", "PAYM_NMON_TO_RESET", "SAP_REBATE",      "NMON_TO_STATUS",
    "REPAYMENT_FEE",   "BENEFIT_PROGRAM", "UNITS",                "PER_UNIT_SERV_FEE",
    "FFELP",           "LOAN_TYPE",       "DISBURSEMENT",         "INDEX_LOOKBACK_NMON",
    "SAP_INDEX_LOOKBACK_NMON", "PAYMENTS_MADE", "MINPMT_AMT",     "REPAY_STEPUP",
    "IBR_PMT_FRAC",    "PRN_DEFER_FLAG",  nullptr};

const char CMO_MSG_STL_STATUS_NOT_ALLOWED[] = "status \"%s\" not allowed";
const char CMO_MSG_STL_REPAY_CONFLICT[] = "\"%s\" conflict with earlier \"%s\"";
const char CMO_MSG_STL_GUAR_PCT[] = "bad GUAR_PCT: must be in range of 0 to 100";
const char CMO_MSG_STL_ACCRUEDINT_NEG[] = "bad ACCRUEDINT: can't be negative";
const char CMO_MSG_STL_IBR_ABOVE_ONE[] = "bad IBR_PMT_FRAC: can't be greater than 1.";
const char CMO_MSG_STL_IBR_NEG[] = "bad IBR_PMT_FRAC: can't be negative";
const char CMO_MSG_STL_PAYMENTS_MADE_NEG[] = "PAYMENTS_MADE can't be negative";
const char CMO_MSG_STL_MINPMT_REPAY[] = "MINPMT_AMT not allowed for REPAY status";
const char CMO_MSG_STL_ACCRUEDINT_REPAY[] = "non-zero ACCRUEDINT is incompatible with STATUS=REPAY";
const char CMO_MSG_STL_INT_DEFER[] = "status %s has INT_DEFER_FLAG=YES";
const char CMO_MSG_STL_PRN_DEFER[] = "status %s has PRN_DEFER_FLAG=YES";
const char CMO_MSG_STL_INT_NOT_PRN_DEFER[] = "status %s has INT_DEFER_FLAG=YES and PRN_DEFER_FLAG=NO";
const char CMO_MSG_STL_MINPMT_NO_DEFER[] =
    "MINPMT_AMT not allowed for %s status, because PRN_DEFER_FLAG=NO";

namespace {

// Keyword codes: positions in cm_student_loan_list.
enum : int32_t {
  // The order must match cm_student_loan_list name for name; a keyword added to one needs the same
  // place in the other, or later keywords would be read as their neighbours.
  K_DESCR, K_STATUS, K_NMON_TO_REPAY, K_NMON_TO_RESET, K_RESET_PERIOD, K_INDEXTYPE, K_MARGIN,
  K_RATECAP, K_ISP, K_ISP_PAY_PERIOD, K_ISP_TO_NEXT_PAY, K_SAP, K_SAP_INDEXTYPE, K_SAP_MARGIN,
  K_SAP_PAY_PERIOD, K_SAP_TO_NEXT_PAY, K_GUAR_PCT, K_ACCRUEDINT, K_FORCE_RESET_AT_REPAY,
  K_NMON_SINCE_REPAY, K_NMON_TO_INTCAP, K_INTCAP_PERIOD, K_SAP_RATE_EXPR, K_SCHOOL_TYPE,
  K_CONS_FEE, K_INDEXVAL, K_INT_DEFER_FLAG, K_PAYM_RESET_WHEN, K_PAYM_RESET_PERIOD,
  K_PAYM_NMON_TO_RESET, K_SAP_REBATE, K_NMON_TO_STATUS, K_REPAYMENT_FEE, K_BENEFIT_PROGRAM,
  K_UNITS, K_PER_UNIT_SERV_FEE, K_FFELP, K_LOAN_TYPE, K_DISBURSEMENT, K_INDEX_LOOKBACK_NMON,
  K_SAP_INDEX_LOOKBACK_NMON, K_PAYMENTS_MADE, K_MINPMT_AMT, K_REPAY_STEPUP, K_IBR_PMT_FRAC,
  K_PRN_DEFER_FLAG,
};

constexpr int32_t kMatchWholeWord = 2;
constexpr int32_t kSapDefaultIndex = 4;
constexpr int32_t kSubsidyPeriod = 3;
constexpr int32_t kDefaultResetPeriod = 12;
// The position of a letter is the status code it stands for, and so the bit it sets in a mask.
constexpr const char *kStatusLetters = "SGDFRIP";
// Word positions become bits of pistl_paym_reset_when: RATE is 1, NEGAM 2 and FREQ 4.
const char *const kPaymResetWords[] = {"RATE", "NEGAM", "FREQ", nullptr};

// The statuses a letter word names; R stands for IN_IBR and POST_IBR too unless they are named.
uint32_t status_mask(const char *word) {
  // Letters outside the known set add no bit, so a word made only of them selects no status.
  uint32_t mask = 0;
  for (const char *c = word; *c; ++c)
    for (int32_t i = 0; i < CMO_STL_NSTATUS; ++i)
      if (*c == kStatusLetters[i]) mask |= 1u << i;
  const uint32_t repay = 1u << CMO_STL_REPAY;
  if (mask & repay) {
    if (!std::strchr(word, 'I')) mask |= 1u << CMO_STL_IN_IBR;
    if (!std::strchr(word, 'P')) mask |= 1u << CMO_STL_POST_IBR;
  }
  return mask;
}

// A per-status value: one for every status, or "(" letter-word value pairs ")".
template <class T, class Read> void per_status(cmop deal, T *values, Read read) {
  pars_skip_blanks(deal);
  if (!pars_maybe_char(deal, '(')) {
    // The value is read once and then copied, so the reader consumes text, and registers an index
    // where it does so, a single time.
    const T v = read();
    for (int32_t i = 0; i < CMO_STL_NSTATUS; ++i) values[i] = v;
    return;
  }
  for (;;) {
    pars_skip_blanks(deal);
    if (pars_maybe_char(deal, ')')) return;
    // The text ended inside the parentheses; asking for the ")" raises the error, and the return
    // keeps the loop from running on without input.
    if (!pars_data_remains(deal)) {
      pars_exact_char(deal, ')');
      return;
    }
    const char *before = deal->rec_cursor;
    // Room for one letter per status plus the terminator, matching the length limit passed to the
    // reader.
    char letters[CMO_STL_NSTATUS + 1] = {};
    pars_name_expand(deal, letters, ' ', 1, CMO_STL_NSTATUS, "Student loan status: SGDFRIP");
    const uint32_t mask = status_mask(letters);
    pars_skip_blanks(deal);
    const T v = read();
    // Pairs apply from left to right, and a later one overwrites an earlier one. (R 2.0 I 1.5)
    // first gives 2.0 to REPAY and both income-based statuses, then 1.5 to IN_IBR; written the
    // other way round, R would replace the 1.5. Statuses that no pair names keep the value they
    // had.
    for (int32_t i = 0; i < CMO_STL_NSTATUS; ++i)
      if (mask & (1u << i)) values[i] = v;
    if (deal->rec_cursor == before) return; // a reader's error came back without reading
  }
}

// A double-quoted index name, registered as used by the deal.
int32_t quoted_index(cmop deal) {
  pars_skip_blanks(deal);
  pars_exact_char(deal, '"');
  const int32_t index = cm_pars_index_force(deal, nullptr, 1, nullptr);
  pars_exact_char(deal, '"');
  // Naming an index here also records that the deal uses it for a coupon; the default allowance
  // index, which never passes through this reader, is registered separately in
  // update_month_defaults.
  cm_set_index_used2(deal, index, nullptr, nullptr, CMI_USE_COUPON, nullptr);
  deal->coll.index_used = 1;
  return index;
}

// A double-quoted status word; its code.
int32_t quoted_status(cmop deal, std::string &word) {
  pars_skip_blanks(deal);
  pars_exact_char(deal, '"');
  const char *start = deal->rec_cursor;
  const int32_t code = pars_ith_name_from_list2(deal, stl_status_list, 0, 1, kMatchWholeWord, -1);
  // The word is copied from the text between the two cursor positions, so a message can quote what
  // was written.
  word.assign(start, static_cast<const char *>(deal->rec_cursor));
  pars_exact_char(deal, '"');
  return code;
}

void replace_text(cmop deal, char *&slot, const char *label) {
  pars_skip_blanks(deal);
  cm_pars_quoted_string(deal, &slot, 1, 1, "STUDENT_LOAN", label);
}

// Holds what the keyword handlers share while one clause is read; finish() then works from the
// same object.
struct clause {
  cmop deal;
  pool *pip;
  pistl *s;
  bool minpmt_given = false;
  // Tells an explicit PAYMENTS_MADE 0 from a missing keyword, as the stored number alone cannot.
  bool payments_made_given = false;

  int32_t yes_no() {
    pars_skip_blanks(deal);
    return pars_yes_no(deal);
  }
  int32_t months_or_date(int32_t kind) {
    pars_skip_blanks(deal);
    return pars_int_or_loan_date(deal, pip, kind, nullptr);
  }

  // NMON_TO_REPAY n and NMON_SINCE_REPAY n (stored as -n).
  void months_to_repay(int32_t value, const char *keyword) {
    // Both keywords share one signed field: positive is months still to go, negative is months
    // since repayment began. A zero or a repeat of the stored value is ignored, while a different
    // second value is a conflict.
    const int32_t stored = s->pistl_nmon_to_repay;
    if (value == 0 || value == stored) return;
    if (stored != 0)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_STL_REPAY_CONFLICT, keyword,
                 stored < 1 ? "NMON_SINCE_REPAY" : "NMON_TO_REPAY");
    s->pistl_nmon_to_repay = value;
    // Subtracting a negative count adds the months already repaid: with 120 months remaining,
    // NMON_SINCE_REPAY 24 is stored as -24 and gives a term of 144.
    s->pistl_repay_term = cm_stl_remterm(pip) - value;
  }

  void status() {
    std::string word;
    const int32_t code = quoted_status(deal, word);
    // The income-based statuses can be reached through the timeline but not given as the loan's
    // current status.
    if (code == CMO_STL_IN_IBR || code == CMO_STL_POST_IBR)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_STL_STATUS_NOT_ALLOWED, word.c_str());
    // A word not in the list gives a negative code, and the earlier status then stays.
    if (code >= 0) s->pistl_status = code;
  }

  void guarantee() {
    s->pistl_guar_given = 1;
    const double p = pars_dbl(deal);
    // One percentage covers principal and interest; a second after ":" replaces the interest part.
    // So 98 sets both to 98, and 98:95 leaves principal at 98 and interest at 95.
    s->pistl_guar_prnpct = s->pistl_guar_intpct = p;
    check_pct(p);
    pars_skip_blanks(deal);
    if (!pars_maybe_char(deal, ':')) return;
    const double i = pars_dbl(deal);
    s->pistl_guar_intpct = i;
    check_pct(i);
  }
  void check_pct(double v) {
    if (v < 0.0 || v > 100.0) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_STL_GUAR_PCT);
  }

  void accrued_interest() {
    s->pistl_accruedint = pars_dbl(deal);
    if (s->pistl_accruedint >= 0.0) return;
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, "%s", CMO_MSG_STL_ACCRUEDINT_NEG);
    // Reached when the graded report lets parsing go on; the negative amount is then replaced by
    // 0.
    s->pistl_accruedint = 0.0;
  }

  void ibr_fraction() {
    const double f = pars_dbl(deal);
    // Stored as read, then limited to the range 0 to 1 after a report: 1.2 becomes 1.0 and -0.1
    // becomes 0.0.
    s->pistl_ibr_pmt_frac = f;
    if (f > 1.0) {
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_STL_IBR_ABOVE_ONE);
      s->pistl_ibr_pmt_frac = 1.0;
    } else if (f < 0.0) {
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_STL_IBR_NEG);
      s->pistl_ibr_pmt_frac = 0.0;
    }
  }

  void payment_reset_when() {
    do {
      pars_skip_blanks(deal);
      const int32_t code = pars_ith_name_from_list2(deal, kPaymResetWords, 0, 1, kMatchWholeWord, -1);
      // Words joined by "&" add up, so RATE & FREQ gives 1 + 4 = 5. Bits set by an earlier keyword
      // stay set.
      if (code >= 0) s->pistl_paym_reset_when |= 1 << code;
      pars_skip_blanks(deal);
    } while (pars_maybe_char(deal, '&'));
  }

  void status_change() {
    pars_skip_blanks(deal);
    const int32_t status = pars_ith_name_from_list2(deal, stl_status_list, 0, 1, kMatchWholeWord, -1);
    // The month is read even when the status word was not recognised, so the cursor is past the
    // number before the next keyword is looked for.
    const int32_t period = pars_longint(deal);
    if (status >= 0) cm_addto_stl_status_change_list(deal, &s->pistl_wstl, period, status);
  }

  void per_unit_fee() {
    per_status(deal, s->pistl_per_unit_serv_fee, [&] { return pars_dbl(deal); });
    pars_skip_blanks(deal);
    // The method word follows the fee values; a word that is not in the list leaves the method
    // unchanged.
    const int32_t method =
        pars_ith_name_from_list2(deal, stl_servfee_method_list, 0, 1, kMatchWholeWord, -1);
    if (method >= 0) s->pistl_servfee_method = method;
  }

  void units() {
    const double u = pars_dbl(deal);
    // The exact figure is kept beside the whole number, which drops the fraction: 2.75 units are
    // stored as 2.75 and 2.
    s->pistl_units_exact = u;
    s->pistl_units = static_cast<int32_t>(u);
  }

  void sap_rate_expr() {
    pars_skip_blanks(deal);
    // A repeated keyword replaces the expression, so the old one is freed before its slot is
    // overwritten.
    free_expr_slot(s->pistl_sap_rate_expr);
    s->pistl_sap_rate_expr = cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 0);
    cm_pars_end_expr(deal);
  }

  void repay_stepup() {
    // The record is made once; if the keyword comes again, cm_pars_stepup_info releases the
    // earlier steps and fills the same record.
    if (!s->pistl_repay_stepupp) s->pistl_repay_stepupp = cmo_alloc_record<pi_stepup_info>(deal);
    if (!s->pistl_repay_stepupp) return;
    pars_skip_blanks(deal);
    cm_pars_stepup_info(deal, pip, s->pistl_repay_stepupp);
  }

  void keyword(int32_t code) {
    switch (code) {
    case K_DESCR: replace_text(deal, s->pistl_descr, "DESCR"); break;
    case K_STATUS: status(); break;
    case K_NMON_TO_REPAY: months_to_repay(pars_longint(deal), "NMON_TO_REPAY"); break;
    case K_NMON_SINCE_REPAY: months_to_repay(-pars_longint(deal), "NMON_SINCE_REPAY"); break;
    case K_NMON_TO_RESET: s->pistl_nmon_to_reset = months_or_date(CMO_LOAN_DATE_INTRESET); break;
    case K_RESET_PERIOD: s->pistl_reset_period = pars_longint(deal); break;
    case K_INDEXTYPE:
      per_status(deal, s->pistl_indextype, [&] { return quoted_index(deal); });
      // An index needs a reset period, so 12 months is assumed when none has been given yet. A
      // RESET_PERIOD later in the clause still overrides it.
      if (s->pistl_reset_period == 0) s->pistl_reset_period = kDefaultResetPeriod;
      break;
    case K_MARGIN: per_status(deal, s->pistl_margin, [&] { return pars_dbl(deal); }); break;
    case K_RATECAP: per_status(deal, s->pistl_ratecap, [&] { return pars_dbl(deal); }); break;
    case K_ISP: s->pistl_isp = yes_no(); break;
    case K_ISP_PAY_PERIOD: s->pistl_isp_pay_period = pars_longint(deal); break;
    case K_ISP_TO_NEXT_PAY: s->pistl_isp_to_next_pay = months_or_date(CMO_LOAN_DATE_PAYRESET); break;
    case K_SAP: s->pistl_sap = yes_no(); break;
    case K_SAP_INDEXTYPE:
      per_status(deal, s->pistl_sap_indextype, [&] { return quoted_index(deal); });
      break;
    case K_SAP_MARGIN: per_status(deal, s->pistl_sap_margin, [&] { return pars_dbl(deal); }); break;
    case K_SAP_PAY_PERIOD: s->pistl_sap_pay_period = pars_longint(deal); break;
    case K_SAP_TO_NEXT_PAY: s->pistl_sap_to_next_pay = months_or_date(CMO_LOAN_DATE_PAYRESET); break;
    case K_GUAR_PCT: guarantee(); break;
    case K_ACCRUEDINT: accrued_interest(); break;
    case K_FORCE_RESET_AT_REPAY: s->pistl_force_reset = 1; break;
    case K_NMON_TO_INTCAP: s->pistl_nmon_to_intcap = months_or_date(CMO_LOAN_DATE_PAYRESET); break;
    case K_INTCAP_PERIOD: s->pistl_intcap_period = pars_longint(deal); break;
    case K_SAP_RATE_EXPR: sap_rate_expr(); break;
    case K_SCHOOL_TYPE: replace_text(deal, s->pistl_school_type, "SCHOOL_TYPE"); break;
    case K_CONS_FEE: s->pistl_cons_fee = pars_dbl(deal); break;
    case K_INDEXVAL: s->pistl_indexval = pars_dbl(deal); break;
    case K_INT_DEFER_FLAG: per_status(deal, s->pistl_int_defer, [&] { return yes_no(); }); break;
    case K_PAYM_RESET_WHEN: payment_reset_when(); break;
    case K_PAYM_RESET_PERIOD:
      s->pistl_paym_reset_period = pars_longint(deal);
      // Giving a period implies resets by frequency, so the bit is set even when PAYM_RESET_WHEN
      // does not name FREQ.
      s->pistl_paym_reset_when |= CMO_STL_PAYM_RESET_FREQ;
      break;
    case K_PAYM_NMON_TO_RESET:
      s->pistl_paym_nmon_to_reset = months_or_date(CMO_LOAN_DATE_PAYRESET);
      break;
    case K_SAP_REBATE: s->pistl_sap_rebate = yes_no(); break;
    case K_NMON_TO_STATUS: status_change(); break;
    case K_REPAYMENT_FEE: s->pistl_repayment_fee = pars_dbl(deal); break;
    case K_BENEFIT_PROGRAM: cm_pars_student_loan_benefit_program(deal, pip, s); break;
    case K_UNITS: units(); break;
    case K_PER_UNIT_SERV_FEE: per_unit_fee(); break;
    case K_FFELP: s->pistl_ffelp = yes_no(); break;
    case K_LOAN_TYPE: {
      pars_skip_blanks(deal);
      const int32_t t = pars_ith_name_from_list2(deal, stl_loan_type_names, 0, 1, kMatchWholeWord, -1);
      if (t >= 0) s->pistl_loan_type = t;
      break;
    }
    case K_DISBURSEMENT:
      pars_skip_blanks(deal);
      s->pistl_disbursement = pars_date_chk_errlevel(deal, 0);
      break;
    case K_INDEX_LOOKBACK_NMON:
      per_status(deal, s->pistl_index_lookback, [&] { return pars_longint(deal); });
      break;
    case K_SAP_INDEX_LOOKBACK_NMON:
      per_status(deal, s->pistl_sap_index_lookback, [&] { return pars_longint(deal); });
      break;
    case K_PAYMENTS_MADE:
      payments_made_given = true;
      s->pistl_payments_made = pars_longint(deal);
      if (s->pistl_payments_made < 0)
        cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_STL_PAYMENTS_MADE_NEG);
      break;
    case K_MINPMT_AMT:
      per_status(deal, s->pistl_minpmt_amt, [&] { return pars_dbl(deal); });
      // A single amount without status letters is copied to REPAY as well, so a positive one is
      // refused; a minimum payment has to be given by letter for the other statuses.
      if (s->pistl_minpmt_amt[CMO_STL_REPAY] > 0.0)
        cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_STL_MINPMT_REPAY);
      break;
    case K_REPAY_STEPUP: repay_stepup(); break;
    case K_IBR_PMT_FRAC: ibr_fraction(); break;
    case K_PRN_DEFER_FLAG: per_status(deal, s->pistl_prn_defer, [&] { return yes_no(); }); break;
    default: break;
    }
  }

  // Defaults from the month of the latest update file.
  void update_month_defaults() {
    // Takes the month out of a date written as year, month, day: 20240315 / 100 is 202403, and %
    // 100 leaves 3.
    const int32_t m = deal->clock.latest_cdu_date / 100 % 100;
    // Runs after the keywords, so a period defaulted by INDEXTYPE counts here too. A count of 0 is
    // taken as not given.
    if (s->pistl_reset_period > 0 && s->pistl_nmon_to_reset == 0)
      s->pistl_nmon_to_reset = (20 - m) % 12 + 1;
    if (s->pistl_isp) subsidy_defaults(s->pistl_isp_pay_period, s->pistl_isp_to_next_pay, m);
    if (!s->pistl_sap) return;
    subsidy_defaults(s->pistl_sap_pay_period, s->pistl_sap_to_next_pay, m);
    bool default_used = false;
    // An entry of -1 means no index was named for that status. One registration after the loop is
    // enough, however many statuses took the default.
    for (int32_t &index : s->pistl_sap_indextype)
      if (index == -1) {
        index = kSapDefaultIndex;
        default_used = true;
      }
    if (default_used) {
      cm_set_index_used2(deal, kSapDefaultIndex, nullptr, nullptr, CMI_USE_COUPON, nullptr);
      deal->coll.index_used = 1;
    }
  }
  static void subsidy_defaults(int32_t &period, int32_t &to_next, int32_t m) {
    if (period == 0) period = kSubsidyPeriod;
    // Counts 1 to 3 months to the next of months 2, 5, 8 and 11: month 3 gives 10 % 3 + 1 = 2,
    // month 4 gives 1, and month 5 gives 3.
    if (to_next == 0) to_next = (13 - m) % 3 + 1;
  }

  // The current status's rate terms drive the loan's ARM record.
  void floating_rate() {
    const int32_t st = s->pistl_status;
    // A negative index means the current status has no floating rate, so no ARM record is made or
    // changed.
    if (s->pistl_indextype[st] < 0) return;
    // An ARM record the loan already has is reused, and the fields below overwrite its terms.
    pi_arm *arm = pip->pi_armp ? pip->pi_armp : cm_malloc_pi_armp(deal, pip, 1, CMO_ARM_MODE_PLAIN);
    if (!arm) return;
    arm->piarm_index_code = s->pistl_indextype[st];
    // Uses the reset count after update_month_defaults has filled it in, which is why finish()
    // calls that first.
    arm->piarm_ntill_intreset = arm->piarm_ntill_pmtreset = s->pistl_nmon_to_reset;
    arm->piarm_intreset_freq = arm->piarm_pmtreset_freq = s->pistl_reset_period;
    arm->piarm_margin = s->pistl_margin[st];
    arm->piarm_life_cap = s->pistl_ratecap[st];
    arm->piarm_index_kind = 'c';
  }

  void deferral_checks() {
    const bool extended = deal->rec_file_kind == CMO_PARSE_DEAL_FILE;
    for (int32_t i = 0; i < CMO_STL_NSTATUS; ++i) {
      const char *name = stl_status_list[i];
      // Statuses from REPAY upwards are paying ones, where a deferral flag is merely questionable:
      // it is reported at the extended level, and only while a deal file is being read.
      if (i >= CMO_STL_REPAY) {
        if (!extended) continue;
        if (s->pistl_int_defer[i])
          cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_STL_INT_DEFER, name);
        if (s->pistl_prn_defer[i])
          cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_STL_PRN_DEFER, name);
        continue;
      }
      // With principal deferred, neither of the two conflicts below can arise. Otherwise interest
      // may not be deferred alone, and a minimum payment makes no sense.
      if (s->pistl_prn_defer[i]) continue;
      if (s->pistl_int_defer[i])
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_STL_INT_NOT_PRN_DEFER, name);
      if (s->pistl_minpmt_amt[i] > 0.0)
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_STL_MINPMT_NO_DEFER, name);
    }
  }

  void finish() {
    update_month_defaults();
    floating_rate();
    // Tested after the whole clause, so this default applies only when no keyword has set a bit.
    if (s->pistl_paym_reset_when == 0) s->pistl_paym_reset_when = CMO_STL_PAYM_RESET_RATE;
    // A payment reset period without a starting count begins with the next month.
    if (s->pistl_paym_reset_period != 0 && s->pistl_paym_nmon_to_reset == 0)
      s->pistl_paym_nmon_to_reset = 1;
    // A loan in repayment may not carry accrued interest; if the report returns, the amount is
    // dropped. The status may be written after the amount, so this cannot be tested when
    // ACCRUEDINT is read.
    if (s->pistl_accruedint != 0.0 && s->pistl_status == CMO_STL_REPAY) {
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_STL_ACCRUEDINT_REPAY);
      s->pistl_accruedint = 0.0;
    }
    // Without PAYMENTS_MADE, one payment is assumed for each month since repayment began: a stored
    // -24 gives 24. This has to precede the timeline check, which can replace a negative count.
    if (!payments_made_given && s->pistl_nmon_to_repay < 0)
      s->pistl_payments_made = -s->pistl_nmon_to_repay;
    deferral_checks();
    // Runs last because it uses the final status, FFELP flag and month count. With no message
    // buffer and quiet off, a broken order is a fatal error, and entries past the remaining term
    // are checked as well.
    cm_check_stl_nmon_to_status(deal, pip, nullptr, 0, 1);
  }
};

} // namespace

void cm_pars_student_loan(cmop deal, pool *pip) {
  cmpiserv *serv = cm_get_piserv(deal, pip);
  if (!serv) return;
  // A loan that already has a record keeps it, so a second clause adds to or overwrites the values
  // of the first.
  pistl *s = serv->cmpiserv_pistlp ? serv->cmpiserv_pistlp : cm_malloc_pistlp(deal, pip);
  if (!s) return;
  // The pool clustering reads the collateral's mark; the group set-up, the period loop and the
  // collateral run read the deal's.
  deal->coll.cmo_coll_has_stl = 1;
  deal->has_student_loans = 1;
  clause c{deal, pip, s};
  // If the clause reader fails, the finishing step is skipped, so no defaults or checks are
  // applied to a partly read record.
  if (!cm_pars_keyword_clause(deal, cm_student_loan_list, [&](int32_t code) { c.keyword(code); }))
    return;
  c.finish();
}
