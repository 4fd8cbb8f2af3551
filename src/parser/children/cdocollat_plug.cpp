// CDO collateral plug levels (see parser/children/cdocollat_plug.h).
#include "parser/children/cdocollat_plug.h"

#include "deal/input/macros.h"
#include "deal/items/symvar_table.h"
#include "parser/driver/merge_buffers.h"

namespace {

// The variables in the order they decide the deal's own level, with the level each gives.
struct plug_var {
  const char *name;
  int32_t level;
};
// The first defined name wins, so a deal with both #CDOCOLLAT_PLUG_ME and #CDOCOLLAT_PLUG_NONE
// gets 4. Keep the levels in falling order.
const plug_var kPlugVars[] = {
    {"#CDOCOLLAT_BULLET_REREMIC", CMO_CDOCOLLAT_PLUG_ME},
    {"#CDOCOLLAT_PLUG_ME", CMO_CDOCOLLAT_PLUG_ME},
    {"#CDOCOLLAT_PLUG_CHILD", CMO_CDOCOLLAT_PLUG_CHILD},
    {"#CDOCOLLAT_PLUG_GRAND_CHILD", CMO_CDOCOLLAT_PLUG_GRAND_CHILD},
    {"#CDOCOLLAT_PLUG_NONE", CMO_CDOCOLLAT_PLUG_NONE},
};

bool contains(const std::string &text, const char *what) {
  return text.find(what) != std::string::npos;
}

// The level a child text gives, raising `level`; CMO_CDOCOLLAT_PLUG_ME ends the search.
int32_t raise_by_text(const std::string &text, int32_t level) {
  // Tested before the prefix check below, because this name does not contain "#CDOCOLLAT_PLUG" and
  // would be passed over there.
  if (contains(text, "#CDOCOLLAT_BULLET_REREMIC")) return CMO_CDOCOLLAT_PLUG_ME;
  if (!contains(text, "#CDOCOLLAT_PLUG")) return level;
  if (contains(text, "#CDOCOLLAT_PLUG_ME")) return CMO_CDOCOLLAT_PLUG_ME;
  // The tests run from the higher level to the lower and each only raises: from 0, a text naming
  // both CHILD and NONE gives 3, and the later tests leave it.
  if (level < CMO_CDOCOLLAT_PLUG_CHILD && contains(text, "#CDOCOLLAT_PLUG_CHILD"))
    level = CMO_CDOCOLLAT_PLUG_CHILD;
  if (level < CMO_CDOCOLLAT_PLUG_GRAND_CHILD && contains(text, "#CDOCOLLAT_PLUG_GRAND_CHILD"))
    level = CMO_CDOCOLLAT_PLUG_GRAND_CHILD;
  if (level < CMO_CDOCOLLAT_PLUG_NONE && contains(text, "#CDOCOLLAT_PLUG_NONE"))
    level = CMO_CDOCOLLAT_PLUG_NONE;
  return level;
}

} // namespace

// The caller's predefined "#" variables (and the bullet plug of a recursive copy) are kept as
// macros of the deal, so a macro of the name counts as defined too.
int32_t cm_has_definedvar(cmop deal, const char *name) {
  // An entry that is not live does not settle the answer; the macro lookup still runs.
  const int32_t slot = cm_symvar_lookup(deal, name);
  const symvar *e = slot >= 0 ? cm_symvar_entry(deal, slot) : nullptr;
  if (e && e->sv_state == CMO_SYMVAR_LIVE) return 1;
  return cm_get_macro_by_name(deal, name, 0) ? 1 : 0;
}

int32_t cm_deal_cdocollat_plug_value(cmop deal) {
  for (const plug_var &v : kPlugVars)
    if (cm_has_definedvar(deal, v.name)) return v.level;
  return CMO_CDOCOLLAT_PLUG_UNSET;
}

int32_t cm_p2c_cdocollat_plug_value(const std::vector<cmo_child_merge_text> &merge_texts,
                                    int32_t parent_level, const std::string &child_name) {
  int32_t level = parent_level;
  // 2 becomes 3 and 3 becomes 4, while 0, 1 and 4 pass down unchanged.
  if (level == CMO_CDOCOLLAT_PLUG_GRAND_CHILD || level == CMO_CDOCOLLAT_PLUG_CHILD) ++level;
  for (const cmo_child_merge_text &m : merge_texts) {
    if (level == CMO_CDOCOLLAT_PLUG_ME) break;
    // The level carries over from text to text, so the highest one named wins whatever the order
    // of the texts.
    if (m.dealname == child_name || m.dealname == "*") level = raise_by_text(m.text, level);
  }
  return level;
}

void cm_setup_parse_child_cdocollat_plug_value(cmop child, int32_t level) {
  // The withdrawals go in ahead of the define, since one read after it would undo the level just
  // set.
  cm_addto_cmomerge(child, 0, "define SYMVAR UNDEF #CDOCOLLAT_PLUG_ME\n");
  cm_addto_cmomerge(child, 0, "define SYMVAR UNDEF #CDOCOLLAT_PLUG_CHILD\n");
  cm_addto_cmomerge(child, 0, "define SYMVAR UNDEF #CDOCOLLAT_PLUG_GRAND_CHILD\n");
  switch (level) {
  case CMO_CDOCOLLAT_PLUG_GRAND_CHILD:
    cm_addto_cmomerge(child, 0, "define #CDOCOLLAT_PLUG_GRAND_CHILD = 1\n");
    return;
  case CMO_CDOCOLLAT_PLUG_CHILD: cm_addto_cmomerge(child, 0, "define #CDOCOLLAT_PLUG_CHILD = 1\n"); return;
  case CMO_CDOCOLLAT_PLUG_ME: cm_addto_cmomerge(child, 0, "define #CDOCOLLAT_PLUG_ME = 1\n"); return;
  // Levels 0 and 1 define nothing, so the child is left with just the three withdrawals.
  default: return;
  }
}

int32_t cm_check_cdocollat_plug_badmatch(cmop deal, cmop child) {
  // A child at 4 under a deal at 2 gives 1; under a deal at 3 or 4 it gives 0.
  return cm_deal_cdocollat_plug_value(child) == CMO_CDOCOLLAT_PLUG_ME &&
                 cm_deal_cdocollat_plug_value(deal) < CMO_CDOCOLLAT_PLUG_CHILD
             ? 1
             : 0;
}
