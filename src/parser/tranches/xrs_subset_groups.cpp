// The XRS band groups (see parser/tranches/xrs_subset_groups.h).
#include "parser/tranches/xrs_subset_groups.h"

#include <string>

#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/own_record.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "parser/tranches/group_declarations.h"

// Gives one rate band of a group a group of its own by writing a GROUP declaration as text and
// running the ordinary group parser on it. The name is built first and compared with those of the
// deal's groups, because a name already in use ends in an error and not in a second declaration.
// The caller gets the parser's group number, or -1 after a failure.
const char CMO_MSG_XRS_NEGATIVE_BAND[] = "Internal error: Negative index for XRS";
const char CMO_MSG_XRS_GROUP_BEFORE_DECL[] =
    "XRS pseudo group \"%s\" used in CDI/CDU before declaration";
const char CMO_MSG_XRS_GROUP_NO_SETTING[] =
    "XRS pseudo group \"%s\" used in CDI/CDU without CREATE_XRS_GROUPS setting in CDI";

namespace {

// Band numbers from this one on stand for the WACIO strip.
constexpr int32_t kWacioBand = 99999;

// Numbers run from 0 to top_groupno, both included, and a number without a group record is stepped
// over.
bool group_name_taken(cmop deal, const std::string &name) {
  for (int32_t no = 0; no <= deal->top_groupno; ++no) {
    const group *g = cm_group_at(deal, no);
    if (g && name == cm_longname(&g->gp_name)) return true;
  }
  return false;
}

} // namespace

int32_t cm_init_xrs_subset_group(cmop deal, group *g, int32_t band) {
  if (band < 1) return cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_XRS_NEGATIVE_BAND), -1;
  const std::string label = band >= kWacioBand ? "WACIO" : std::to_string(band);
  const std::string base = cm_longname(&g->gp_name);
  const std::string of = base.empty() ? std::to_string(g->gp_no) : base;
  const std::string name = "XRS_" + label + "_" + of;
  if (group_name_taken(deal, name)) {
    const char *fmt = deal->pseudo.cmo_create_xrs_groups ? CMO_MSG_XRS_GROUP_BEFORE_DECL
                                                         : CMO_MSG_XRS_GROUP_NO_SETTING;
    cm_errdief(deal, CMO_ERRCHK_FATAL, fmt, name.c_str());
    return -1;
  }
  const std::string target = base.empty() ? of : "\"" + base + "\"";
  // Band 2 of group 5 named A gives "XRS_2_A" SUBSET XRS 2 = "A"; without a name it gives
  // "XRS_2_5" SUBSET XRS 2 = 5, the number unquoted.
  const std::string text = "\"" + name + "\" SUBSET XRS " + label + " = " + target;
  // Stays -1 when the declaration breaks off before it yields a number.
  int32_t groupno = -1;
  cm_own_record record(deal);
  record.set(text.c_str());
  cm_with_error_frame(
      deal, [&] { groupno = pars_group_declaration(deal); }, [] {});
  return groupno;
}
