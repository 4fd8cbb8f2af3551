// Loan-status rows: counts and months as integers, balances as numbers or, in a deal running
// with actual loan status, as one formula giving both balances.
#include "parser/features/loanstat_buckets.h"

#include "deal/items/symvar_table.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"

const char CMO_ACTLOANSTAT_VARNAME[] = "#DEAL_WITH_ACTLOANSTAT";

namespace {

constexpr int32_t kPlainRowWidth = 6;

// The deal's "#DEAL_WITH_ACTLOANSTAT" variable when the deal defines it, else NULL.
symvar *actloanstat_var(cmop deal) {
  const int32_t slot = cm_symvar_lookup(deal, CMO_ACTLOANSTAT_VARNAME);
  return slot < 0 ? nullptr : cm_symvar_entry(deal, slot);
}

// The formula at the cursor evaluated with the variable at 0 (the balance) and at 1 (the actual
// balance). The variable is 0 again afterwards, also when the evaluation raises.
void read_both_balances(cmop deal, symvar *var, cmo_loanstat_bucket *bucket) {
  exprp expr = cm_pars_expr_full(deal, nullptr, nullptr, 1, 0, 0);
  struct Reset {
    symvar *v;
    exprp &e;
    ~Reset() {
      v->sv_value = 0.0;
      free_expr_slot(e);
    }
  } reset{var, expr};
  var->sv_value = 0.0;
  bucket->balance = cm_eval_expr(deal, expr);
  var->sv_value = 1.0;
  bucket->actual_balance = cm_eval_expr(deal, expr);
  pars_skip_blanks(deal);
  if (!pars_maybe_char(deal, ';')) pars_maybe_char(deal, ',');
}

} // namespace

void cm_read_loanstat_fields(cmop deal, cmo_loanstat_bucket *bucket, int32_t n) {
  *bucket = cmo_loanstat_bucket{};
  if (!pars_data_remains(deal) || pars_maybe_word(deal, "NA")) return;
  bucket->count = pars_longint(deal);
  pars_skip_blanks(deal);
  bucket->months = pars_longint(deal);
  pars_skip_blanks(deal);
  symvar *var = n <= kPlainRowWidth && cm_pars_starting_expr(deal) ? actloanstat_var(deal) : nullptr;
  if (var) {
    read_both_balances(deal, var, bucket);
  } else {
    bucket->balance = pars_dbl(deal);
    bucket->actual_balance = bucket->balance;
  }
  pars_skip_blanks(deal);
  bucket->amount = pars_dbl(deal);
  pars_skip_blanks(deal);
  bucket->number = pars_longint(deal);
  pars_skip_blanks(deal);
  bucket->rate = static_cast<float>(pars_dbl(deal));
  if (n <= kPlainRowWidth) return;
  pars_skip_blanks(deal);
  bucket->actual_balance = pars_dbl(deal);
  for (int32_t field = 8; field <= n; ++field) {
    pars_skip_blanks(deal);
    pars_dbl(deal);
  }
}
