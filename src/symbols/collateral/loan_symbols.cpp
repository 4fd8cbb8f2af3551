// The dispatch of LOAN(), POOL() and ASSET() and the loan-level current month.
#include "symbols/collateral/loan_symbols.h"

#include "deal/errors/graded_errors.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "parser/collateral/cur_age_at_pars.h"
#include "parser/front/arg_types.h"
#include "symbols/collateral/simple_loan_symbols.h"
#include "symbols/collateral/term_symbols.h"
#include "symbols/functions/deal_callbacks.h"

const char CMO_MSG_LOAN_CONTEXT[] =
    "%s(\"%s\") can be used only in collateral-context expressions.";

namespace {

constexpr int32_t kSimpleEnd = 58;
constexpr int32_t kLastAttribute = 183;
constexpr int32_t kFirstForbForm = 36, kLastForbForm = 39;
constexpr uint8_t kPrefunded = 4;

int32_t unset_to_zero(int32_t &field) {
  if (field == CMO_PI_UNSET_INT) field = 0;
  return field;
}

int32_t positive_part(int32_t d) { return d > 0 ? d : 0; }

// The loan's age at parse plus the periods projected, moved on by its prefunding term or by the
// months the collateral is older than the loan's age at issue.
double loan_month(cmop deal, pool *pip, const mb_work *w) {
  const int32_t a = cm_cur_age_at_pars(deal, pip) + (w ? w->fx.w_per : 0);
  if (pip->pi_cmop) return a;
  const int32_t age = deal->syms.coll_age;
  if (w) {
    if (w->fx.w_prefund_pers > 0) return a + pip->pi_prefund_mos;
    return a + positive_part(age - w->fx.w_age_since_issue);
  }
  if (pip->pi_gtpm_kind == kPrefunded && pip->pi_prefund_mos > 0) return a + pip->pi_prefund_mos;
  return a + positive_part(age - unset_to_zero(pip->pi_age_since_issue));
}

const char *function_name(cmop deal, int32_t fcncode) {
  const cmo_deal_names &n = cm_deal_names(deal);
  return fcncode >= 0 && fcncode < n.n_fcn_names ? n.fcn_names[fcncode] : "LOAN";
}

double bad_index(cmop deal, int32_t index) {
  if (cm_thread_get_cmoerrp(deal)->errchk_level >= 0)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BAD_LOAN_ARG, index);
  return 0.0;
}

double not_yet(cmop deal, int32_t index) {
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LOAN_NOT_SUPPORTED, cm_pool_symname(index));
  return 0.0;
}

} // namespace

double cmo_eval_pool_symnames(cmop deal, exprp, int32_t fcncode, int32_t contributed,
                              int32_t index, const double *, int32_t nargs) {
  pool *pip = deal->front.cur_pip;
  if (!pip) {
    // Muted messages come back here: without a loan there is no value but 0.
    if (cm_thread_get_cmoerrp(deal)->errchk_level >= 0)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LOAN_CONTEXT, function_name(deal, fcncode),
                 cm_pool_symname(index));
    return 0.0;
  }
  mb *block = deal->front.cur_loan_mbp;
  if (index >= 1 && index < kSimpleEnd) {
    // The forbearance items take a method and recovery type as arguments in their own forms.
    if (nargs > 0 && index >= kFirstForbForm && index <= kLastForbForm) return not_yet(deal, index);
    return cmo_eval_simple_pool_symnames(deal, index, contributed, pip, block);
  }
  const mb_work *work = cm_loansym_run_context(deal, block) ? block->mb_workp : nullptr;
  if (index == CMO_POOLSYM_LOAN_MONTH) return loan_month(deal, pip, work);
  if (index == CMO_POOLSYM_REMTERM) return cm_loansym_remterm(deal, pip, work);
  if (index == CMO_POOLSYM_FREQ) return cm_loansym_freq(deal, pip, work);
  if (index > kSimpleEnd && index <= kLastAttribute) return not_yet(deal, index);
  return bad_index(deal, index);
}
