// Seams of the deal debugger (see debugger_seams.h).
#include "payment/rules/debugger_seams.h"

#include "deal/errors/not_supported.h"
#include "deal/items/payrules.h"
#include "parser/rules/rule_records.h"
#include "payment/rules/debug_names.h"

// Each debugger service here raises a not-supported error that names itself. The window check does
// so just for a deal with dbg_on set, so other deals get 0 and run on untraced.
int cm_dbg_window_open(cmop deal) {
  if (!deal->hdr.predefined.dbg_on) return 0;
  cm_not_supported(deal, "Deal debugger trace window", "cm_dbg_window_open");
  return 0;
}

void cmo_dbg_io(cmop deal, int, char *) {
  cm_not_supported(deal, "Deal debugger output", "cmo_dbg_io");
}

void cm_enter_or_expr(cmop deal) {
  cm_not_supported(deal, "Deal debugger pause", "cm_enter_or_expr");
}

// The keyword table is matched by its address, so a copy of a table would get the Pay label.
void cm_display_payrule(cmop deal, const prp *record, const char *const *names) {
  const char *label = names == when_list      ? "    When"
                      : names == from_list    ? "    From"
                      : names == subject_list ? "    Subject to"
                                              : "    Pay";
  std::string text = cm_payrule_text(deal, record, names, label);
  // An empty text is skipped, so it raises no error.
  if (!text.empty()) cmo_dbg_io(deal, 0, text.data());
}
