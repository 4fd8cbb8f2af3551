// Handing a parent's child-deal reference to a replacement child (see child_relink.h).
#include "parser/children/child_relink.h"

#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/record/child_links.h"
#include "deal/runstate/engine_services.h"
#include "deal/threads/thread_access.h"
#include "parser/children/child_pool_link.h"
#include "parser/children/child_terms.h"
#include "parser/children/child_tranche_lookup.h"
#include "parser/collateral/group_accumulation.h"
#include "parser/derivation/import_symvars.h"

void cm_relink_dealref_to_replacement(cmop parent, cmo_dealref *ref, cmop child, cmop replacement) {
  for (const std::string &name : ref->dr_tranches)
    if (trp t = cmo_set_child_trp_backing_parent_deal(replacement, name.c_str(), 1))
      replacement->backing_trno = t->t_trno;
  for (pool *pip : ref->dr_pools) {
    if (!pip) break;
    // The link fills the line from the replacement and adds it into its group's parse totals:
    // its values from the former child come out first, so that the line counts once.
    cm_group_take_out_at_parsing(parent, cm_group_at(parent, pip->pi_groupno), pip);
    cm_unlink_pip_from_pi__cmop(parent, pip, child);
    cm_link_pip_with_pi__cmop(parent, pip, replacement);
  }
  if (ref->dr_kinds & DEALREF_KIND_IMPORT) cm_setup_import_symvars(parent, ref);
  // Longer terms of the replacement are carried up the tree when the tree's collateral is
  // reprocessed, which then sets the collateral terms and vectors up again.
  if (cm_propagate_child_max_collat_terms(parent, replacement, 0))
    cm_thread_get_matriarch_cmop(parent)->child_terms_update_pending = 1;
}

void cm_install_child_relink() {
  cm_engine_services_table().relink_dealref = cm_relink_dealref_to_replacement;
}
