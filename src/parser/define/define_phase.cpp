// DEFINE PHASE and the phase-name reader (see parser/define/define_phase.h).
#include "parser/define/define_phase.h"

#include <memory>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/phases.h"
#include "deal/record/deal_alloc.h"
#include "parser/define/define_names.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"

// Reads the phase records of a deal and keeps what they give in one phase table per deal, made on
// first use. The keyword after PHASE picks the path: a transfer rule between two phases, or a list
// of names, flagged or plain. Both paths read names through the same reader, which looks a name up
// and, only for lists, may add it. Phases named in a transfer must therefore have been created by
// an earlier record.
const char CMO_MSG_PHASE_UNKNOWN[] = "PHASE name \"%s\" not defined yet";
const char CMO_MSG_PHASE_TOO_MANY[] = "Too many PHASES defined, max allowed %d";
const char CMO_MSG_PHASE_TOO_LONG[] = "PHASE name too long, max %d char allowed -- \"%s...\"";
const char CMO_MSG_PHASE_TRAILING[] = "Unknown info in DEFINE PHASE ...";

namespace {

constexpr int32_t kPrefixThenToken = 1;

enum : int32_t { kName, kTransfer, kBalanceAsInterest };
const char *const phase_keyword_list[] = {
    "NAME",                // kName (also when no keyword follows)
    "TRANSFER",            // kTransfer
    "BALANCE_AS_INTEREST", // kBalanceAsInterest
    nullptr,
};

cmo_phase_table &phase_table(cmop deal) {
  auto &slot = deal->define.phases;
  if (!slot) slot.reset(std::make_unique<cmo_phase_table>().release());
  return *slot;
}

// Names to the end of the record, each created when new; BALANCE_AS_INTEREST flags them.
void pars_names(cmop deal, bool balance_as_interest) {
  // A name already in the table is not an error here: it keeps its index, and BALANCE_AS_INTEREST
  // then flags the existing phase. No path in this loop clears the flag.
  while (pars_data_remains(deal)) {
    const int32_t i = cm_pars_phase_name(deal, 1);
    if (i < 0) return;
    if (balance_as_interest) phase_table(deal).phases[static_cast<size_t>(i)]->balance_as_interest = 1;
  }
}

void pars_transfer(cmop deal) {
  cmo_phase_table &table = phase_table(deal);
  table.transfers.emplace_back();
  const size_t at = table.transfers.size() - 1;
  pars_skip_blanks(deal);
  if (!pars_exact_word(deal, "FROM")) return;
  const int32_t from = cm_pars_phase_name(deal, 0);
  pars_skip_blanks(deal);
  if (from < 0 || !pars_exact_word(deal, "TO")) return;
  const int32_t to = cm_pars_phase_name(deal, 0);
  pars_skip_blanks(deal);
  if (to < 0 || !pars_exact_char(deal, '=')) return;
  cmo_phase_transfer &t = table.transfers[at];
  t.from = from;
  t.to = to;
  t.cond = cm_pars_define_formula(deal);
  // The formula reader leaves its terminator unread, so it is taken here before the check for
  // trailing text.
  cm_pars_end_expr(deal);
  if (pars_data_remains(deal)) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_PHASE_TRAILING);
}

} // namespace

int32_t cm_pars_phase_name(cmop deal, int create) {
  cmo_phase_table &table = phase_table(deal);
  const std::string name = cm_pars_define_quoted(deal);
  // The search comes before the limits, so an existing name is still found when the table is full.
  for (const auto &p : table.phases)
    if (p->name == name) return p->index;
  const int32_t n = static_cast<int32_t>(table.phases.size());
  if (!create) return cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PHASE_UNKNOWN, name.c_str()), -1;
  if (n >= CMO_MAX_PHASES)
    return cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PHASE_TOO_MANY, CMO_MAX_PHASES), -1;
  if (static_cast<int32_t>(name.size()) > CMO_MAX_PHASE_NAME)
    return cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PHASE_TOO_LONG, CMO_MAX_PHASE_NAME,
                      name.c_str()),
           -1;
  auto phase = std::make_unique<cmo_phase>();
  phase->name = name;
  // The index is the table size before the append, so it equals the phase's position: the first
  // phase gets 0, the third 2. Callers subscript the table with it, so phases must not be
  // reordered or removed.
  phase->index = n;
  table.phases.push_back(std::move(phase));
  return n;
}

void cm_pars_define_phase(cmop deal) {
  pars_skip_blanks(deal);
  // Without a keyword the choice falls back to kName, so a record may go straight to its quoted
  // names.
  switch (pars_ith_name_from_list2(deal, phase_keyword_list, 0, 0, kPrefixThenToken, kName)) {
  case kTransfer: pars_transfer(deal); break;
  case kBalanceAsInterest: pars_names(deal, true); break;
  default: pars_names(deal, false); break;
  }
}
