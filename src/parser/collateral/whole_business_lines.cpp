// Whole-business assets and leases of W lines.
#include "parser/collateral/whole_business_lines.h"

#include <cstring>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "expr/parseval.h"
#include "parser/collateral/loan_basic_fields.h"
#include "parser/collateral/pool_keyword_lists.h"
#include "parser/collateral/pool_keywords.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/records/loan_location.h"

const char CMO_MSG_WB_WALA_TWICE[] =
    "WALA/AGE set too late or twice. If referred in the preceding formula, use INIT there";
const char CMO_MSG_WB_PIP_CHANGED[] =
    "For deal %.200s asset %s: pip unexpectedly changed in CM_PARS_WHOLE_BUSINESS_ASSET()";
const char CMO_MSG_WB_EXPR_TWICE[] = "For deal %.200s asset %s: %s expr defined twice";
const char CMO_MSG_WB_FORMULA_PARENS[] = "formula must be in (...); format";
const char CMO_MSG_LEASE_ORIGTERM_NEGATIVE[] = "lease origterm can't be neagtive";
const char CMO_MSG_LEASE_OFFTERM_NEGATIVE[] = "lease offterm can't be neagtive";
const char CMO_MSG_LEASE_CURPMT_NEGATIVE[] = "lease curpmt can't be neagtive";
const char CMO_MSG_LEASE_PMTCALC_PERIOD_NEGATIVE[] = "lease pmtcalc_period can't be neagtive";
const char CMO_MSG_LEASE_MISSING_REMTERM[] =
    "For deal %.200s asset %s: current lease missing REMTERM";
const char CMO_MSG_LEASE_MISSING_CURPMT[] =
    "For deal %.200s asset %s: current lease missing CURPMT and PMTCALC";
const char CMO_MSG_LEASE_MISSING_ORIGTERM[] =
    "For deal %.200s asset %s: next lease missing ORIGTERM";
const char CMO_MSG_LEASE_MISSING_PMTCALC[] =
    "For deal %.200s asset %s: next lease missing PMTCALC";
const char CMO_MSG_LEASE_PMTCALC_DIVIDER[] =
    "For deal %.200s asset %s: next lease PMTCALC_PERIOD not divider of ORIGTERM";

namespace {

// The whole-business items of a W line, by code.
const char *const wb_item_list[] = {"CURVAL", "INCOME", "EXPENSE", "LIQVAL", nullptr};
enum : int32_t { kCurval = 0, kIncome = 1, kExpense = 2, kLiqval = 3 };
// Income kinds, by code (CMO_WB_INCOME_*).
const char *const wb_income_kind_list[] = {"NONE", "FORMULA", "LEASE", nullptr};
// Lease terms, by code.
const char *const wb_lease_list[] = {"ORIGTERM", "OFFTERM",        "REMTERM",
                                     "CURPMT",   "PMTCALC_PERIOD", "PMTCALC", nullptr};
enum : int32_t { kOrigterm, kOffterm, kRemterm, kCurpmt, kPmtcalcPeriod, kPmtcalc };

// Pool presets of a whole-business asset.
constexpr int32_t kCftypeWholeBusiness = 49;
constexpr int8_t kCouponTypeWac = 1;
constexpr uint8_t kAmortNone = 2;
// Servicing flags a W line sets: its features are modelled period by period (first word, bit
// values 4 and 0x10); the derived-record mark of the second word is cleared.
constexpr uint32_t kServWholeBusinessFlags = 0x4 | 0x10;

constexpr int32_t kWholeWord = 2;

const char *deal_name(const cmo *deal) { return deal->deal_name.c_str(); }

// The closing parenthesis that matches the one at `open` (quoted texts skipped), or NULL.
const char *matching_paren(const char *open) {
  int32_t depth = 0;
  for (const char *c = open; *c; ++c) {
    if (*c == '"') {
      c = std::strchr(c + 1, '"');
      if (!c) return nullptr;
    } else if (*c == '(') {
      ++depth;
    } else if (*c == ')' && --depth == 0) {
      return c;
    }
  }
  return nullptr;
}

// A formula in parentheses at the cursor, folded unless the deal forbids it, with its end. The
// formula is read as the text up to its closing parenthesis: the items after it on the line
// (EXPENSE, INCOME, ...) are words of the line, not names of the formula.
exprp pars_wb_formula(cmop deal) {
  pars_skip_blanks(deal);
  if (!pars_peek_char(deal, '(')) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_WB_FORMULA_PARENS);
    return nullptr;
  }
  const char *close = matching_paren(deal->rec_cursor);
  if (!close) // unbalanced: the formula reader reports it
    return cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 0);
  const std::string text(static_cast<const char *>(deal->rec_cursor), close + 1);
  exprp e = cm_pars_expr_str(deal, text.c_str());
  deal->rec_cursor += text.size();
  cm_pars_end_expr(deal);
  return e;
}

// A formula into its slot. A slot that holds one already is reported at MODERATE (the later one
// replaces it).
void pars_wb_value(cmop deal, const pool *pip, exprp &slot, const char *name) {
  if (slot) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_WB_EXPR_TWICE, deal_name(deal),
                      pip->pi_pnum, name);
    free_expr_slot(slot);
  }
  slot = pars_wb_formula(deal);
}

// An optional quoted name at the cursor into `slot`.
void pars_wb_name(cmop deal, char *&slot, const char *label) {
  pars_skip_blanks(deal);
  if (pars_peek_char(deal, '"')) cm_pars_quoted_string(deal, &slot, 1, 1, "Parsing", label);
}

template <class T> T *append_item(cmop deal, T *&head) {
  T **slot = &head;
  while (*slot) slot = &(*slot)->next;
  *slot = cmo_alloc_record<T>(deal);
  return *slot;
}

// Step A1.
void preset_whole_business(pool *pip) {
  pip->pi_agency = CMO_AGENCY_LL;
  pip->pi_category = CMO_POOL_CAT_REVENUE;
  pip->pi_cftype = kCftypeWholeBusiness;
  std::strcpy(pip->pi_pooltype, "00");
  pip->pi_wac = pip->pi_servfee = pip->pi_gdi_servfee = 0.0;
  pip->pi_coupon_type = kCouponTypeWac;
  pip->pi_amort_type = kAmortNone;
}

// Step A2: factor, original balance, remaining term, age and original term.
void positional_fields(cmop deal, pool *pip, int32_t level, pool *prev_pip) {
  cm_pars_factor(deal, pip, prev_pip, level);
  cm_pars_origbal(deal, pip, prev_pip, level);
  cm_pars_remterm(deal, pip, prev_pip, nullptr, level);
  const int32_t age = cm_pars_wala(deal, pip);
  if (pip->pi_pars_wala != CMO_PI_UNSET_INT && pip->pi_pars_wala != age)
    cm_graded_errdief(deal, level, "%s", CMO_MSG_WB_WALA_TWICE);
  pip->pi_pars_wala = pip->pi_wala = age;
  cm_pars_origterm(deal, pip, nullptr, level);
}

// Step A3: the servicing record with its whole-business record.
piwb *whole_business_record(cmop deal, pool *pip) {
  cm_malloc_piservp(deal, pip);
  cmpiserv *s = pip->pi_cmpiservp;
  if (!s) return nullptr;
  s->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
  s->cmpiserv_flags |= kServWholeBusinessFlags;
  if (!s->cmpiserv_piwbp) s->cmpiserv_piwbp = cmo_alloc_record<piwb>(deal);
  return s->cmpiserv_piwbp;
}

// Step A4b: one whole-business item.
void pars_wb_item(cmop deal, pool *pip, piwb *wb) {
  switch (pars_ith_name_from_list2(deal, wb_item_list, 0, 1, kWholeWord, -1)) {
  case kCurval: pars_wb_value(deal, pip, wb->curval, "CURVAL"); break;
  case kIncome: cm_pars_piwb_income(deal, pip, wb); break;
  case kExpense: cm_pars_piwb_expense(deal, pip, wb); break;
  case kLiqval:
    pars_exact(deal, "FRAC ");
    wb->liqval_kind = CMO_WB_LIQVAL_FRAC;
    pars_wb_value(deal, pip, wb->liqval, "LIQVAL");
    break;
  default: break; // no item: reported by the matcher
  }
}

// A negative lease term is fatal.
int32_t lease_int(cmop deal, const char *negative) {
  const int32_t v = pars_longint(deal);
  if (v < 0) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", negative);
  return v;
}

// A lease formula is kept as its own original expression.
void set_pmtcalc(piwb_lease_terms &t, exprp e) {
  free_expr_slot(t.pmtcalc);
  t.pmtcalc = e;
  if (e) expr_set_origexpr(e, e);
}

// One lease term of the table.
void pars_lease_term(cmop deal, piwb_lease_terms &t, int32_t code) {
  switch (code) {
  case kOrigterm: t.origterm = lease_int(deal, CMO_MSG_LEASE_ORIGTERM_NEGATIVE); break;
  case kOffterm: t.offterm = lease_int(deal, CMO_MSG_LEASE_OFFTERM_NEGATIVE); break;
  case kRemterm: t.remterm = pars_longint(deal); break;
  case kCurpmt:
    t.curpmt = pars_dbl(deal);
    if (t.curpmt < 0) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_LEASE_CURPMT_NEGATIVE);
    break;
  case kPmtcalcPeriod:
    t.pmtcalc_period = lease_int(deal, CMO_MSG_LEASE_PMTCALC_PERIOD_NEGATIVE);
    break;
  case kPmtcalc: set_pmtcalc(t, pars_wb_formula(deal)); break;
  default: break;
  }
}

} // namespace

void cm_pars_piwb_lease(cmop deal, pool *, piwb *, piwb_lease **head) {
  piwb_lease *prev = nullptr;
  for (piwb_lease *l = *head; l; l = l->next) prev = l;
  piwb_lease *lease = append_item(deal, *head);
  if (!lease) return;
  lease->terms = &lease->inline_terms;
  piwb_lease_terms &t = lease->inline_terms;
  t.origterm = t.remterm = CMO_PI_UNSET_INT;
  if (!prev) {
    t.origterm = 0;
  } else {
    if (prev->terms->origterm > 0) t.origterm = prev->terms->origterm;
    t.offterm = prev->terms->offterm;
  }
  pars_skip_blanks(deal);
  if (!pars_exact_char(deal, '(')) return;
  while (true) {
    pars_skip_blanks(deal);
    if (pars_maybe_char(deal, ')')) break;
    const int32_t code = pars_ith_name_from_list2(deal, wb_lease_list, 0, 1, kWholeWord, -1);
    if (code < 0) return; // reported by the matcher
    pars_lease_term(deal, t, code);
  }
  if (t.remterm != CMO_PI_UNSET_INT && t.remterm < -t.offterm) t.remterm = -t.offterm;
  if (!t.pmtcalc && prev && prev->terms->pmtcalc)
    set_pmtcalc(t, cm_pars_expr_str(deal, prev->terms->pmtcalc));
}

void cm_QA_lease_list(cmop deal, pool *pip, piwb *, piwb_lease *first) {
  for (piwb_lease *l = first; l; l = l->next) {
    const piwb_lease_terms &t = *l->terms;
    const bool is_first = l == first;
    if (is_first && t.remterm == CMO_PI_UNSET_INT)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LEASE_MISSING_REMTERM, deal_name(deal),
                 pip->pi_pnum);
    if (is_first && !(t.curpmt > 0) && !t.pmtcalc)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LEASE_MISSING_CURPMT, deal_name(deal),
                 pip->pi_pnum);
    const bool next_checks = is_first ? !l->next : t.origterm != 0;
    if (!next_checks) continue;
    if (t.origterm < 1)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LEASE_MISSING_ORIGTERM, deal_name(deal),
                 pip->pi_pnum);
    if (!t.pmtcalc)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LEASE_MISSING_PMTCALC, deal_name(deal),
                 pip->pi_pnum);
    // A period that divides the term: checked only on a positive term (a missing one is
    // reported above; dividing by it would be undefined when that report comes back).
    if (t.pmtcalc_period != 0 && t.origterm > 0 && t.origterm % t.pmtcalc_period != 0)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LEASE_PMTCALC_DIVIDER, deal_name(deal),
                 pip->pi_pnum);
  }
}

void cm_pars_piwb_income(cmop deal, pool *pip, piwb *wb) {
  piwb_income *in = append_item(deal, wb->incomes);
  if (!in) return;
  in->desc = &in->inline_desc;
  pars_wb_name(deal, in->inline_desc.name, "WB asset income name");
  pars_skip_blanks(deal);
  const int32_t kind =
      pars_ith_name_from_list2(deal, wb_income_kind_list, 0, 0, kWholeWord, CMO_WB_INCOME_FORMULA);
  in->inline_desc.kind = kind;
  if (kind == CMO_WB_INCOME_FORMULA) {
    if (pars_maybe_word(deal, "AS_PRINC")) in->as_princ = 1;
    in->inline_desc.formula = pars_wb_formula(deal);
  } else if (kind == CMO_WB_INCOME_LEASE) {
    do {
      cm_pars_piwb_lease(deal, pip, wb, &in->leases);
    } while (pars_maybe_word(deal, "NEXT_LEASE"));
    cm_QA_lease_list(deal, pip, wb, in->leases);
  }
}

void cm_pars_piwb_expense(cmop deal, pool *, piwb *wb) {
  piwb_expense *ex = append_item(deal, wb->expenses);
  if (!ex) return;
  pars_wb_name(deal, ex->name, "WB asset expense name");
  if (pars_maybe_word(deal, "PAY_BY_DEAL")) ex->flags |= CMO_WB_PAY_BY_DEAL;
  ex->formula = pars_wb_formula(deal);
}

void cm_pars_whole_business_asset(cmop deal, pool **pipp, int32_t level, int is_new,
                                  pool *prev_pip) {
  pool *pip = *pipp;
  preset_whole_business(pip);
  positional_fields(deal, pip, level, prev_pip);
  if (!whole_business_record(deal, pip)) return;
  int32_t prefund_kind = 2;
  while (pars_data_remains(deal)) {
    pool *before = *pipp;
    cm_pars_pool_keywords(deal, pipp, 0, is_new, prev_pip, 'W', cmo_whole_business_keywords_list,
                          nullptr, nullptr, &prefund_kind, CMO_PK_MODE_UNTIL_WORD);
    if (*pipp != before)
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_WB_PIP_CHANGED, deal_name(deal),
                        (*pipp)->pi_pnum);
    if (!pars_data_remains(deal)) break;
    // The record in hand is the one the items go into (its own whole-business record).
    piwb *wb = whole_business_record(deal, *pipp);
    if (!wb) return;
    char *at = deal->rec_cursor;
    pars_wb_item(deal, *pipp, wb);
    if (deal->rec_cursor == at) return; // no item was read (the error came back)
  }
  cm_pars_pool_keywords(deal, pipp, 0, is_new, prev_pip, 'W', cmo_whole_business_keywords_list,
                        nullptr, nullptr, &prefund_kind, CMO_PK_MODE_FULL);
}
