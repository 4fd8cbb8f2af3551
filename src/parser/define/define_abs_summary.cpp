// DEFINE ABS_SUMMARY_INFO (see parser/define/define_abs_summary.h).
#include "parser/define/define_abs_summary.h"

#include <cmath>
#include <cstdlib>

#include "deal/errors/graded_errors.h"
#include "deal/items/abssum_records.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/arg_types.h"
#include "parser/front/function_args.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"

// Attaches a formula to one ABS summary record of the deal. The parser reads the type and an
// optional item number between parentheses, then finds the record for that pair or adds one. The
// formula is stored in the record, whose empty expression slot is what marks it as still
// undefined.
const char CMO_MSG_ABSI_DEFINE_UNDECLARED[] =
    "define ABS_SUMMARY_INFO can't be used if ABS_SUMMARY_INFO is not declared in CDI";
const char CMO_MSG_ABSI_DEFINE_TWICE[] = "define ABS_SUMMARY_INFO(%s) twice not allowed";

namespace {

constexpr int32_t kAbsSummaryItemArg = 34;

} // namespace

void cm_pars_absi_define(cmop deal) {
  pars_skip_blanks(deal);
  if (!pars_exact_char(deal, '(')) return;
  pars_skip_blanks(deal);
  // The argument reader checks the item and writes its type number in its place.
  char *const start = deal->rec_cursor;
  if (cm_pars_args(deal, kAbsSummaryItemArg, 1) == CMO_ARG_FAIL) return;
  // The type number now stands where the argument text began, so the cursor goes back there for
  // pars_longint to read it.
  deal->rec_cursor = start;
  const int32_t type = pars_longint(deal);
  int32_t itemno = CMO_ABSI_DEAL;
  pars_skip_blanks(deal);
  if (pars_maybe_char(deal, ',')) {
    pars_skip_blanks(deal);
    // Sign and fraction are dropped, so ", -3.7" selects item 3; without a comma the item stays
    // CMO_ABSI_DEAL.
    itemno = static_cast<int32_t>(std::fabs(pars_dbl(deal)));
  }
  pars_skip_blanks(deal);
  if (!pars_exact_char(deal, ')')) return;
  pars_skip_blanks(deal);
  if (!pars_exact_char(deal, '=')) return;
  if (!deal->abssum || !deal->abssum->absi_section_seen) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_ABSI_DEFINE_UNDECLARED);
    return;
  }
  absip *rec = cm_find_abs_summary_info(deal, nullptr, type, itemno, 0);
  if (!rec) rec = cmo_add_absi_link(deal, type, itemno, -1, nullptr, nullptr);
  if (!rec) return;
  // The return comes before the assignment below, so the first formula is kept.
  if (rec->absi_define_expr) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_ABSI_DEFINE_TWICE,
               rec->absi_name ? rec->absi_name : "");
    return;
  }
  pars_skip_blanks(deal);
  rec->absi_define_expr =
      cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 0);
}
