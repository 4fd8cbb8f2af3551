// The servicing keywords of a collateral line (see parser/features/loan_servicing.h). Each one
// takes the loan's servicing record the way every writer does (made when missing, the SEASONED
// WALA mark cleared) and, when it stores servicing values, marks the record as holding them.
#include "parser/features/loan_servicing.h"

#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/definevar.h"
#include "deal/items/pool_keyword_table.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/symvar_table.h"
#include "parser/features/bd_combinations.h"
#include "parser/features/daycount_rates.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/symvar_names.h"

const char CMO_MSG_FREQ_TWICE[] = "FREQ set twice or too late";
const char CMO_MSG_BAD_PISERV_KEYWORD[] = "For deal %.200s loan %s  Bad PISERV keyword.";
const char CMO_MSG_LOANVAL_UNDEFINED[] = "\"%s\" is not defined";
const char CMO_MSG_LOANVAL_NOT_LOANVAL[] = "\"%s\" is not defined as LOANVAL";

namespace {

constexpr int32_t kMonthsPerYear = 12;

cmpiserv *marked(cmop deal, pool *pip) {
  cmpiserv *s = cm_get_piserv(deal, pip);
  if (s) s->cmpiserv_flags |= CMO_SERV_INFO;
  return s;
}

// MASTER_SERV [day count] [business-day rule] rate. Without conventions an ordinary section
// takes the servicing fee's day count and the pool's business-day code for the master fee.
void pars_master_serv(cmop deal, pool *pip, int section_flag) {
  cmpiserv *s = marked(deal, pip);
  int found = 0;
  std::unique_ptr<daycount> dc = cmo_pars_daycount(deal, pip, 0, &found);
  if (!s) return;
  if (found)
    s->cmpiserv_daycount_mast = std::move(dc);
  else if (section_flag && s->cmpiserv_daycount_servfee)
    s->cmpiserv_daycount_mast = cm_cpymalloc_daycount(deal, s->cmpiserv_daycount_servfee.get());
  found = 0;
  std::unique_ptr<businessday> bd = cmo_pars_businessday(deal, 0, &found);
  if (found)
    s->cmpiserv_mast_bdconv = bd ? static_cast<char>(bd->convention) : 0;
  else if (section_flag)
    s->cmpiserv_mast_bdconv = static_cast<char>(pip->pi_businessday);
  s->cmpiserv_master_serv = pars_dbl(deal);
}

// The record FREQ writes: a later ARM stage's own record when the loan uses NEXTSTAGE, else the
// loan's (none for monthly payments on a loan without a record, monthly being the default).
cmpiserv *freq_target(cmop deal, pool *pip, pi_arm *arm, int32_t per_year, bool &stage) {
  const cmpiserv *own = pip->pi_cmpiservp;
  stage = arm && arm != pip->pi_armp && own && (own->cmpiserv_flags & CMO_SERV_NEXTSTAGE);
  if (stage) {
    cm_malloc_arm_piservp(deal, arm);
    return arm->piarm_cmpiservp;
  }
  if (per_year == kMonthsPerYear && !own) return nullptr;
  return marked(deal, pip);
}

void pars_freq(cmop deal, pool *pip, pi_arm *arm) {
  const int32_t per_year = pars_freq_mos(deal, 0);
  if (per_year < 1) return; // an unknown word whose error came back
  bool stage = false;
  cmpiserv *s = freq_target(deal, pip, arm, per_year, stage);
  if (!s) return;
  s->cmpiserv_pmts_per_year = per_year;
  const auto months = static_cast<uint8_t>(kMonthsPerYear / per_year);
  if (!stage && s->cmpiserv_freqmos != 0 && s->cmpiserv_freqmos != months)
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_FREQ_TWICE);
  s->cmpiserv_freqmos = months;
  if (deal->coll.max_freq_months < months) deal->coll.max_freq_months = months;
}

// LOANVAL name = formula: the formula's value for a STATIC or a LOANVAL collateral variable.
// Storing the value for the loan needs the LOANVAL stores, which are not built yet.
void pars_loanval(cmop deal, pool *pip) {
  pars_skip_blanks(deal);
  const int32_t len = cm_varname_len(deal, deal->rec_cursor);
  const std::string name(deal->rec_cursor, static_cast<size_t>(len));
  deal->rec_cursor += len;
  pars_exact_char(deal, '=');
  cm_pars_eval_free_expr(deal);
  cm_pars_end_expr(deal);
  const symvar *var = cm_symvar_entry(deal, cm_symvar_lookup(deal, name.c_str()));
  const definevar *dv = var ? var->sv_definevar : nullptr;
  if (!dv) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LOANVAL_UNDEFINED, name.c_str());
    return;
  }
  const bool loanval = dv->kind == CMO_DEFVAR_COLLAT && dv->subkind == CMO_COLLAT_LOANVAL;
  if (dv->kind != CMO_DEFVAR_STATIC && !loanval) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LOANVAL_NOT_LOANVAL, name.c_str());
    return;
  }
  if (loanval) cm_get_piserv(deal, pip);
  cm_not_supported(deal, "LOANVAL", name.c_str());
}

} // namespace

void pars_piserv(cmop deal, pool *pip, pi_arm *arm, int section_flag, int32_t code) {
  pars_skip_blanks(deal);
  switch (code) {
  case CMO_PK_VAR_SCHEDCF:
    if (cmpiserv *s = cm_get_piserv(deal, pip)) s->cmpiserv_flags |= CMO_SERV_VAR_SCHEDCF;
    return;
  case CMO_PK_MASTER_SERV:
    pars_master_serv(deal, pip, section_flag);
    return;
  case CMO_PK_TRUSTEE:
    if (cmpiserv *s = marked(deal, pip)) s->cmpiserv_trustee = pars_dbl(deal);
    return;
  case CMO_PK_ACCRUAL_LAG:
    if (cmpiserv *s = marked(deal, pip)) s->cmpiserv_accrual_lag = pars_longint(deal);
    return;
  case CMO_PK_INIT_SURV_FACTOR:
    if (cmpiserv *s = marked(deal, pip)) s->cmpiserv_init_surv_factor = pars_dbl(deal);
    return;
  case CMO_PK_FREQ:
    pars_freq(deal, pip, arm);
    return;
  case CMO_PK_LOANVAL:
    pars_loanval(deal, pip);
    return;
  default:
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BAD_PISERV_KEYWORD, deal->deal_name.c_str(),
               pip->pi_pnum);
  }
}
