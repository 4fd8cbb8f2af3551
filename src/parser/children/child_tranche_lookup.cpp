// The tranches of a child deal that back a parent (see parser/children/child_tranche_lookup.h).
#include "parser/children/child_tranche_lookup.h"

#include <cstdio>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pools.h"
#include "deal/items/record_vectors.h"
#include "parser/lexer/item_names.h"

// Resolves the tranche names that a parent's pools and references carry into tranche and block
// records of the child deal. Lookups by name share get_tranche_trp_choice, so a name means the
// same tranche whether it is tested, linked or marked. Marking a tranche as backing a parent also
// keeps the child's count of such tranches.
const char CMO_MSG_CHILD_TRANCHE_NOT_FOUND[] =
    "Tranche %s not found in child deal %.200s backing deal %.200s";
const char CMO_MSG_BACKING_TRANCHE_NOT_FOUND[] =
    "For deal %.200s tranche %s is used to back a parent but not found in CDI";

trp cmo_child_trname_to_trp(cmop deal, cmop child, const char *name, int32_t raise) {
  trp t = get_tranche_trp_choice(child, name);
  if (!t && raise)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CHILD_TRANCHE_NOT_FOUND, name,
               child->deal_name.c_str(), deal->deal_name.c_str());
  return t;
}

// Null also comes back for a tranche without blocks, and `raise` reports nothing then, so callers
// must test the result.
blkp cmo_child_trname_to_first_blkp(cmop deal, cmop child, const char *name, int32_t raise) {
  trp t = cmo_child_trname_to_trp(deal, child, name, raise);
  if (!t || !t->t_blocks) return nullptr;
  return cmo_link_blockp(child, t->t_blocks);
}

trp cmo_set_child_trp_backing_parent_deal(cmop child, const char *name, int32_t raise) {
  trp t = get_tranche_trp_choice(child, name);
  if (!t) {
    char text[CMO_MSGBUF_SIZE];
    std::snprintf(text, sizeof text, CMO_MSG_BACKING_TRANCHE_NOT_FOUND, child->deal_name.c_str(),
                  name);
    if (raise)
      cm_errdie(child, CMO_ERRCHK_FATAL, nullptr, text, "", "");
    else
      cm_msgbuf_set(child->errp, text);
    return nullptr;
  }
  // The mark guards the count: a tranche named by two references raises backing_count by 1, not 2.
  if (!t->backs_parent) {
    t->backs_parent = 1;
    ++child->backing_count;
  }
  return t;
}

// Zero means found; a missing tranche gives 2, without an error raised here.
int32_t cm_is_deal_parsed_ok_for_tranche(cmop deal, const char *name) {
  return get_tranche_trp_choice(deal, name) ? 0 : 2;
}

namespace {

constexpr int8_t kNotionalWhole = 2;

} // namespace

bool cm_tranche_without_principal(const tranche *t) {
  return t->t_notional_type == kNotionalWhole || t->t_no_principal;
}

int32_t cm_underlying_asset_is_io(cmop deal, const pool *pip) {
  if (!pip->pi_cmop) return 0;
  // An unknown tranche name yields 0, the same answer as a tranche with principal.
  const trp t = cmo_child_trname_to_trp(deal, pip->pi_cmop, pip->pi_pooltype, 0);
  return t && cm_tranche_without_principal(t) ? 1 : 0;
}
