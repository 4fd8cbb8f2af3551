// The currency checks of the group tree (see parser/validation/group_currencies.h).
#include "parser/validation/group_currencies.h"

#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "parser/validation/group_tree.h"
#include "deal/runstate/forex.h"

// Reports currency conflicts in the group tree as fatal errors. One check compares a subset group
// with the ground groups found under it; the other is a reset and collect pair for the tree walk,
// whose collect step sees one parent and one child at a time. Currencies are compared as record
// pointers, so two groups agree when both resolve to the same record.
const char CMO_MSG_SUBSET_CURRENCY[] =
    "SUBSET %s and GROUND %s must have same currency designation";
const char CMO_MSG_CURRENCY_COLLECT[] =
    "CURR_EXCHANGE_RATE [%s,%s] required to collect CF from %s to %s";

namespace {

// The deal's rates as of its latest file.
constexpr int32_t kLatestRates = 4;

const char *code_of(const currency_rec *c) { return c && c->code ? c->code : ""; }

} // namespace

void cm_check_subset_group_currency(cmop deal, const group *g) {
  const currency_rec *own = cm_group_currency(deal, g);
  for (int32_t no = 0; no <= deal->top_groupno; ++no) {
    const group *ground = cm_group_at(deal, no);
    if (!ground || ground == g || !cm_group_is_ground(ground)) continue;
    if (!cm_group_is_in_groupX(deal, no, g->gp_no, 1)) continue;
    if (cm_group_currency(deal, ground) == own) continue;
    const std::string subset = cm_group_full_name(deal, g);
    const std::string name = cm_group_full_name(deal, ground);
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SUBSET_CURRENCY, subset.c_str(), name.c_str());
  }
}

// Nothing to clear: the collect step keeps no running state in the groups.
void cm_resetg_currency_qa(cmop, group *) {}

void cm_collectg_currency_qa(cmop deal, group *parent, group *child) {
  currency_rec *to = cm_group_currency(deal, parent);
  currency_rec *from = cm_group_currency(deal, child);
  if (to == from) return;
  // A result of 0.0 means no known rate. The lookup takes the child's currency first, while the
  // message prints the parent's code first.
  if (cm_deal_forex_exchange_rate_known(deal, from, to, kLatestRates) != 0.0) return;
  const std::string child_name = cm_group_full_name(deal, child);
  const std::string parent_name = cm_group_full_name(deal, parent);
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CURRENCY_COLLECT, code_of(to), code_of(from),
             child_name.c_str(), parent_name.c_str());
}
