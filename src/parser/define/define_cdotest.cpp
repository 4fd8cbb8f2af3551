// DEFINE CDOTEST (see parser/define/define_cdotest.h).
#include "parser/define/define_cdotest.h"

#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/cdo_tests.h"
#include "deal/items/item_records.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "expr/parseval.h"
#include "parser/define/define_names.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/sections/group_refs.h"

// Reads one collateral test definition into a group's test table. The quoted name becomes a code,
// the code and the group number select the table entry, and the formula after "=" is stored there.
// The result is that of the formula's terminator check, or 0 when an earlier step fails.
const char CMO_MSG_CDOTEST_TWICE[] = "CDOTEST \"%s\" for group %d already defined";

int cm_pars_define_cdotest(cmop deal) {
  const std::string name = cm_pars_define_quoted(deal);
  const int32_t code = cm_cdotest_name_code(deal, name.c_str());
  if (code < 0) return 0;
  pars_skip_blanks(deal);
  const int32_t no = cm_pars_maybe_group(deal);
  if (!cm_resolve_groupno(deal, no)) return 0;
  cmo_cdotest *entry = cm_group_cdotestp(deal, no, code, 0, 1);
  if (!entry) return 0;
  // A set name marks the entry as in use; a newly made entry has to have none, or it would be
  // reported as a redefinition.
  if (entry->cdotest_name) {
    // A redefinition replaces the test; it is reported at MODERATE.
    cm_clear_cdotest(deal, entry);
    if (cm_errchk_applies(deal, CMO_ERRCHK_MODERATE))
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_CDOTEST_TWICE, name.c_str(), no);
  }
  entry->cdotest_type = code;
  // The name is taken from the deal's table by code, because the local string ends with this call.
  entry->cdotest_name = deal->items.records.cdotest_names[code];
  cm_set_cdotest_ref(deal, no, code);
  pars_skip_blanks(deal);
  if (!pars_exact_char(deal, '=')) return 0;
  entry->cdotest_expr = cm_pars_define_formula(deal);
  return cm_pars_end_expr(deal);
}
