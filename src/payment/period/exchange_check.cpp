// The end-of-period check of MACR exchanges (see exchange_check.h).
#include "payment/period/exchange_check.h"

#include <cmath>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/input/macros.h"
#include "deal/items/classes.h"
#include "deal/items/combine_exchanges.h"
#include "deal/items/exchanges.h"
#include "deal/items/lookups.h"
#include "deal/items/tolerances.h"
#include "parser/define/define_exchange.h"
#include "parser/front/tolerance_values.h"
#include "util/error_record.h"

const char CMO_MSG_EXCHANGE_DO_QA[] = "#_DO_EXCHANGE_QA";

namespace {

// Tranches of this kind count in the interest and principal sums but not in the balance sums.
constexpr int8_t kNoBalanceKind = 2;

constexpr char kCombineNote[] =
    ".  If this is not a MACR EXCHANGE, add a keyword before COMBINE_CLASSES indicating the "
    "nature of the COMBINE_CLASSES structure";

// The exclusion bits of WRAPPED: INT leaves out the interest test, PRINC the principal and
// balance tests, CF both.
constexpr int32_t kNoInterestTest = 1;
constexpr int32_t kNoPrincipalTests = 2;

// A side's interest, principal and balance of the period, each tranche by its share.
struct side_sums {
  double interest = 0.0;
  double principal = 0.0;
  double balance = 0.0;
  std::string names; // "\"A1\" + \"A2\""
};

// False when a tranche number named no tranche and the error came back.
bool sum_side(cmop deal, const std::vector<int32_t> &trnos, const std::vector<double> &shares,
              side_sums &s) {
  for (size_t i = 0; i < trnos.size(); ++i) {
    const trp t = cmo_trancheno_p(deal, trnos[i]);
    if (!t) return false;
    const double share = i < shares.size() ? shares[i] : 1.0;
    s.interest += t->t_int * share;
    s.principal += t->t_prin * share;
    if (t->t_kind != kNoBalanceKind) s.balance += t->t_bal * share;
    if (!s.names.empty()) s.names += " + ";
    s.names += std::string("\"") + cm_longname(&t->t_name) + "\"";
  }
  return true;
}

// The exchange is the one a class tree other than the first stands for at its root.
bool of_combine_class(cmop deal, const cmo_exchange *x) {
  const cmo_items &it = deal->items;
  for (int32_t i = 1; i < it.cmo_ntop_classes; ++i)
    if (it.cmo_vtop_classes[i] && it.cmo_vtop_classes[i]->class_exchange == x) return true;
  return false;
}

void test_one(cmop deal, int32_t level, const char *what, double second, double first,
              const side_sums &l, const side_sums &r, bool combine, double tolerance) {
  if (!(std::fabs(second - first) >= tolerance)) return;
  char amounts[128];
  std::snprintf(amounts, sizeof amounts, " \"%s\" mismatch: %13.2f <> %13.2f", what, second, first);
  std::string text = "MACR EXCHANGE " + l.names + " = " + r.names + amounts;
  if (combine) text += kCombineNote;
  cm_graded_errdief(deal, level, "%s", text.c_str());
}

bool open_macr(const cmop deal, const cmo_exchange *x) {
  return x && x->xd_kind == CMO_EXCHANGE_PLAIN && (x->xd_date == 0 || deal->curdate < x->xd_date);
}

} // namespace

int cm_exchange_check_on(cmop deal) {
  return cm_get_macro_by_name(deal, CMO_MSG_EXCHANGE_DO_QA, 0) != nullptr;
}

std::vector<cmo_exchange *> cm_check_exchanges(cmop deal) {
  std::vector<cmo_exchange *> list;
  for (cmo_exchange *x = deal->pseudo.cmo_exchange_list; x; x = x->xd_next) list.push_back(x);
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next)
    if (c->class_ncombine > 0) list.push_back(cm_get_exchange_from_combine_class(deal, c));
  return list;
}

void cm_check_exchange_cf(cmop deal) {
  const int32_t level = deal->parent ? CMO_ERRCHK_EXTENDED : CMO_ERRCHK_MODERATE;
  if (!cm_errchk_applies(deal, level)) return;
  const std::vector<cmo_exchange *> list = cm_check_exchanges(deal);
  if (list.empty()) return;
  const double tolerance = cm_deal_tolerance(deal, CMO_TOL_EXCHANGE);
  for (const cmo_exchange *x : list) {
    if (!open_macr(deal, x)) continue;
    const bool combine = of_combine_class(deal, x);
    side_sums l, r;
    if (!sum_side(deal, x->xd_vleft, x->xd_vleft_share, l)) return;
    if (!sum_side(deal, x->xd_vright, x->xd_vright_share, r)) return;
    if (!(x->xd_wrapped & kNoInterestTest))
      test_one(deal, level, "interest", l.interest, r.interest, l, r, combine, tolerance);
    if (x->xd_wrapped & kNoPrincipalTests) continue;
    test_one(deal, level, "principal", l.principal, r.principal, l, r, combine, tolerance);
    test_one(deal, level, "balance", l.balance, r.balance, l, r, combine, tolerance);
  }
}
