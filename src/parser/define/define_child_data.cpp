// DEFINE DEAL_DATA_FROM_CHILD (see parser/define/define_child_data.h).
#include "parser/define/define_child_data.h"

#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/entity_names.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "parser/define/define_names.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/sections/group_refs.h"

// Records which child deal supplies deal data, either for the whole deal or group by group. The
// entry point looks for the word GROUP and hands the rest of the record to one of two helpers.
// Both work on the same mode field of the deal, which carries over from record to record and
// decides whether a new record is a first use, a duplicate or a conflict. The deal-wide name is
// kept in group 0.
const char CMO_MSG_DDFC_DUPLICATE[] =
    "For deal %.200s: Duplicated DEFINE DEAL_DATA_FROM_CHILD \"%s\"";
const char CMO_MSG_DDFC_WITH_GROUPS[] =
    "For deal %.200s: DEFINE DEAL_DATA_FROM_CHILD \"%s\" could not be combined with DEFINE "
    "DEAL_DATA_FROM_CHILD for GROUP";
const char CMO_MSG_DDFC_WITH_AUTO[] =
    "For deal %.200s: DEFINE DEAL_DATA_FROM_CHILD GROUP xxx could not be combined with DEFINE "
    "DEAL_DATA_FROM_CHILD GROUP AUTO";
const char CMO_MSG_DDFC_GROUP_DUPLICATE[] =
    "For deal %.200s: Duplicated DEFINE DEAL_DATA_FROM_CHILD for %s ";

namespace {

const char *dealname(cmop deal) { return deal->deal_name.c_str(); }

void deal_wide(cmop deal, uint8_t &mode) {
  group *g0 = cm_resolve_groupno(deal, 0);
  if (!g0) return;
  const std::string child = cm_pars_define_quoted(deal);
  if (mode == CMO_DDFC_DEAL && !g0->deal_data_child_name.empty()) {
    // The old name is copied before it is cleared because the report still needs its text.
    const std::string old = g0->deal_data_child_name;
    g0->deal_data_child_name.clear();
    cm_define_report(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_DDFC_DUPLICATE, dealname(deal), old.c_str());
  }
  g0->deal_data_child_name = child;
  if (mode == CMO_DDFC_GROUPS || mode == CMO_DDFC_AUTO) {
    // The conflicting deal-wide name is withdrawn again, but the mode becomes deal-wide. After
    // GROUP 1 "A" then "B", B is dropped, and a following "C" is stored without a report.
    g0->deal_data_child_name.clear();
    mode = CMO_DDFC_DEAL;
    cm_define_report(deal, CMO_ERRCHK_MODERATE, CMO_MSG_DDFC_WITH_GROUPS, dealname(deal), child.c_str());
    return;
  }
  mode = CMO_DDFC_DEAL;
}

void per_group(cmop deal, uint8_t &mode) {
  if (mode == CMO_DDFC_DEAL) {
    // A group record overrides an earlier deal-wide one: the mode is reset and group 0's name
    // removed, then the record is read as usual.
    mode = CMO_DDFC_NONE;
    group *g0 = cm_group_at(deal, 0);
    if (g0 && !g0->deal_data_child_name.empty()) {
      const std::string old = g0->deal_data_child_name;
      g0->deal_data_child_name.clear();
      cm_define_report(deal, CMO_ERRCHK_MODERATE, CMO_MSG_DDFC_WITH_GROUPS, dealname(deal), old.c_str());
    }
  }
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "AUTO")) {
    if (mode == CMO_DDFC_GROUPS) {
      // AUTO after named groups is dropped, and the mode stays CMO_DDFC_GROUPS.
      cm_define_report(deal, CMO_ERRCHK_MODERATE, CMO_MSG_DDFC_WITH_AUTO, dealname(deal));
      return;
    }
    mode = CMO_DDFC_AUTO;
    return;
  }
  const int32_t no = cm_pars_group(deal);
  group *g = cm_resolve_groupno(deal, no);
  if (!g) return;
  const std::string child = cm_pars_define_quoted(deal);
  // Both facts are taken before the mode and name are overwritten; the reports follow once the new
  // values are in place.
  const bool was_auto = mode == CMO_DDFC_AUTO;
  const bool duplicate = !g->deal_data_child_name.empty();
  mode = CMO_DDFC_GROUPS;
  g->deal_data_child_name = child;
  if (duplicate)
    cm_define_report(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_DDFC_GROUP_DUPLICATE, dealname(deal),
           cm_entity_name(deal, CMO_ENTITY_GROUP, no).c_str());
  if (was_auto) cm_define_report(deal, CMO_ERRCHK_MODERATE, CMO_MSG_DDFC_WITH_AUTO, dealname(deal));
}

} // namespace

void cm_pars_define_deal_data_from_child(cmop deal) {
  // This is a reference, so what the helpers assign stays in the deal for the next record.
  uint8_t &mode = deal->define.deal_data_from_child_mode;
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "GROUP")) per_group(deal, mode);
  else deal_wide(deal, mode);
}
