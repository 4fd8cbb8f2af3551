// The check of credit support from child deals (see
// parser/derivation/child_credit_support_check.h).
#include "parser/derivation/child_credit_support_check.h"

#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/dealrefs.h"
#include "deal/items/exchanges.h"
#include "deal/items/lookups.h"
#include "util/error_record.h"

const char CMO_MSG_CS_CHILD_ON_CLASS[] =
    "In deal, %s, class %s: classes can't have CREDIT_SUPPORT_FROM_CHILD_DEAL applied to it";
const char CMO_MSG_CS_CHILD_CLASS_AS_CSI[] =
    "In backing deal, %s, class %s: classes can't be assigned as a "
    "CORRESPONDING_SERIES_ISSUANCE_TRANCHE";
const char CMO_MSG_CS_CHILD_NO_CSI[] =
    "Tranche %s in deal %s has CREDIT_SUPPORT_FROM_CHILD_DEAL to tranche %s in underlying deal "
    "%s, but that tranche does not have a CORRESPONDING_SERIES_ISSUANCE_TRANCHE statement";
const char CMO_MSG_CS_CHILD_CSI_OTHER_DEAL[] =
    "Tranche %s in deal %s has CREDIT_SUPPORT_FROM_CHILD_DEAL to tranche %s in underlying deal "
    "%s, but that tranche has a CORRESPONDING_SERIES_ISSUANCE_TRANCHE statement to a different "
    "deal (%s)";
const char CMO_MSG_CS_CHILD_CSI_OTHER_TRANCHE[] =
    "Tranche %s in %s has CREDIT_SUPPORT_FROM_CHILD_DEAL to tranche %s in underlying deal %s, "
    "but that tranche has a CORRESPONDING_SERIES_ISSUANCE_TRANCHE statement to a different "
    "tranche (%s)";

namespace {

const char *name_of(const tranche *t) { return cm_longname(&t->t_name); }

bool same(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

// The child's tranche of that name, or NULL.
trp named_tranche(cmop child, const char *name) {
  for (trp k = child->items.cmo_trp_list; k; k = k->t_next)
    if (same(name_of(k), name)) return k;
  return nullptr;
}

// The child tranche a tranche takes its credit support from: by number when the number is
// known, else by the declared name. NULL when the name is not the child's, or when a bad number
// was reported and the report came back.
trp child_tranche(cmop child, const tranche *t) {
  if (t->t_cs_src_trancheno != 0) return cmo_trancheno_p(child, t->t_cs_src_trancheno);
  return named_tranche(child, t->t_cs_childref_trname);
}

// The deal's tranche of that number, named; NULL when the number names none and the report of
// the bad number came back.
const char *numbered_name(cmop deal, int32_t no) {
  const tranche *t = cmo_trancheno_p(deal, no);
  return t ? name_of(t) : nullptr;
}

// A statement to another tranche is accepted for an EXCHANGE tranche that one exchange of the
// deal trades one for one: the tranche itself given, the statement's tranche received.
bool exchanged_one_for_one(cmop deal, const tranche *t, const char *csi_trname) {
  if (t->t_kind != CMO_TK_EXCHANGE || !deal->pseudo.cmo_vexchanges) return false;
  for (cmo_exchange *const *x = deal->pseudo.cmo_vexchanges; *x; ++x) {
    if ((*x)->xd_vright.size() != 1 || (*x)->xd_vleft.size() != 1) continue;
    if (same(numbered_name(deal, (*x)->xd_vright[0]), name_of(t)) &&
        same(numbered_name(deal, (*x)->xd_vleft[0]), csi_trname))
      return true;
  }
  return false;
}

// The checks of one tranche T against its child tranche CT in the child deal C.
void check_tranche(cmop deal, const tranche *t, cmop child, const tranche *ct) {
  const char *dname = deal->deal_name.c_str();
  const char *cname = child->deal_name.c_str();
  if (t->t_kind == CMO_TK_CLASS)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_CS_CHILD_ON_CLASS, dname, name_of(t));
  if (ct->t_kind == CMO_TK_CLASS)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_CS_CHILD_CLASS_AS_CSI, cname,
                      name_of(ct));
  if (!ct->t_csi_dealname) {
    if (child->hdr.master_trust)
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_CS_CHILD_NO_CSI, name_of(t), dname,
                        name_of(ct), cname);
    return;
  }
  if (!same(ct->t_csi_dealname, dname))
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_CS_CHILD_CSI_OTHER_DEAL, name_of(t),
                      dname, name_of(ct), cname, ct->t_csi_dealname);
  const char *csi_trname = cm_longname(&ct->t_csi_trname);
  if (!same(csi_trname, name_of(t)) && !exchanged_one_for_one(deal, t, csi_trname))
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_CS_CHILD_CSI_OTHER_TRANCHE, name_of(t),
                      dname, name_of(ct), cname, csi_trname);
}

} // namespace

void cm_validate_credit_support_from_child(cmop deal) {
  if (deal->parent || !cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  for (const tranche *t = deal->items.cmo_trp_list; t; t = t->t_next) {
    const cmop child = t->t_cs_childref ? t->t_cs_childref->dr_child : nullptr;
    if (!child || t->t_cs_child_no_check) continue;
    if (const tranche *ct = child_tranche(child, t)) check_tranche(deal, t, child, ct);
  }
}
