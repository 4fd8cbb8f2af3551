// Derivation of a block's default make-whole definition from a MAKE_WHOLE_AMT call.
#include "parser/front/make_whole_default.h"

#include <cstdio>

#include "deal/items/make_whole.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/front_state.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/parse_cursor.h"
#include "util/calendar.h"

namespace {

// The earliest date a derived definition may carry.
constexpr int32_t kFirstDerivedDate = 20010101;

struct mwa_args {
  int32_t blockno, cftype, months_expr, amount_expr;
};

// Reads the four rewritten numbers from `argstart`; the cursor is put back.
mwa_args read_args(cmop deal, char *argstart) {
  char *const saved = deal->rec_cursor;
  deal->rec_cursor = argstart;
  mwa_args a{};
  a.blockno = pars_longint(deal);
  pars_exact_char(deal, ',');
  a.cftype = pars_longint(deal);
  pars_exact_char(deal, ',');
  a.months_expr = pars_longint(deal);
  pars_exact_char(deal, ',');
  a.amount_expr = pars_longint(deal);
  deal->rec_cursor = saved;
  return a;
}

// The current date moved on by the months the expression gives at that date, with the
// define-variables computed afresh.
int32_t date_after_months(cmop deal, char *expr) {
  cm_front_sticky_level(deal, CMO_STICKY_RECOMPUTE);
  const int32_t months = static_cast<int32_t>(cm_eval_expr(deal, expr));
  return addmo_yyyymmdd(deal->curdate, months);
}

// Puts the deal's current date back on every way out of the evaluation.
struct saved_curdate {
  cmop deal;
  int32_t date;
  ~saved_curdate() {
    cm_front_sticky_level(deal, CMO_STICKY_RECOMPUTE);
    deal->curdate = date;
  }
};

} // namespace

void cm_derive_info_mwap(cmop deal, char *argstart) {
  const mwa_args a = read_args(deal, argstart);
  if (cm_blockno_mwap(deal, a.blockno)) return;
  const int32_t start = deal->clock.clock_first_paydate >= 1 ? deal->clock.clock_first_paydate
                                                             : deal->clock.first_paydate;
  if (start < 1) return;
  char **tab = deal->items.arg_expr_tab;
  if (!tab || a.months_expr < 1 || a.months_expr > deal->items.arg_expr_n || a.amount_expr < 1 ||
      a.amount_expr > deal->items.arg_expr_n)
    return;
  int32_t first, second;
  {
    saved_curdate keep{deal, deal->curdate};
    deal->curdate = start;
    first = date_after_months(deal, tab[a.months_expr]);
    deal->curdate = addmo_yyyymmdd(start, 1);
    second = date_after_months(deal, tab[a.months_expr]);
  }
  if (first != second || first < kFirstDerivedDate) return;
  char name[32];
  std::snprintf(name, sizeof name, "DEFAULT_MWA_%d", a.blockno);
  int created = 0;
  mwap m = cm_name_mwap(deal, name, 1, &created);
  if (!m || !created) return;
  m->mwa_blockno = a.blockno;
  m->mwa_date = first;
  m->mwa_cftype = a.cftype;
  m->mwa_derived = 1;
  m->mwa_expr = cm_pars_expr_str(deal, tab[a.amount_expr]);
}
