// Number-or-formula loan values (see parser/features/loan_values.h).
#include "parser/features/loan_values.h"

#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/amort_info.h"
#include "deal/items/pik_terms.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "expr/parseval.h"
#include "parser/features/loan_formula_refs.h"
#include "parser/front/expr_eval.h"
#include "parser/front/number_or_expr.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "symbols/functions/deal_callbacks.h"

const char CMO_MSG_PIEXPR_INIT[] =
    "For deal %.200s loan %s eval constant expr %s = %f does not match INIT %f";
const char CMO_MSG_PIEXPR_DUP_CURPMT[] = "For deal %.200s loan %s duplicated CURPMT/MINPMT formula";
const char CMO_MSG_PIEXPR_CURPMT_AMORT[] = "can't have both CURPMT (expr) and AMORT FORMULA";
const char CMO_MSG_PIEXPR_BAD_KIND[] = "For deal %.200s loan %s  Bad PISERV exprtype.";

namespace {

// Per kind: its name, the formula field, whether a kept formula's starting value is the unset
// marker (else the formula evaluated now), whether a run-time formula sets the variable-schedule
// bit, the settings bit that makes the value ignored (0: none) and the value of "N".
struct kind_rule {
  const char *name;
  char *cmpiserv::*field;
  bool unset_start;
  bool var_schedule;
  int32_t ignore_bit;
  double n_value;
};
const kind_rule kKinds[CMO_PIEXPR_NKINDS] = {
    {"SERVFEE", &cmpiserv::cmpiserv_expr_servfee, true, true, 0, 0.0},
    {"NETMARGIN", &cmpiserv::cmpiserv_expr_margin, false, true, 0, 0.0},
    {"RESETPER", &cmpiserv::cmpiserv_expr_resetper, false, false, 0, 0.0},
    {"PAYM_RESETPER", &cmpiserv::cmpiserv_expr_paym_resetper, false, false, 0, 0.0},
    {"CAPLIFE", &cmpiserv::cmpiserv_expr_caplife, false, false, 4, CMO_PIEXPR_NO_LIMIT},
    {"CAPRESETPER", &cmpiserv::cmpiserv_expr_capresetper, false, false, 1, CMO_PIEXPR_NO_LIMIT},
    {"FLRRESETPER", &cmpiserv::cmpiserv_expr_flrresetper, false, false, 2, CMO_PIEXPR_NO_LIMIT},
    {"FLRLIFE", &cmpiserv::cmpiserv_expr_flrlife, false, false, 8, 0.0},
    {"PMTCAP", &cmpiserv::cmpiserv_expr_pmtcap, false, false, 16, CMO_PIEXPR_NO_LIMIT},
    {"CURPMT", &cmpiserv::cmpiserv_expr_curpmt, true, true, 0, 0.0},
    {"WAC", &cmpiserv::cmpiserv_expr_grossrate, true, true, 0, 0.0},
    {"DRAW", &cmpiserv::cmpiserv_expr_draw, false, false, 0, 0.0},
    {"DRAW", &cmpiserv::cmpiserv_expr_draw, false, false, 0, 0.0},
    {"PIKRATE", nullptr, false, false, 0, 0.0},
    {"MINPMT_PCT", &cmpiserv::cmpiserv_expr_minpmt_pct, false, false, 0, 0.0},
    {"INDEX_MULTIPLIER", &cmpiserv::cmpiserv_expr_index_mult, false, true, 0, 0.0},
};

constexpr double kInitLow = 0.9999;
constexpr double kInitHigh = 1.0001;
constexpr double kLeastPaymResetper = 0.1;

// Drops the formula held in a slot (NULL is fine).
struct owned_expr {
  exprp e = nullptr;
  ~owned_expr() { free_expr_unlink(e); }
  exprp release() {
    exprp out = e;
    e = nullptr;
    return out;
  }
};

bool ignored_by_settings(const cmo *deal, int32_t kind) {
  const int32_t bit = kKinds[kind].ignore_bit;
  return bit != 0 && deal->cmo_altercollatp && (deal->cmo_altercollatp->altc_clear_arm_params & bit) != 0;
}

// A draw formula may read the loan's rates: only the names from CURPMT on are barred.
bool draw_kind(int32_t kind) {
  return kind == CMO_PIEXPR_DRAW || kind == CMO_PIEXPR_DRAW_ADDITIONAL;
}

bool curpmt_ignored(const cmo *deal) {
  return deal->cmo_altercollatp && deal->cmo_altercollatp->altc_ignore_curpmt != 0;
}

// The record that keeps a formula: the loan's own servicing record unless a later ARM stage is
// current on the line, whose own record it is then (made when missing).
cmpiserv *keeping_record(cmop deal, pool *pip, pi_arm *arm) {
  cmpiserv *serv = nullptr;
  if (arm && arm != pip->pi_armp) {
    cm_malloc_arm_piservp(deal, arm);
    serv = arm->piarm_cmpiservp;
  } else {
    cm_malloc_piservp(deal, pip);
    serv = pip->pi_cmpiservp;
  }
  if (!serv) return nullptr;
  serv->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
  serv->cmpiserv_flags |= CMO_SERV_INFO;
  return serv;
}

// A constant formula's value, checked against its INIT value on a live loan at EXTENDED.
double constant_value(cmop deal, pool *pip, exprp e, const std::string &text, bool has_init,
                      double init) {
  const double value = cm_eval_pool_expr_collatper(deal, pip, nullptr, e, -1);
  const double low = init * (init < 0 ? kInitHigh : kInitLow);
  const double high = init * (init < 0 ? kInitLow : kInitHigh);
  if (has_init && pip->pi_factor > 0.0 && pip->pi_factor != CMO_PI_UNSET_DBL &&
      (value < low || value > high))
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_PIEXPR_INIT, deal->deal_name.c_str(),
                      pip->pi_pnum, text.c_str(), value, init);
  return value;
}

// The current payment's own rules: an earlier formula is reported (deal file, EXTENDED) and
// replaced; a loan with an amortisation formula cannot keep one (MODERATE). False when the new
// formula is dropped.
bool curpmt_rules(cmop deal, pool *pip, cmpiserv &serv) {
  owned_expr old{serv.cmpiserv_expr_curpmt};
  serv.cmpiserv_expr_curpmt = nullptr;
  if (old.e && deal->rec_file_kind == CMO_PARSE_DEAL_FILE)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_PIEXPR_DUP_CURPMT,
                      deal->deal_name.c_str(), pip->pi_pnum);
  if (!serv.cmpiserv_expr_amort) return true;
  cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_PIEXPR_CURPMT_AMORT);
  return false;
}

// The amortisation record keeps a copy of the current payment's formula text, which a rebuild
// of the loan's amortisation restores; a later CURPMT formula replaces it.
void keep_curpmt_text(cmop deal, cmpiserv &serv, const std::string &text) {
  if (!serv.cmpiserv_amortp) serv.cmpiserv_amortp = cmo_alloc_record<amort_info>(deal);
  if (!serv.cmpiserv_amortp) return;
  cmo_release(deal, serv.cmpiserv_amortp->curpmt_text);
  serv.cmpiserv_amortp->curpmt_text = cmo_copy_text(deal, text.c_str());
}

// A PIKRATE formula lives in the payment-in-kind record (made when missing) of the record that
// keeps formulas, in place of an earlier one. It neither marks the servicing record as holding
// formulas nor makes the schedule variable: only the rate fraction of each period (code 19)
// reads it. Returns its starting value: INIT when given, else the formula evaluated now.
double keep_pik_formula(cmop deal, pool *pip, pi_arm *arm, owned_expr &f, bool has_init,
                        double init) {
  cmpiserv *serv = keeping_record(deal, pip, arm);
  cmo_pik *pik = serv ? cm_make_pik(deal, serv) : nullptr;
  if (!pik) return has_init ? init : 0.0;
  free_expr_slot(pik->pik_rate_expr);
  pik->pik_rate_expr = f.release();
  cm_check_loan_formula_refs(deal, pik->pik_rate_expr, kKinds[CMO_PIEXPR_PIKRATE].name, pip,
                             CMO_BARRED_ALL);
  if (has_init) return init;
  return cm_eval_pool_expr_collatper(deal, pip, nullptr, pik->pik_rate_expr, -1);
}

// Keeps a run-time formula (written as `text`); returns its starting value.
double keep_formula(cmop deal, pool *pip, pi_arm *arm, int32_t kind, owned_expr &f,
                    const std::string &text, bool has_init, double init) {
  const kind_rule &k = kKinds[kind];
  if (kind == CMO_PIEXPR_PIKRATE) return keep_pik_formula(deal, pip, arm, f, has_init, init);
  cmpiserv *serv = keeping_record(deal, pip, arm);
  if (!serv) return has_init ? init : 0.0;
  if (kind == CMO_PIEXPR_CURPMT && !curpmt_rules(deal, pip, *serv)) return has_init ? init : 0.0;
  if (kind == CMO_PIEXPR_DRAW_ADDITIONAL) serv->cmpiserv_flags |= CMO_SERV_DRAW_PCT_ORIGBAL;
  if (kind == CMO_PIEXPR_DRAW) serv->cmpiserv_flags &= ~CMO_SERV_DRAW_PCT_ORIGBAL;
  char *&slot = serv->*k.field;
  free_expr_unlink(slot);
  slot = f.release();
  serv->cmpiserv_flags |= CMO_SERV_HAS_FORMULA;
  if (kind == CMO_PIEXPR_CURPMT) keep_curpmt_text(deal, *serv, text);
  if (k.var_schedule && cm_symbl_check_in_expr(deal, 1, slot))
    serv->cmpiserv_flags |= CMO_SERV_VAR_SCHEDCF;
  cm_check_loan_formula_refs(deal, slot, k.name, pip,
                             draw_kind(kind) ? CMO_BARRED_FROM_CURPMT : CMO_BARRED_ALL);
  if (has_init) return init;
  return k.unset_start ? CMO_PI_UNSET_DBL : cm_eval_pool_expr_collatper(deal, pip, nullptr, slot, -1);
}

double formula_value(cmop deal, pool *pip, pi_arm *arm, int32_t kind) {
  char *start = deal->rec_cursor;
  bool has_init = false;
  double init = 0.0;
  owned_expr f{cm_pars_formula_with_init(deal, &has_init, &init)};
  if (ignored_by_settings(deal, kind)) return kKinds[kind].n_value;
  if (kind == CMO_PIEXPR_CURPMT && curpmt_ignored(deal)) return has_init ? init : 0.0;
  std::string text(start, deal->rec_cursor);
  text = text.substr(0, text.find(" INIT"));
  if (expr_is_constant(f.e)) return constant_value(deal, pip, f.e, text, has_init, init);
  return keep_formula(deal, pip, arm, kind, f, text, has_init, init);
}

} // namespace

const char *cm_piexpr_kind_name(int32_t kind) {
  return kind >= 0 && kind < CMO_PIEXPR_NKINDS ? kKinds[kind].name : "";
}

double pars_dbl_or_piexpr(cmop deal, pool *pip, pi_arm *arm, int32_t kind, int32_t, int32_t) {
  if (kind < 0 || kind >= CMO_PIEXPR_NKINDS) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PIEXPR_BAD_KIND, deal->deal_name.c_str(),
               pip->pi_pnum);
    return 0.0;
  }
  pars_skip_blanks(deal);
  const char c = *deal->rec_cursor;
  if (c == '(') return formula_value(deal, pip, arm, kind);
  if (c == 'N') return kKinds[kind].n_value; // the word stays under the cursor
  double value = pars_dbl(deal);
  if (ignored_by_settings(deal, kind)) return kKinds[kind].n_value;
  // A payment reset period below 0.1 takes the interest reset frequency of the loan's ARM; a
  // loan without an ARM record keeps the number as written.
  if (kind == CMO_PIEXPR_PAYM_RESETPER && value < kLeastPaymResetper && pip->pi_armp)
    value = pip->pi_armp->piarm_intreset_freq;
  return value;
}

double cm_pars_loan_value(cmop deal, pool *pip, pi_arm *arm, int32_t kind) {
  pars_skip_blanks(deal);
  const bool n_value = *deal->rec_cursor == 'N';
  const double value = pars_dbl_or_piexpr(deal, pip, arm, kind, 0, 0);
  if (n_value) {
    skip_past_end_of_tkn(deal);
    pars_skip_blanks(deal);
  }
  return value;
}
