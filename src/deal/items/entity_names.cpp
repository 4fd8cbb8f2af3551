// Printable names of the deal's entities (see entity_names.h).
#include "deal/items/entity_names.h"

#include <algorithm>

#include "deal/errors/errdie.h"
#include "deal/items/block_records.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"

// Turns an entity type and number into printable text. Each case resolves the number through a
// look-up and formats the name it finds; a group, class or tranche that does not resolve gives an
// empty string.
const char CMO_MSG_ENTITY_TYPE[] = "CM_ENTITY_NAME: bad entity_type!";

namespace {

std::string quoted(const char *kind, const cmo_itemname *name) {
  // A NULL name prints as empty quotes.
  return std::string(kind) + " \"" + (name ? cm_longname(name) : "") + "\"";
}

} // namespace

std::string cm_entity_name(cmop deal, int32_t type, int32_t number) {
  switch (type) {
  case CMO_ENTITY_GROUP: {
    // The fallback text uses the clamped number too: -3 gives "GROUP 0".
    const int32_t no = std::max(number, 0);
    const group *g = cm_resolve_groupno(deal, no);
    if (!g) return "";
    return *cm_longname(&g->gp_name) ? quoted("GROUP", &g->gp_name) : "GROUP " + std::to_string(no);
  }
  case CMO_ENTITY_BLOCK: {
    const std::string name = dbgname_from_blockno(deal, number);
    // Searching backwards from position 0 tests the prefix only, so "Block 7" stays as it is while
    // "A1" becomes "BLOCK A1".
    return name.rfind("Block ", 0) == 0 ? name : "BLOCK " + name;
  }
  case CMO_ENTITY_CLASS: {
    const classp c = cm_resolve_classno(deal, number);
    return c ? quoted("CLASS", &c->class_name) : "";
  }
  case CMO_ENTITY_TRANCHE: {
    const trp t = cmo_trancheno_p(deal, number);
    return t ? quoted("TRANCHE", &t->t_name) : "";
  }
  default: cm_errdie(deal, 0, nullptr, CMO_MSG_ENTITY_TYPE, "", ""); return "";
  }
}
