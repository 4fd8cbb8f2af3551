// The standardization clauses at the start of a DEFINE of a symbol variable (STANDARDIZE,
// GROUP, FULL_NAME, DESCRIPTION, EXPVALS, SYSTEMVAR, CLASS, TRANCHE, ACTIVE_WHEN, RANGE,
// DATATYPE, PRECISION), the completion of a standardized variable from the STANDVAR.IDL
// reference table, the full and short names built from a type's template, the duplicate
// full-name check and the environment's registry of type names.
#pragma once

#include <cstdint>
#include <string>

#include "deal/items/stdvar_lists.h"
#include "deal/record/deal.h"
#include "expr/parseval.h"

struct definevar;
struct group;
struct tranche;
struct cmo_class;

// The clause keywords, in matching order, NULL-terminated.
extern const char *const cmo_stdvar_clause_list[];
// Data types are those of ocmo_datatype_list (deal/items/abssum_ids.h); a word beginning with
// DATE is YYYYMMDD (12).
constexpr int32_t CMO_DATATYPE_YYYYMMDD = 12;
constexpr int32_t CMO_PRECISION_NA = -999;

extern const char CMO_MSG_STD_UNKNOWN_TYPE[];     // "Unknown STANDARDIZE type %s, ..."
extern const char CMO_MSG_STD_DUPLICATED[];       // "duplicated STANDARDIZE keyword not allowed"
extern const char CMO_MSG_STD_ASSET_NO_OVERRIDE[];
extern const char CMO_MSG_STD_BAD_DATATYPE[];     // "unrecognized DATATYPE in deal %.200s"
extern const char CMO_MSG_STD_BAD_PRECISION[];
extern const char CMO_MSG_STD_CLASS_UNDEFINED[];  // "Class name %s not defined yet."
extern const char CMO_MSG_STD_TRANCHE_UNDEFINED[]; // "Tranche %s not defined yet."
extern const char CMO_MSG_STD_DUP_FULL_NAME[];
extern const char CMO_MSG_STD_NO_NAME_HERE[];
extern const char CMO_MSG_STD_NAME_HERE_ITEM[];
extern const char CMO_MSG_STD_NO_CLOSE[];

// What the clauses of one statement gave, and what the reference table adds. Owns its strings,
// lists and formula until they are moved into the define-variable record.
struct cmo_stdvar_clauses {
  cmop deal = nullptr;
  int32_t type = -1;             // type code; -1 none
  std::string type_name;
  bool builtin = false;          // a type of ocmo_standardvar_type_namelist
  int32_t accept_override = 0;
  int32_t groupno = 0;
  int32_t classno = -1;
  int32_t trancheno = -1;
  int32_t implied = -1;          // applicable-to type implied by GROUP, CLASS or TRANCHE
  const group *item_group = nullptr; // the item of the last of those clauses
  const tranche *item_tranche = nullptr;
  const cmo_class *item_class = nullptr;
  bool group_clause = false, class_clause = false, tranche_clause = false;
  bool systemvar = false;
  char *full_name = nullptr;     // owned strings, lists and formula
  char *description = nullptr;
  cmo_stdvar_expval *expvals = nullptr;
  cmo_stdvar_range *ranges = nullptr;
  exprp active_when = nullptr;
  int32_t datatype = 0;
  int32_t precision = CMO_PRECISION_NA;

  explicit cmo_stdvar_clauses(cmop d) : deal(d) {}
  ~cmo_stdvar_clauses();
  cmo_stdvar_clauses(const cmo_stdvar_clauses &) = delete;
  cmo_stdvar_clauses &operator=(const cmo_stdvar_clauses &) = delete;
};

// What STANDVAR.IDL says of a type.
struct cmo_stdvar_idl {
  std::string name_template; // VAR_FULL_NAME, else FULL_NAME
  std::string expvals, ranges, datatype;
  int32_t accept_override = 0;
  int32_t applicable_to = 39;
  int32_t precision = CMO_PRECISION_NA;
  bool scalar = false;
  bool has_template = false, has_expvals = false, has_ranges = false, has_datatype = false;
};

// Reads the clauses while the word at the cursor starts with a clause keyword.
void cm_pars_stdvar_clauses(cmop deal, cmo_stdvar_clauses &c);

// Moves what the clauses gave into the record (the class, tranche, names, lists and formula).
void cm_stdvar_fill_record(cmo_stdvar_clauses &c, definevar *dv);

// Completes the record of a variable with a type from the reference table: type name, the
// consistency checks, data type, precision, names, expected values, ranges. `loanval_static`
// and `collat_loanval` say which loan-value sort the variable is.
void cm_stdvar_complete_from_idl(cmo_stdvar_clauses &c, definevar *dv, bool loanval_static,
                                 bool collat_loanval);

// 1 with the table's facts of the type in *out when STANDVAR.IDL has a record for it, else 0
// (also when the table cannot be opened).
int cm_get_standardize_from_idl(cmop deal, const char *type_name, cmo_stdvar_idl *out);

// Builds the full and short names of the template (new strings of the deal's context, both
// NULL on a template error) for the applicable-to type and the item (one of them, or none).
void cm_pars_var_full_name_from_idl(cmop deal, const char *type_name, const char *templ,
                                    int32_t applicable_to, const group *g, const tranche *t,
                                    const cmo_class *cls, char **short_name, char **full_name);

// At EXTENDED: the first registered standardized variable whose full name equals this one but
// for letter case is reported.
void cm_check_duplicated_standardvar_full_name(cmop deal, const char *full_name, int derived);

// The name's index in the environment's type-name list (NULL: the deal's own); with `add` a
// missing name is appended and its index returned; otherwise -1.
int32_t cm_find_standardize_typename(cmoenv *env, cmop deal, const char *name, int add);
