// The binding of DEFINE IMPORT variables (see parser/derivation/import_symvars.h).
#include "parser/derivation/import_symvars.h"

#include <cstring>
#include <optional>

#include "clock/child_clock.h"
#include "deal/errors/error_checking.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/definevar.h"
#include "deal/items/pools.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/children/override_asset_parse.h"
#include "symbols/functions/deal_callbacks.h"

const char CMO_MSG_IMPORT_NOT_IN_COLLATERAL[] =
    "Deal \"%s\" referenced in define IMPORT #var of deal \"%s\", but not in collateral ";
const char CMO_MSG_IMPORT_NO_CHILD[] =
    "Deal \"%s\" referenced in define IMPORT #var of deal \"%s\", but not in collat or DEFINE "
    "DEALREF ";
const char CMO_MSG_IMPORT_NO_SYMVAR[] =
    "Symvar \"%s\" referenced in define IMPORT #var of deal \"%s\", but not defined in deal "
    "\"%s\"";
const char CMO_MSG_IMPORT_NOT_EXPORT[] =
    "Symvar \"%s\" referenced in define IMPORT #var of deal \"%s\", but not defined as EXPORT in "
    "deal \"%s\"";
const char CMO_MSG_COLLAT_VAR_UNUSED[] =
    "For deal %.200s DEFINE COLLAT variable %s calculated, but never used ";
const char CMO_MSG_QUOTE_IN_VARNAME[] =
    "For deal %.200s quote should not be used in DEFINE variable name %s ";

namespace {

// The export marks of a child whose EXPORT variables a parent imports.
constexpr uint8_t kExportsToParent = 2;
constexpr uint8_t kExportsToAncestor = 3;

symvar *symvar_of(const cmo *deal, int32_t slot) {
  const cmo_symvar_table &t = deal->symtab;
  if (slot <= 0 || slot >= static_cast<int32_t>(t.entries.size())) return nullptr;
  return t.entries[static_cast<size_t>(slot)].get();
}

const char *symvar_name(const cmo *deal, const definevar *dv) {
  const symvar *v = symvar_of(deal, dv->symvar_slot);
  return v ? v->sv_name.c_str() : "";
}

// The union of the kinds of every reference the deal made.
int32_t reference_kinds(const cmo *deal) {
  int32_t kinds = 0;
  for (const auto &ref : deal->coll.dealrefs) kinds |= ref->dr_kinds;
  return kinds;
}

bool paid_down_at_latest_update(const cmo *deal) {
  const int32_t p = deal->clock.paiddown_cdu_date;
  return p != 0 && p <= deal->clock.latest_cdu_date;
}

// Whether the parse leaves the deal's child deals unparsed: collateral skipped, the top deal
// parsed alone, a deal paid down as of its latest update, a child parsed only for the tranches
// its parent holds, or the caller's collateral assumptions sought in place of the children.
bool children_skipped(const cmo *deal) {
  return deal->pars_skip_collat || deal->topdeal_only == 1 || paid_down_at_latest_update(deal) ||
         deal->parse_only_for_tranches || deal->seek_collat_assumption == 2 ||
         deal->seek_collat_assumption == 3;
}

bool keeps_duplicated_reremics(const cmo *deal) {
  return deal->alteropt && deal->alteropt->alto_keep_duplicated_reremics;
}

// The reference whose parsed child the IMPORT variable reads, or NULL. Every live reference to
// the named child is checked for a collateral line naming it on the way.
cmo_dealref *find_child_ref(cmop deal, const definevar *dv, bool skipped) {
  for (const auto &ref : deal->coll.dealrefs) {
    if (ref->dr_inactive || ref->dr_name != dv->dv_import_deal) continue;
    if ((ref->dr_kinds & DEALREF_KIND_IMPORT) && !(ref->dr_kinds & DEALREF_KIND_COLLAT) &&
        !skipped && !keeps_duplicated_reremics(deal))
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_IMPORT_NOT_IN_COLLATERAL,
                        dv->dv_import_deal, deal->deal_name.c_str());
    if (ref->dr_child) return ref.get();
  }
  return nullptr;
}

// The child's EXPORT record of the imported variable; fatal when the child lacks it.
definevar *child_export(cmop deal, cmop child, const definevar *dv) {
  const char *name = dv->dv_import_var;
  const int32_t slot = cm_symvar_lookup(child, name);
  const symvar *v = symvar_of(child, slot);
  if (!v || v->sv_name != name) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_IMPORT_NO_SYMVAR, name, deal->deal_name.c_str(),
               child->deal_name.c_str());
    return nullptr;
  }
  definevar *exp = nullptr;
  for (definevar *c = child->definevars; c && !exp; c = c->next)
    if (c->symvar_slot == slot) exp = c;
  if (!exp || exp->kind != CMO_DEFVAR_EXPORT) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_IMPORT_NOT_EXPORT, name, deal->deal_name.c_str(),
               child->deal_name.c_str());
    return nullptr;
  }
  return exp;
}

// Binds the IMPORT variable to the reference's child.
void bind(cmop deal, definevar *dv, const cmo_dealref &ref) {
  cmop child = ref.dr_child;
  if (dv->group == 0 && ref.dr_pools[0]) dv->group = ref.dr_pools[0]->pi_groupno;
  definevar *exp = child_export(deal, child, dv);
  if (!exp) return;
  // The child keeps its EXPORT values period by period into this vector from its first run on.
  if (!exp->vvals) exp->vvals = cmo_alloc_vector<double>(child, CMO_EXPORT_VECT_LEN);
  dv->dv_import_vals = exp->vvals;
  dv->dv_import_offset = cmo_diff_curper_to_child(deal, child);
  dv->dv_import_child = child;
  const symvar *from = symvar_of(child, exp->symvar_slot);
  if (symvar *to = symvar_of(deal, dv->symvar_slot); to && from) {
    to->sv_value = from->sv_value;
    to->sv_init_value = from->sv_init_value;
    to->sv_update_value = from->sv_update_value;
  }
  cm_period_run(child).symvar_import_mode =
      cm_is_direct_parent_cmop(deal, child) ? kExportsToParent : kExportsToAncestor;
}

// The import's child is left unparsed for the whole deal, or because the caller's override-asset
// parse callback took over every collateral line naming it.
bool import_child_skipped(cmop deal, const definevar *dv) {
  return children_skipped(deal) ||
         (dv->dv_import_deal &&
          cm_is_child_skipped_by_override_asset_parse_fcn(deal, dv->dv_import_deal));
}

void bind_import(cmop deal, definevar *dv, cmo_dealref *given) {
  if (given && (!dv->dv_import_deal || given->dr_name != dv->dv_import_deal)) return;
  const bool skipped = import_child_skipped(deal, dv);
  cmo_dealref *ref = given;
  if (!ref) ref = dv->dv_import_deal ? find_child_ref(deal, dv, skipped) : nullptr;
  if (!ref || !ref->dr_child) {
    if (skipped) {
      cm_unbind_import(dv);
      return;
    }
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_IMPORT_NO_CHILD,
               dv->dv_import_deal ? dv->dv_import_deal : "", deal->deal_name.c_str());
    return;
  }
  bind(deal, dv, *ref);
}

// A DEFINE COLLAT variable whose value nothing reads, reported at level 20 or for the
// closing-schedule case 8, never for a paid-down deal.
void check_collat_use(cmop deal, const definevar *dv) {
  if (dv->kind != CMO_DEFVAR_COLLAT || !dv->formula) return;
  deal->syms.check_found_name = nullptr;
  deal->syms.check_pool_symnames = nullptr;
  cm_symbl_check_in_expr(deal, CMO_CHECK_LOAN_FORMULA_REFS, dv->formula);
  deal->syms.check_pool_symnames = nullptr;
  const symvar *v = symvar_of(deal, dv->symvar_slot);
  if (!v || v->sv_used || deal->paid_down_date) return;
  if (cm_errchk_applies(deal, CMO_ERRCHK_LIGHT) || deal->closing_sched_case == 8)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_COLLAT_VAR_UNUSED,
                      deal->deal_name.c_str(), v->sv_name.c_str());
}

void check_definevar(cmop deal, const definevar *dv) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  check_collat_use(deal, dv);
  const char *name = symvar_name(deal, dv);
  if (std::strchr(name, '"'))
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_QUOTE_IN_VARNAME,
                      deal->deal_name.c_str(), name);
}

} // namespace

void cm_setup_import_symvars(cmop deal, cmo_dealref *ref) {
  const bool imports = (reference_kinds(deal) & DEALREF_KIND_IMPORT) != 0;
  if (!imports && !cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  // A deal that imports nothing only checks: the whole walk is one check.
  std::optional<cmo_error_checking_scope> checking;
  if (!imports) checking.emplace(deal);
  for (definevar *dv = deal->definevars; dv; dv = dv->next) {
    if (dv->kind == CMO_DEFVAR_IMPORT) bind_import(deal, dv, ref);
    check_definevar(deal, dv);
  }
}
