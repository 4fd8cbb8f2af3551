// Define-variable records and standardized variables (see deal/items/standardized_vars.h).
#include "deal/items/standardized_vars.h"

#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/items/definevar.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"

// The position of a name is its type code, so a name inserted in the middle would shift the codes
// after it. The 57 names, 0 to 56, must agree with CMO_N_STD_TYPES, which bounds the look-up in
// builtin_name; the closing null is not counted.
const char *const ocmo_standardvar_type_namelist[] = {
    "OCT_VAL",                          // 0
    "OCT_INITVAL",                      // 1
    "OCT_STEPDOWN_MONTH",               // 2
    "OCT_STEPDOWN_FRAC",                // 3
    "OCT_FLOOR",                        // 4
    "SEN_PCT",                          // 5
    "JUN_PCT",                          // 6
    "SEN_PREP_PCT",                     // 7
    "JUN_PREP_PCT",                     // 8
    "TRUST_PORT_YLD",                   // 9
    "PRINC_FUND_YLD",                   // 10
    "AMORT_TRIGGER",                    // 11
    "ARREARAGE_PAYRATE",                // 12
    "HYPERAM_NO_EXCESSINT",             // 13
    "TRIG_DELINQ_LIMIT",                // 14
    "TRIG_DELINQ_ACTUAL",               // 15
    "TRIG_LOSS_LIMIT",                  // 16
    "TRIG_LOSS_ACTUAL",                 // 17
    "TRIG_EVENT",                       // 18
    "STL_ISP_LAG",                      // 19
    "STL_SAP_LAG",                      // 20
    "STL_SERVREJ_RATE",                 // 21
    "ORIG_COLL_BAL",                    // 22
    "EXCESS_INTEREST",                  // 23
    "TERMINATE_PRICE",                  // 24
    "REINVEST_PRICE",                   // 25
    "REINV_BOND_PRICE",                 // 26
    "REINV_LOAN_PRICE",                 // 27
    "REINVEST_PCT",                     // 28
    "REINV_BOND_PCT",                   // 29
    "REINV_LOAN_PCT",                   // 30
    "STL_PREP_ALL_STATUS",              // 31
    "ARR_FINAL_PAYRATE",                // 32
    "OC_ACTUAL_VAL",                    // 33
    "CCFNO",                            // 34
    "COLLAT_PARAM",                     // 35
    "LOANVAL",                          // 36
    "REINVEST_END",                     // 37
    "PDL",                              // 38
    "INFO",                             // 39
    "GROUP_INFO",                       // 40
    "TRANCHE_INFO",                     // 41
    "CLASS_INFO",                       // 42
    "RMTG_NEW_BALANCE_TIMING",          // 43
    "STL_DEF_ALL_STATUS",               // 44
    "STL_PROGRAM_PARTICIPATE_FRAC",     // 45
    "HEDGE_TERMINATION_DATE",           // 46
    "ORIG_CAPITALIZED_INT",             // 47
    "CALC_HEDGE_TERM_PMTS",             // 48
    "STL_CONSFEE_LAG",                  // 49
    "RMTG_FHA_PUT_FAIL_PCT",            // 50
    "STL_ISP_HAIRCUT_PCT",              // 51
    "STL_SAP_HAIRCUT_PCT",              // 52
    "ORIG_COLL_AUW",                    // 53
    "ORIG_EXCESS_CAPACITY",             // 54
    "BENEFIT_PROGRAM_PARTICIPATE_FRAC", // 55
    "UNKNOWN",                          // 56
    nullptr,
};

const char CMO_MSG_STD_TWO_TR_SCALE_PCT[] =
    "Can't have two STANDARDIZE TR_SCALE_PCT: %s and %s associated with the same tranche# %d ";
const char CMO_MSG_STD_TWO_UNIQUE[] = "Can't have two %s standardvar: %s and %s";

namespace {

// How callers may override a type's value: COLLAT_PARAM per collateral asset (2), these by the
// caller (1), every other type not at all (0).
constexpr const char *kOverridableByCaller[] = {
    "TERMINATE_PRICE",      "OCT_VAL",          "TRUST_PORT_YLD",
    "PRINC_FUND_YLD",       "AMORT_TRIGGER",    "ARREARAGE_PAYRATE",
    "HYPERAM_NO_EXCESSINT", "TRIG_EVENT",       "STL_ISP_LAG",
    "STL_SAP_LAG",          "STL_CONSFEE_LAG",  "STL_SERVREJ_RATE",
    "REINVEST_PRICE",       "REINV_BOND_PRICE", "REINV_LOAN_PRICE",
    "REINVEST_PCT",         "REINV_BOND_PCT",   "REINV_LOAN_PCT",
    "STL_PREP_ALL_STATUS",  "ARR_FINAL_PAYRATE", "CCFNO",
    "REINVEST_END",         "RMTG_NEW_BALANCE_TIMING", "RMTG_FHA_PUT_FAIL_PCT",
    "STL_DEF_ALL_STATUS",   "STL_PROGRAM_PARTICIPATE_FRAC", "HEDGE_TERMINATION_DATE",
    "CALC_HEDGE_TERM_PMTS", "STL_ISP_HAIRCUT_PCT", "STL_SAP_HAIRCUT_PCT",
    "BENEFIT_PROGRAM_PARTICIPATE_FRAC", "UNKNOWN",
};
constexpr const char *kOverridablePerAsset = "COLLAT_PARAM";

// The types a deal may define at most one variable of.
constexpr const char *kUniqueTypes[] = {
    "ARREARAGE_PAYRATE",   "STL_ISP_LAG",          "STL_SAP_LAG",
    "STL_CONSFEE_LAG",     "STL_SERVREJ_RATE",     "TERMINATE_PRICE",
    "STL_PREP_ALL_STATUS", "ARR_FINAL_PAYRATE",    "CCFNO",
    "REINVEST_END",        "RMTG_NEW_BALANCE_TIMING", "RMTG_FHA_PUT_FAIL_PCT",
    "STL_DEF_ALL_STATUS",  "CALC_HEDGE_TERM_PMTS", "STL_ISP_HAIRCUT_PCT",
    "STL_SAP_HAIRCUT_PCT", "ORIG_EXCESS_CAPACITY",
};

// This name is not among the built-in types, so a record matches it only through a type name it
// already carries or one that the environment supplies.
constexpr const char *kTrScalePct = "TR_SCALE_PCT";
// The mode of the public parser access in which a unique type may be defined again.
constexpr uint8_t kParserAccessTextMode = 2;

// The array length is deduced from the argument, so these lists need no closing null. `name` goes
// straight to strcmp and must not be null.
template <size_t N> bool listed(const char *const (&list)[N], const char *name) {
  for (const char *entry : list)
    if (std::strcmp(entry, name) == 0) return true;
  return false;
}

// Codes outside the table, such as the unset -1 or 57, give null instead of reading past the
// names.
const char *builtin_name(int32_t type) {
  return type >= 0 && type < CMO_N_STD_TYPES ? ocmo_standardvar_type_namelist[type] : nullptr;
}

// The environment's name wins over the built-in one. A null entry or a code beyond the
// environment's count falls back to the built-in table, while an environment with more types can
// name codes above 56.
const char *env_type_name(cmop deal, int32_t type) {
  const cmoenv *env = deal->envp;
  if (env && env->stdtype_names && type >= 0 && type < env->n_stdtype_names &&
      env->stdtype_names[type])
    return env->stdtype_names[type];
  return builtin_name(type);
}

// The kind follows the name and not the type code, so a name from the environment can change it:
// COLLAT_PARAM gives 2, OCT_VAL gives 1, and OCT_FLOOR, being in neither list, gives 0, as does a
// null name.
int32_t override_kind(const char *type_name) {
  if (!type_name) return 0;
  if (std::strcmp(type_name, kOverridablePerAsset) == 0) return 2;
  return listed(kOverridableByCaller, type_name) ? 1 : 0;
}

// The record must not be on the standardized list yet: clearing next_std would cut off the records
// after it. Appending at the tail keeps registration order, which the first-match look-ups depend
// on.
void append_std(cmop deal, definevar *r) {
  r->next_std = nullptr;
  definevar **tail = &deal->cmo_standardvars;
  while (*tail) tail = &(*tail)->next_std;
  *tail = r;
}

const char *name_or_empty(const char *s) { return s ? s : ""; }

// Runs after the record has been appended, so the scan has to pass over `r` itself. Each other
// flagged record with the same tranche number is reported, not just the first, and the new record
// stays registered if the error call returns.
void check_tr_scale_pct(cmop deal, definevar *r) {
  deal->cmo_has_tr_scale_pct = 1;
  r->std_flags |= CMO_STD_TR_SCALE_PCT;
  for (const definevar *o = deal->cmo_standardvars; o; o = o->next_std)
    if (o != r && (o->std_flags & CMO_STD_TR_SCALE_PCT) && o->tranche == r->tranche)
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_STD_TWO_TR_SCALE_PCT,
                        name_or_empty(o->std_name), name_or_empty(r->std_name), r->tranche);
}

// The deal's slot of a unique type holds its variable's symbol-variable slot; 0 or below none.
void claim_unique_type(cmop deal, definevar *r, int32_t type) {
  // Uniqueness goes by the built-in name of the code, so an environment that renames the type does
  // not lift the rule.
  const char *builtin = builtin_name(type);
  if (!builtin || !listed(kUniqueTypes, builtin) || !deal->stdvar_slots) return;
  int32_t &slot = deal->stdvar_slots[type];
  // Registering the same symbol variable again is accepted. With 12 in the slot, a record for 12
  // passes, while one for 15 raises the error.
  if (slot > 0 && slot != r->symvar_slot) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_STD_TWO_UNIQUE, builtin,
               cm_show_varname(deal, slot), name_or_empty(r->std_name));
    // When the error call returns, the earlier variable keeps the slot.
    return;
  }
  slot = r->symvar_slot;
}

} // namespace

definevar *cm_addnew_definevar(cmop deal, definevar **out) {
  definevar *r = cmo_alloc_record<definevar>(deal);
  if (!r) return nullptr;
  r->group = 0;
  // Zero is a real value in these fields (type 0 is OCT_VAL, override kind 0 means no override),
  // so unset has to be marked with -1 in the otherwise zero-filled record.
  r->std_type = -1;
  r->tranche = -1;
  r->std_override = -1;
  r->dv_classno = -1;
  definevar **tail = &deal->definevars;
  while (*tail) tail = &(*tail)->next;
  *tail = r;
  // `out` is written only on success; after a failed allocation the caller's pointer keeps its old
  // value.
  if (out) *out = r;
  return r;
}

// The steps build on each other: the type name must be settled before the override kind is derived
// from it, and the printable name must be set before the duplicate checks, whose messages show it.
void cm_add_definevar_as_standardvar(cmop deal, definevar *r, int32_t type) {
  if (!r) return;
  append_std(deal, r);
  r->is_stdvar = 1;
  // The record owns its name text, so an earlier one is released before the new copy takes its
  // place.
  cmo_release(deal, r->std_name);
  r->std_name = cmo_copy_text(deal, cm_show_varname(deal, r->symvar_slot));
  // Without a table entry for the slot, std_value keeps what it held before.
  if (const symvar *sv = cm_symvar_entry(deal, r->symvar_slot)) r->std_value = sv->sv_value;
  r->std_type = type;
  // A type name set before registration is kept, and the override kind and the TR_SCALE_PCT test
  // then follow that name even if `type` has another one.
  if (!r->std_type_name) r->std_type_name = env_type_name(deal, type);
  // Only a negative kind counts as unset, so an explicit 0 set earlier survives.
  if (r->std_override < 0) r->std_override = override_kind(r->std_type_name);
  if (r->std_type_name && std::strcmp(r->std_type_name, kTrScalePct) == 0)
    check_tr_scale_pct(deal, r);
  // In text mode the whole claim is skipped: a second variable of a unique type is accepted, and
  // the deal's slot for that type is not updated either.
  if (deal->symtab.parser_access_mode != kParserAccessTextMode) claim_unique_type(deal, r, type);
}

void cm_remove_definevar(cmop deal, definevar *r) {
  if (!r || r->kind == CMO_DEFVAR_COLLAT) return;
  // Walking the address of each link lets the head of the list be unlinked in the same way as a
  // later record.
  for (definevar **p = &deal->definevars; *p; p = &(*p)->next)
    if (*p == r) {
      *p = r->next;
      break;
    }
  // A record that was never registered is not found here, and the list stays as it is.
  for (definevar **p = &deal->cmo_standardvars; *p; p = &(*p)->next_std)
    if (*p == r) {
      *p = r->next_std;
      break;
    }
  // The symbol variable stays; it must not point at the freed record.
  if (symvar *sv = cm_symvar_entry(deal, r->symvar_slot))
    if (sv->sv_definevar == r) sv->sv_definevar = nullptr;
  // Both lists and the symbol variable must have let go of the record by now. The address passed
  // is that of the local parameter, so the caller's own pointer is not changed and must not be
  // used afterwards.
  cm_free_definevarp(deal, &r);
}

void cm_definevarp_from_bucketno(cmop deal, int32_t slot, definevar **dv, definevar **std) {
  // The symbol variable's own link is tried first, which avoids a walk through the list.
  definevar *found = nullptr;
  if (const symvar *sv = cm_symvar_entry(deal, slot)) found = sv->sv_definevar;
  // Falls back to the list for a record whose symbol variable does not point to it. Slots of 0 or
  // below never match here, since a new record that has no variable yet also holds 0.
  if (!found)
    for (definevar *r = deal->definevars; r && !found; r = r->next)
      if (r->symvar_slot == slot && slot > 0) found = r;
  if (dv) *dv = found;
  // The standardized result depends on the is_stdvar mark set at registration; the standardized
  // list is not searched.
  if (std) *std = found && found->is_stdvar ? found : nullptr;
}

definevar *cm_find_stdvar(cmop deal, int32_t type, int32_t group) {
  // Type and group must both match exactly. Group 0 is no wildcard: a request for group 2 does not
  // find a variable registered for group 0.
  for (definevar *r = deal->cmo_standardvars; r; r = r->next_std)
    if (r->std_type == type && r->group == group) return r;
  return nullptr;
}

int cm_check_exist_stdvar(cmop deal, int32_t type, int32_t group) {
  return cm_find_stdvar(deal, type, group) ? 1 : 0;
}

definevar *cm_find_stdvar_by_name(cmop deal, const char *name) {
  // Records without a name are passed over, and a null `name` finds nothing.
  for (definevar *r = deal->cmo_standardvars; r; r = r->next_std)
    if (r->std_name && name && std::strcmp(r->std_name, name) == 0) return r;
  return nullptr;
}
