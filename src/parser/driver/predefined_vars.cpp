// Predefined variables: the entries of the caller's text, the deal pattern they carry, and the
// switch or definition each one makes.
#include "parser/driver/predefined_vars.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/input/macros.h"

const char CMO_MSG_PREDEFINED_VAR[] = "Predefined variable %s is not supported yet";

namespace {

// The "$" switches and the "#" names with a switch, by exact name.
struct switch_entry {
  const char *name;
  void (*apply)(cmop deal);
};

cmo_predefined_vars &pv(cmop deal) { return deal->hdr.predefined; }

const switch_entry kSwitches[] = {
    {"$_DBG_ON", [](cmop d) { pv(d).dbg_on = 1; }},
    {"$_DBG_ON=META", [](cmop d) { pv(d).dbg_on = pv(d).dbg_meta = 1; }},
    {"$_DBG_ON=NOSTOP", [](cmop d) { pv(d).dbg_on = pv(d).dbg_nostop = 1; }},
    {"$_DBG_ON=TOPDEAL", [](cmop d) { pv(d).dbg_on = d->parent == nullptr; }},
    {"$_DBG_OFF", [](cmop d) { pv(d).dbg_on = 0; }},
    {"$_ROLLING_IRRBAL_FOR_MAKECDU", [](cmop d) { pv(d).rolling_irrbal_for_makecdu = 1; }},
    {"$_REREMIC_ORDER_REVERSE", [](cmop d) { pv(d).reremic_order_reverse = 1; }},
    {"$_POOL_TO_COLL_SHIFT=YES", [](cmop d) { pv(d).pool_to_coll_shift = 1; }},
    {"$_POOL_TO_COLL_SHIFT=NO", [](cmop d) { pv(d).pool_to_coll_shift = 0; }},
    {"#_SHIFTINT_LIMIT_ALLOW_NEGTIVE", [](cmop d) { pv(d).shiftint_limit_allow_negative = 1; }},
    {"#_IGNORE_ASSETINF_IDL", [](cmop d) { pv(d).ignore_assetinf_idl = 1; }},
    {"#_CONVERT_SPECIAL_CHAR_IN_TRNAME", [](cmop d) { d->items.convert_special_char = 1; }},
};

constexpr char kIoFcn[] = "$_DBG_ON=IO_FCN=";

// Applies one variable to the deal.
void apply_name(cmop deal, const std::string &name) {
  for (const switch_entry &s : kSwitches)
    if (name == s.name) {
      s.apply(deal);
      if (name[0] == '#') cm_get_macro_by_name(deal, name.c_str(), 1);
      return;
    }
  if (name.compare(0, sizeof kIoFcn - 1, kIoFcn) == 0) {
    // The debugger writes through the caller's function at that address, with line numbers.
    pv(deal).dbg_on = pv(deal).dbg_lines = 1;
    pv(deal).dbg_io_fcn = std::strtoull(name.c_str() + sizeof kIoFcn - 1, nullptr, 0);
    return;
  }
  if (name[0] == '#') {
    cm_get_macro_by_name(deal, name.c_str(), 1);
    return;
  }
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PREDEFINED_VAR, name.c_str());
}

// Applies an entry, "/pattern/name" or "name".
void apply_entry(cmop deal, const std::string &entry) {
  if (entry[0] != '/') {
    apply_name(deal, entry);
    return;
  }
  const size_t close = entry.find('/', 1);
  if (close == std::string::npos) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PREDEFINED_VAR, entry.c_str());
    return;
  }
  const std::string pattern = entry.substr(1, close - 1);
  if (pattern != "*" && pattern != deal->deal_name) return;
  if (close + 1 < entry.size()) apply_name(deal, entry.substr(close + 1));
}

} // namespace

void cm_setup_predefined_vars(cmop deal, const char *text) {
  if (!text) return;
  std::string entry;
  for (const char *p = text;; ++p) {
    if (*p && *p != ' ' && *p != '\t' && *p != ',') {
      entry += *p;
      continue;
    }
    if (!entry.empty()) apply_entry(deal, entry);
    entry.clear();
    if (!*p) return;
  }
}
