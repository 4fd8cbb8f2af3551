// Contribution fractions of cluster members (see collateral/clustering/contrib_frac.h).
#include "collateral/clustering/contrib_frac.h"

#include <string>

#include "collateral/clustering/cluster_unbuilt.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/loanval_store.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/groups.h"
#include "symbols/collateral/loan_rate.h"

namespace {

constexpr int8_t kRefOnly = 1;
constexpr int8_t kCategoryPseudo = 13;
// A last band rate below this counts as no band, which keeps wacio_fraction from dividing by zero
// or by a negative rate.
constexpr double kNoBand = 1e-12;

// The member's own fraction: its CURRENCY swap rate when the deal's lines scale their flows.
double own_fraction(const cmo *deal, const pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  return deal->coll.collat_adjust && s && s->cmpiserv_swap_currency > 0 ? s->cmpiserv_swap_rate
                                                                        : 1.0;
}

// The member's rate above the last band of its group, as a share of that band's rate.
double wacio_fraction(cmop deal, pool *pip) {
  const group *g = cm_resolve_groupno(deal, pip->pi_groupno);
  const int32_t n = g ? cm_group_nbands(g) : 0;
  const double b = n > 0 ? g->gp_vxrs[n - 1]->xrs_rate : 0.0;
  const double r = cm_xrs_io_pool_rate(deal, pip);
  // With a last band rate of 5.0, a member at 6.0 gives (6.0 - 5.0) / 5.0 = 0.2, and one at 5.0 or
  // less gives 0.
  return r <= b || b < kNoBand ? 0.0 : (r - b) / b;
}

bool has_definition(const group *g) { return g->gp_formula && g->gp_npnote_names == 0; }

// A variable without a symbol slot has no name to compare and matches nothing.
bool named(cmop deal, const definevar *v, const char *name) {
  const symvar *sv = v->symvar_slot > 0 ? cm_symvar_entry(deal, v->symvar_slot) : nullptr;
  return sv && sv->sv_name == name;
}

} // namespace

int8_t cm_pool_contrib_type(const pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  return s && s->cmpiserv_ref_kind > 0 ? s->cmpiserv_ref_kind : 0;
}

double cm_calc_contrib_frac(cmop deal, pool *pip, int32_t t) {
  const int32_t s = cm_pool_contrib_type(pip);
  // An open type reads as 0, just as cm_pool_contrib_type reads an open member code, so the two
  // compare equal below.
  if (t < 0) t = 0;
  const double f = own_fraction(deal, pip);
  // This test must come before the next one: a reference-only member takes its own fraction in a
  // reference-only cluster and 0 in any other.
  if (s == t) return f;
  if (s == kRefOnly) return 0.0;
  if (t == kRefOnly) return f;
  if (pip->pi_category == kCategoryPseudo) return 1.0;
  if (t == CMO_CONTRIB_XRS_WACIO) return wacio_fraction(deal, pip);
  if (t == CMO_CONTRIB_HMBS) return 1.0;
  // What is left here is a plain position that differs from the member's, so the member counts
  // against the cluster: a member of position 2 with fraction 1 gives -1 in a cluster of type 0.
  if (t < CMO_CONTRIB_BAND_FIRST) return -f;
  if (t > CMO_CONTRIB_BAND_LAST) {
    cm_cluster_unbuilt(deal,
                       ("Contribution type " + std::to_string(t) + " of cluster members").c_str());
    return 1.0;
  }
  // The array starts at band 1, so t = 12 reads element 2, the fraction of band 3. Its length is
  // not checked here; it must reach the band asked for.
  return pip->pi_xrs_frac ? pip->pi_xrs_frac[t - CMO_CONTRIB_BAND_FIRST] : 0.0;
}

int8_t cm_group_contrib_type(const group *g) {
  // The HMBS group gets its type even without a formula; the strips below need one.
  if (g->gp_kind == CMO_GROUP_HMBS) return CMO_CONTRIB_HMBS;
  if (!has_definition(g)) return 0;
  if (g->gp_kind == CMO_GROUP_XRS_WACIO) return CMO_CONTRIB_XRS_WACIO;
  // The first band alone decides the type: band 3 gives 10 - 1 + 3 = 12, which
  // cm_calc_contrib_frac turns back into element 2.
  if (g->gp_kind == CMO_GROUP_XRS && g->gp_nxrs > 0)
    return static_cast<int8_t>(CMO_CONTRIB_BAND_FIRST - 1 + g->gp_vxrs[0]->xrs_bandno);
  return 0;
}

cm_hmbs_terms cm_cluster_hmbs_terms(cmop deal, const pool *pip) {
  cm_hmbs_terms h;
  // The walk does not stop at a match, so if a name occurs twice the later variable in the list
  // wins.
  for (const definevar *v = deal->definevars; v; v = v->next) {
    if (v->kind != CMO_DEFVAR_STATIC || v->subkind != CMO_STATIC_LOANVAL) continue;
    if (named(deal, v, "HMBS_SERVICING_FEE")) {
      h.fee = cm_get_static_loanval_definevar(deal, pip, v->dv_count);
    } else if (named(deal, v, "HMBS_PARTICIPATION_BAL")) {
      // The flag tells a participation balance of 0 from a deal that does not define the variable.
      h.has_balance = true;
      h.balance = cm_get_static_loanval_definevar(deal, pip, v->dv_count);
    }
  }
  return h;
}
