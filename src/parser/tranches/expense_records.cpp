// EXPENSE and EXPENSES records of deal and update files, and the expense look-up by name.
#include "parser/tranches/expense_records.h"

#include <cstring>
#include <string>
#include <utility>

#include "deal/errors/graded_errors.h"
#include "deal/input/record_reader.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "parser/driver/drive_slots.h"
#include "parser/features/daycount_rates.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/deal_age.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/reference/holiday_calendars.h"
#include "parser/sections/group_refs.h"
#include "parser/tranches/subseries_scope.h"
#include "parser/tranches/tranche_types.h"
#include "util/error_record.h"

const char CMO_MSG_EXP_NAME_EXPECTED[] = "expense name expected";
const char CMO_MSG_EXP_FORMULA_TWICE[] = "EXPENSE_FORMULA already defined for EXPENSE \"%s\"";
const char CMO_MSG_EXP_BAD_TRANCHE[] = "\"%s\" is not a valid tranche name";
const char CMO_MSG_EXP_TEXT_AFTER[] = "unexpected info after EXPENSE \"%s\" ...";
const char CMO_MSG_EXP_RATE_TWICE[] = "EXPENSE_UNPAID_INT_RATE already defined for EXPENSE \"%s\"";
const char CMO_MSG_EXP_DUP_FULL_NAME[] =
    "Duplicated full name \"%s\" for EXPENSEs \"%s\" and \"%s\"";
const char CMO_MSG_EXP_NO_FORMULA[] = "missing EXPENSE_FORMULA for EXPENSE \"%s\"";
const char CMO_MSG_EXP_NO_REF_TRANCHE[] = "UNPAID_INT_RATE AS_REFERENCE_TRANCHE_INTSHORT used but "
                                          "expense does not have reference tranche";
const char CMO_MSG_EXP_NONAME_GROUP[] = "can't have nore than 1 EXP_NONAME EXPENSE for group %d";
const char CMO_MSG_EXP_VERY_OLD_FREQ[] =
    "very old expense syntax not allowed for deal with changing payrule freq";
const char CMO_MSG_EXP_NONAME_DEAL[] = "can't have nore than 1 EXP_NONAME EXPENSE for deal";
const char CMO_MSG_EXP_NOT_IN_CDU[] = "EXPENSE \"%s\" is not a valid keyword in CDU";

namespace {

// The expense keywords; the index is the keyword's code.
const char *const kExpenseKeywords[] = {
    "=",                 // 0: the formula
    "PAY_BY",            // 1
    "UNPAID_INT_RATE",   // 2
    "UNPAID_AMT",        // 3
    "GROUP",             // 4
    "NO_BUILD_TRANCHE",  // 5
    "FULL_NAME",         // 6
    "DESCRIPTION",       // 7
    "REPORTED_PAID_AMT", // 8
    "TYPE",              // 9
    "MISCVAL",           // 10
    "START_MISCVAL",     // 11
    "PAYMENT_DATE",      // 12
    nullptr,
};
enum : int32_t {
  KW_FORMULA = 0,
  KW_PAY_BY = 1,
  KW_UNPAID_INT_RATE = 2,
  KW_UNPAID_AMT = 3,
  KW_GROUP = 4,
  KW_NO_BUILD_TRANCHE = 5,
  KW_FULL_NAME = 6,
  KW_DESCRIPTION = 7,
  KW_REPORTED_PAID_AMT = 8,
  KW_TYPE = 9,
  KW_MISCVAL = 10,
  KW_START_MISCVAL = 11,
  KW_PAYMENT_DATE = 12,
};

// PAY_BY words; the index is the pay-by code.
const char *const kPayByWords[] = {"RULES", "COLLECTION", "MONTHLY_RULES", "MONTHLY_COLLECTION",
                                   nullptr};
// Formula kind words, whole words; entry 0 is a placeholder no upper-cased text matches.
const char *const kFormulaKinds[] = {"none",     "OPTIMAL_INTPMT", "INTPMT", "PRINCPMT",
                                     "CASHFLOW", "FORMULA",        nullptr};

constexpr int32_t kPrefix = 0;
constexpr int32_t kWholeWord = 2;
constexpr int32_t kModerate = CMO_ERRCHK_MODERATE;
constexpr double kReportedZero = 1e-20;
constexpr const char kSubname[] = "IAC";

bool in_update_file(cmop deal) { return deal->rec_file_kind != CMO_PARSE_DEAL_FILE; }

const char *full_name(const cmo_expense &e) { return cm_longname(&e.exp_name); }

// A name read from the record into a field of its own; its long copy goes on every way out.
struct read_name {
  cmop deal;
  cmo_itemname field;
  read_name(cmop d, bool item) : deal(d) {
    if (item) cm_pars_item_name(deal, &field, CMO_ITEMNAME_SIZE - 1, CMO_KEEP_COPY, "Expense");
    else cm_pars_Xtrname(deal, &field);
  }
  ~read_name() { cmo_free_embed_longname(deal, &field); }
  const char *text() const { return cm_longname(&field); }
  read_name(const read_name &) = delete;
  read_name &operator=(const read_name &) = delete;
};

// One expense record being read.
struct exp_call {
  cmop deal;
  expp e;
  bool update;
  const char *name() const { return full_name(*e); }
};

// ---- The formula ----

void drop_formula(cmo_expense &e) {
  free_expr_unlink(e.exp_formula);
  e.exp_formula = nullptr;
  e.exp_formula_kind = CMO_EXP_NO_FORMULA;
}

void read_expression(exp_call &c) {
  c.e->exp_formula_kind = CMO_EXP_FORMULA;
  c.e->exp_formula = cm_pars_expr_full(c.deal, nullptr, nullptr, 1, !c.deal->dont_optimize_rules, 1);
  cm_pars_end_expr(c.deal);
}

// "=" and the formula: a kind word with a quoted reference tranche, or an expression. A kind
// word without a quote after it is the beginning of an expression.
void formula(exp_call &c) {
  cmop deal = c.deal;
  if (c.e->exp_formula_kind != CMO_EXP_NO_FORMULA) {
    cm_graded_errdief(deal, kModerate, CMO_MSG_EXP_FORMULA_TWICE, c.name());
    drop_formula(*c.e);
  }
  pars_skip_blanks(deal);
  char *const at = deal->rec_cursor;
  const int32_t kind = pars_ith_name_from_list2(deal, kFormulaKinds, 0, 0, kWholeWord, -1);
  if (kind >= CMO_EXP_OPTIMAL_INTPMT && kind <= CMO_EXP_CASHFLOW) {
    pars_skip_blanks(deal);
    if (pars_peek_char(deal, '"')) {
      read_name tr(deal, false);
      const trp t = get_tranche_trp_choice(deal, tr.text());
      if (!t) {
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_EXP_BAD_TRANCHE, tr.text());
        return;
      }
      c.e->exp_formula_kind = kind;
      c.e->exp_ref_trancheno = t->t_trno;
    } else {
      deal->rec_cursor = at;
      read_expression(c);
    }
  } else {
    if (kind != CMO_EXP_FORMULA) deal->rec_cursor = at;
    read_expression(c);
  }
  // Keywords after the formula are a fault of the record, read all the same when passed over.
  if (pars_data_remains(deal)) cm_graded_errdief(deal, kModerate, CMO_MSG_EXP_TEXT_AFTER, c.name());
}

// ---- The unpaid-interest rate ----

void drop_unpaid_rate(cmo_expense &e) {
  free_expr_unlink(e.exp_unpaid_rate);
  e.exp_unpaid_rate = nullptr;
  e.exp_unpaid_rate_spec.daycount.reset();
  e.exp_unpaid_rate_spec.businessday.reset();
  e.exp_unpaid_rate_spec.value = 0.0;
  e.exp_unpaid_rate_kind = CMO_EXP_NO_UNPAID_RATE;
}

void unpaid_rate(exp_call &c) {
  cmop deal = c.deal;
  cmo_expense &e = *c.e;
  if (e.exp_unpaid_rate_kind != CMO_EXP_NO_UNPAID_RATE) {
    cm_graded_errdief(deal, kModerate, CMO_MSG_EXP_RATE_TWICE, c.name());
    drop_unpaid_rate(e);
  }
  if (pars_maybe_len(deal, "AS_REFERENCE_TRANCHE_INTSHORT")) {
    e.exp_unpaid_rate_kind = CMO_EXP_UNPAID_RATE_AS_REF_TRANCHE;
    return;
  }
  e.exp_unpaid_rate_kind = CMO_EXP_UNPAID_RATE;
  intrate rate;
  cm_pars_full_intrate(deal, &rate);
  e.exp_unpaid_rate = rate.value.expr;
  rate.value.expr = nullptr;
  e.exp_unpaid_rate_spec.value = rate.value.value;
  e.exp_unpaid_rate_spec.daycount = std::move(rate.daycount);
  e.exp_unpaid_rate_spec.businessday = std::move(rate.businessday);
  if (businessday *bd = e.exp_unpaid_rate_spec.businessday.get(); bd && bd->convention > BD_NONE)
    bd->calendar =
        cm_setup_bdcenter_TS(nullptr, deal, cm_deal_bdcenter(deal), SETUP_BDCENTER_ALLOW_NEW);
  cm_pars_end_expr(deal);
}

// ---- Texts ----

// The level of the duplicate full-name check: the vintage test of full names.
int32_t dup_name_level(cmop deal) {
  return cm_vintage_check_level(deal, CMO_DUP_FULLNAME_CUTOFF);
}

void check_duplicate_full_name(exp_call &c) {
  for (const cmo_expense *o = c.deal->items.cmo_expenses; o; o = o->exp_next)
    if (o != c.e && o->exp_full_name && std::strcmp(o->exp_full_name, c.e->exp_full_name) == 0)
      cm_graded_errdief(c.deal, dup_name_level(c.deal), CMO_MSG_EXP_DUP_FULL_NAME,
                        c.e->exp_full_name, full_name(*o), c.name());
}

// The quoted text replaces the slot's (the reader frees the old one).
void quoted_text(exp_call &c, char **slot, const char *keyword) {
  pars_skip_blanks(c.deal);
  cm_pars_quoted_string(c.deal, slot, 1, 1, "parsing EXPENSE", keyword);
}

void type_word(exp_call &c) {
  cmo_release(c.deal, c.e->exp_type);
  pars_skip_blanks(c.deal);
  c.e->exp_type = cm_pars_word_malloc(c.deal);
}

// ---- Miscellaneous values and update-file values ----

// A quoted miscellaneous-value name as written (case kept: taken from the record as read).
std::string miscval_name(cmop deal) {
  pars_skip_blanks(deal);
  if (!pars_peek_char(deal, '"')) pars_exact_char(deal, '"');
  char *text = nullptr;
  cm_pars_quoted_string(deal, &text, 1, 1, "parsing EXPENSE", "MISCVAL");
  std::string name = text ? text : "";
  orvexsys_free(text, 0, cmo_ctx(deal));
  return name;
}

void miscval(exp_call &c) {
  const std::string name = miscval_name(c.deal);
  cmo_exp_miscval *v = cm_expmiscvalp(c.deal, c.e, name.c_str(), 1);
  if (v) cm_pars_expense_miscval(c.deal, c.e, v);
}

void start_miscval(exp_call &c) {
  cmop deal = c.deal;
  const std::string name = miscval_name(deal);
  const double value = pars_dbl(deal);
  cmo_exp_miscval *v = cm_expmiscvalp(deal, c.e, name.c_str(), !c.update);
  if (!v) return;
  if (!c.update) {
    v->emv_start = value;
    return;
  }
  const cmo_clock &k = deal->clock;
  if (k.cdu_date == k.base_cdu_date) v->emv_base_value = value;
  if (k.cdu_date == k.latest_cdu_date) {
    v->emv_latest_value = value;
    if (k.latest_cdu_date < k.base_cdu_date) v->emv_base_value = value;
  }
}

// The expense's pseudo tranche takes the update file's payment date.
void payment_date(exp_call &c) {
  const int32_t date = pars_date_chk_errlevel(c.deal, 0);
  for (trp t = c.deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_expp == c.e) {
      t->t_has_pmt_date = 1;
      t->t_pmt_date = date;
      return;
    }
}

// ---- The keyword loop ----

// Keywords an update file may give.
bool update_keyword(int32_t code) {
  return code == KW_UNPAID_AMT || code == KW_REPORTED_PAID_AMT || code == KW_START_MISCVAL ||
         code == KW_PAYMENT_DATE;
}

void keyword(exp_call &c, int32_t code) {
  cmop deal = c.deal;
  cmo_expense &e = *c.e;
  switch (code) {
  case KW_FORMULA: formula(c); return;
  case KW_PAY_BY:
    e.exp_pay_by = static_cast<int8_t>(pars_ith_name_from_list2(deal, kPayByWords, 0, 1, kPrefix, 0));
    return;
  case KW_UNPAID_INT_RATE: unpaid_rate(c); return;
  case KW_UNPAID_AMT: e.exp_unpaid = e.exp_unpaid_amt_given = pars_dbl(deal); return;
  case KW_GROUP:
    if (const int32_t g = cm_pars_group(deal); g >= 0) e.exp_groupno = g;
    return;
  case KW_NO_BUILD_TRANCHE: e.exp_no_build_tranche = 1; return;
  case KW_FULL_NAME:
    quoted_text(c, &e.exp_full_name, "FULL_NAME");
    check_duplicate_full_name(c);
    return;
  case KW_DESCRIPTION: quoted_text(c, &e.exp_description, "DESCRIPTION"); return;
  case KW_REPORTED_PAID_AMT:
    // A deal file names the word only; its value belongs to update files.
    if (c.update) {
      const double paid = pars_dbl(deal);
      e.exp_reported_paid = paid > 0.0 ? paid : kReportedZero;
    }
    return;
  case KW_TYPE: type_word(c); return;
  case KW_MISCVAL: miscval(c); return;
  case KW_START_MISCVAL: start_miscval(c); return;
  case KW_PAYMENT_DATE:
    if (c.update) payment_date(c);
    return;
  default: return;
  }
}

void read_keywords(exp_call &c) {
  cmop deal = c.deal;
  while (pars_data_remains(deal)) {
    char *const at = deal->rec_cursor;
    const int32_t code = pars_ith_name_from_list2(deal, kExpenseKeywords, 0, 1, kPrefix, -1);
    if (code < 0) return;
    if (c.update && !update_keyword(code)) {
      deal->rec_cursor = at;
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_EXP_NOT_IN_CDU, kExpenseKeywords[code]);
      return;
    }
    keyword(c, code);
  }
}

// The checks at the end of a named record of the deal file.
void complete_named(exp_call &c) {
  cmop deal = c.deal;
  cmo_expense &e = *c.e;
  if (e.exp_formula_kind == CMO_EXP_NO_FORMULA)
    cm_graded_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_EXP_NO_FORMULA, c.name());
  const bool has_ref = e.exp_formula_kind >= CMO_EXP_OPTIMAL_INTPMT &&
                       e.exp_formula_kind <= CMO_EXP_CASHFLOW;
  if (e.exp_unpaid_rate_kind == CMO_EXP_UNPAID_RATE_AS_REF_TRANCHE && !has_ref) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_EXP_NO_REF_TRANCHE);
    return;
  }
  if (e.exp_ref_trancheno > 0 && !e.exp_type) {
    const trp t = cmo_trancheno_p(deal, e.exp_ref_trancheno);
    const char *type = t ? t->t_type : nullptr;
    if (type && *type && std::strcmp(type, "PSEUDO") != 0 && std::strcmp(type, "MODELING") != 0)
      e.exp_type = cmo_copy_text(deal, type);
  }
  if (e.exp_type) cm_validate_item_type(deal, "expense", c.name(), e.exp_type);
  deal->items.cmo_has_expenses = 1;
}

// ---- The record forms ----

// A record that names its expense: in a deal file the expense is found or made and completed
// at the end; in an update file an expense the deal does not have ends the record unread.
expp named_record(cmop deal, bool update) {
  pars_skip_blanks(deal);
  if (!pars_peek_char(deal, '"')) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_EXP_NAME_EXPECTED);
    return nullptr;
  }
  expp e = nullptr;
  {
    read_name name(deal, !update);
    e = cm_name_expp(deal, name.text(), update ? 0 : 1, nullptr);
  }
  if (!e) return nullptr;
  exp_call c{deal, e, update};
  read_keywords(c);
  if (!update) complete_named(c);
  return e;
}

// The unnamed expense of the old forms, made here; NULL (after the fatal report) when it was
// there already.
expp make_noname(cmop deal, const std::string &name, const char *msg, int32_t groupno) {
  int created = 0;
  expp e = cm_name_expp(deal, name.c_str(), 1, &created);
  if (e && !created) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, msg, groupno);
    return nullptr;
  }
  return e;
}

// EXPENSES [FIRST | MONTHLY] [GROUP g] formula.
expp old_record(cmop deal) {
  const bool first = pars_maybe_len(deal, "FIRST") > 0;
  const bool monthly = !first && pars_maybe_len(deal, "MONTHLY") > 0;
  const int32_t g = cm_pars_maybe_group(deal);
  const std::string name = g < 1 ? "EXP_NONAME" : "EXP_NONAME_" + std::to_string(g);
  expp e = make_noname(deal, name, CMO_MSG_EXP_NONAME_GROUP, g < 0 ? 0 : g);
  if (!e) return nullptr;
  e->exp_formula_kind = CMO_EXP_FORMULA;
  e->exp_formula = cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 1);
  e->exp_old_syntax = 1;
  e->exp_groupno = g < 0 ? 0 : g;
  e->exp_pay_by = first ? CMO_EXP_PAY_FIRST
                        : (monthly ? CMO_EXP_PAY_MONTHLY_COLLECTION : CMO_EXP_PAY_COLLECTION);
  deal->items.cmo_has_expenses = 1;
  return e;
}

// The very old form: five numbers, each first on one of the records that follow; the first is
// ignored and a ";" follows it. A fixed amount per year, its growth in percent, a rate per year in
// basis points and its growth in percent become per-pay-rule-period values.
expp very_old_record(cmop deal) {
  const cmo_clock &k = deal->clock;
  if (k.clock_payrule_freq != k.last_payrule_freq) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_EXP_VERY_OLD_FREQ);
    return nullptr;
  }
  cm_dbl_rdrec(deal);
  pars_exact_char(deal, ';');
  double v[4];
  for (double &x : v) x = cm_dbl_rdrec(deal);
  const double m = k.clock_payrule_freq;
  cmo_items &it = deal->items;
  it.cmo_old_exp_fixed = v[0] / 12.0 * m;
  it.cmo_old_exp_fixed_growth = 1.0 + v[1] * 0.01;
  it.cmo_old_exp_rate = v[2] / 120000.0 * m;
  it.cmo_old_exp_rate_growth = 1.0 + v[3] * 0.01;
  if (it.cmo_old_exp_fixed <= 0.0 && it.cmo_old_exp_rate <= 0.0) return nullptr;
  it.cmo_has_expenses = 1;
  expp e = make_noname(deal, "EXP_NONAME", CMO_MSG_EXP_NONAME_DEAL, 0);
  if (!e) return nullptr;
  e->exp_formula_kind = CMO_EXP_FORMULA;
  e->exp_formula = cm_pars_expr_str(deal, "VERY_OLD_EXPENSE");
  e->exp_old_syntax = 1;
  e->exp_pay_by = CMO_EXP_PAY_COLLECTION;
  return e;
}

} // namespace

expp cm_name_expp(cmop deal, const char *name, int create, int *created) {
  if (created) *created = 0;
  if (!name) return nullptr;
  const bool is_short = std::strlen(name) <= static_cast<size_t>(CMO_ITEMNAME_SIZE - 1);
  expp *tail = &deal->items.cmo_expenses;
  int32_t last_no = 0;
  for (; *tail; tail = &(*tail)->exp_next) {
    const cmo_expense &e = **tail;
    if (std::strcmp(is_short ? e.exp_name.text : full_name(e), name) == 0) return *tail;
    last_no = e.exp_no;
  }
  if (!create) return nullptr;
  expp e = cmo_alloc_record<cmo_expense>(deal);
  if (!e) return nullptr;
  cm_glue_itemname(deal, &e->exp_name, CMO_ITEMNAME_SIZE - 1, CMO_KEEP_COPY, "", name);
  e->exp_no = last_no + 1;
  *tail = e;
  if (e->exp_no > deal->items.cmo_max_expno) deal->items.cmo_max_expno = e->exp_no;
  if (created) *created = 1;
  return e;
}

int cm_pars_expense_miscval(cmop deal, expp, cmo_exp_miscval *value) {
  if (pars_maybe_len(deal, "FULLNAME")) {
    cmo_release(deal, value->emv_full_name);
    pars_skip_blanks(deal);
    cm_pars_quoted_string(deal, &value->emv_full_name, 1, 1, "parsing EXPENSE MISCVAL",
                          "fullname");
  }
  free_expr_unlink(value->emv_formula);
  value->emv_formula = nullptr;
  value->emv_formula = cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 1);
  return cm_pars_end_expr(deal);
}

expp cm_pars_expense(cmop deal, int32_t old_syntax, int32_t update_mode) {
  expp e = nullptr;
  cm_with_idx_subseries(deal, kSubname, [&] {
    if (update_mode || !old_syntax) e = named_record(deal, update_mode != 0);
    else if (pars_data_remains(deal)) e = old_record(deal);
    else e = very_old_record(deal);
  });
  // A deal-file record defines the expense; a DEFINE or a reference only names it.
  if (e && !update_mode) e->exp_defined = 1;
  return e;
}

int cm_pars_expense_record(cmop deal, int32_t rectype) {
  cm_pars_expense(deal, rectype == CMO_RT_EXPENSES, in_update_file(deal));
  return 0;
}
