// The look-up of a pool record by name (see parser/collateral/pool_lookup.h).
#include "parser/collateral/pool_lookup.h"

#include <cstring>
#include <string_view>

#include "deal/errors/not_supported.h"
#include "parser/collateral/pool_liveness.h"

namespace {

// Characters of a name that the pool's name field holds itself; a longer one is kept as the
// pool's long name.
constexpr size_t kShortNameMax = CMO_PI_NAME_SIZE - 1;

// The pool's name and second name in full: the long forms behind the "@" mark.
std::string_view full_name(const pool &p) {
  return p.pi_pnum[0] == '@' && p.pi_pnum_long ? p.pi_pnum_long : p.pi_pnum;
}
std::string_view second_name(const pool &p) {
  return p.pi_pooltype_long ? p.pi_pooltype_long : p.pi_pooltype;
}

// A pool that stands for a child deal's collateral, in a deal that links child deals.
bool child_deal_pool(cmop deal, const pool &p) {
  if (deal->children.empty()) return false;
  return p.pi_category == CMO_POOL_CAT_PSEUDO || p.pi_cmop || p.pi_ocmop_child;
}

// A pool backed by a child deal's tranche: a C line, or one linked to its child deal.
bool backed_by_child(cmop deal, const pool &p) {
  return p.pi_cftype == CMO_CFTYPE_CHILD || child_deal_pool(deal, p);
}

// "<pool name>-...<second name>".
bool composite_match(const pool &p, std::string_view wanted) {
  const std::string_view own = full_name(p), second = second_name(p);
  return wanted.size() > own.size() && wanted.substr(0, own.size()) == own &&
         wanted[own.size()] == '-' && wanted.size() >= own.size() + 1 + second.size() &&
         wanted.substr(wanted.size() - second.size()) == second;
}

bool plain_match(const pool &p, std::string_view wanted) {
  if (wanted.size() <= kShortNameMax) return wanted == p.pi_pnum;
  return p.pi_pnum[0] == '@' && p.pi_pnum_long && wanted == p.pi_pnum_long;
}

} // namespace

pool *cm_pnum_to_pip(cmop deal, const char *name) {
  if (!name) return nullptr;
  const std::string_view wanted = name;
  for (pool *p = deal->run.pools; p; p = p->pi_next) {
    const cmpiserv *s = p->pi_cmpiservp;
    if (s && s->cmpiserv_ref_id) {
      if (wanted == s->cmpiserv_ref_id) return p;
      continue;
    }
    if (p->pi_category == CMO_POOL_CAT_REMIC || child_deal_pool(deal, *p)) {
      if (composite_match(*p, wanted)) return p;
      if (backed_by_child(deal, *p) && plain_match(*p, wanted)) {
        cm_not_supported(deal, "Pool look-up by the plain name of child-deal pool", name);
        return nullptr;
      }
      continue;
    }
    if (plain_match(*p, wanted)) return p;
  }
  return nullptr;
}
