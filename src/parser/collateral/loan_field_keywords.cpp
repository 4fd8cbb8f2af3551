// Loan-feature keywords (see parser/collateral/loan_field_keywords.h).
#include "parser/collateral/loan_field_keywords.h"

#include "parser/features/forbearance.h"
#include "parser/features/pik_info.h"
#include "parser/features/prefunding.h"
#include "parser/features/step_ups.h"

namespace {

// prefund_kind of the line after PREFUND (XPREFUND gives 1).
constexpr int32_t kPrefundFromIssue = 0;

} // namespace

// PREFUND n: counted from the deal's issue; the set-once check at the line's level.
void cm_kw_prefund(cmop deal, cm_pool_kw_line &l, int32_t) {
  if (l.c.prefund_kind) *l.c.prefund_kind = kPrefundFromIssue;
  cm_pars_prefund(deal, l.pip, 0, 1, l.c.late_level);
}

void cm_kw_arrearage(cmop deal, cm_pool_kw_line &l, int32_t) { cm_pars_arrearage_info(deal, l.pip); }

void cm_kw_deferint(cmop deal, cm_pool_kw_line &l, int32_t) { cm_pars_loan_deferint(deal, l.pip); }

void cm_kw_pik(cmop deal, cm_pool_kw_line &l, int32_t) { cm_pars_pik_info(deal, l.pip); }

void cm_kw_forbearance_amount(cmop deal, cm_pool_kw_line &l, int32_t) {
  cm_pars_forb_amount(deal, l.pip);
}
