// Standardization clauses and the STANDVAR.IDL reference table (see
// parser/define/stdvar_clauses.h).
#include "parser/define/stdvar_clauses.h"

#include <cstdlib>
#include <cstring>

#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/input/idl_fields.h"
#include "deal/input/reference_cache.h"
#include "deal/items/abssum_ids.h"
#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/standardized_vars.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/shared_env.h"
#include "deal/threads/thread_access.h"
#include "parser/define/stdvar_value_lists.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/deal_age.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/records/excess_record.h"
#include "parser/sections/group_refs.h"
#include "util/text.h"

// Parses the clauses that describe a standardized variable and fills the gaps from a reference
// table. Clauses are first gathered in a cmo_stdvar_clauses, which owns its texts and lists until
// cm_stdvar_fill_record moves them into the definevar. The completion from STANDVAR.IDL has to
// come after that move, because it supplies only what the record still lacks. Type names met on
// the way are registered in a list held by the environment, and the record points into it. The
// position of a word in the clause list below is the code that one_clause switches on, so the list
// and the K_ enum must keep the same order.
const char *const cmo_stdvar_clause_list[] = {
    "STANDARDIZE", "GROUP",    "FULL_NAME", "DESCRIPTION", "EXPVALS",  "SYSTEMVAR",
    "CLASS",       "TRANCHE",  "ACTIVE_WHEN", "RANGE",     "DATATYPE", "PRECISION",
    nullptr};

const char CMO_MSG_STD_UNKNOWN_TYPE[] =
    "Unknown STANDARDIZE type %s, file STANDVAR.IDL located in CDI directory might be out of date";
const char CMO_MSG_STD_DUPLICATED[] = "duplicated STANDARDIZE keyword not allowed";
const char CMO_MSG_STD_ASSET_NO_OVERRIDE[] =
    "ASSET keyword can not be applied to standardized #var that do not accept override";
const char CMO_MSG_STD_BAD_DATATYPE[] = "unrecognized DATATYPE in deal %.200s";
const char CMO_MSG_STD_BAD_PRECISION[] =
    "in deal %.200s Bad PRECISION value (%d). Value must be an integer >= 0 or NA";
const char CMO_MSG_STD_CLASS_UNDEFINED[] = "Class name %s not defined yet.";
const char CMO_MSG_STD_TRANCHE_UNDEFINED[] = "Tranche %s not defined yet.";
const char CMO_MSG_STD_DUP_FULL_NAME[] =
    "STANDARDIZE variable has duplicated full name \"%s\" with STANDARDIZE variable %s.%s";
const char CMO_MSG_STD_NO_NAME_HERE[] =
    "for deal %.200s can't find \"NAME_HERE\" for \"%s\" in VAR_FULL_NAME \"%s\" in file %s";
const char CMO_MSG_STD_NAME_HERE_ITEM[] =
    "for deal %.200s in VAR_FULL_NAME for \"%s\" in file %s can use \"NAME_HERE\" only if "
    "applicable to GROUP/TRANCHE/CLASS/ ";
const char CMO_MSG_STD_NO_CLOSE[] =
    "for deal %.200s can't find \">>\" for \"%s\" in VAR_FULL_NAME \"%s\" in file %s";

namespace {

constexpr char kTableFile[] = "STANDVAR.IDL";
constexpr int32_t kStdTypeStart = 58; // start size of the environment's type-name vector
constexpr int32_t kPrefix = 0, kWholeWord = 2;
constexpr int32_t kStdTypeCutoff = CMO_DUP_FULLNAME_CUTOFF;
// Bit of cmo_coll_value_flags: the deal defines a variable of the type EXCESS_CAPACITY.
constexpr uint32_t kExcessCapacity = 0x20;

enum : int32_t {
  K_STANDARDIZE, K_GROUP, K_FULL_NAME, K_DESCRIPTION, K_EXPVALS, K_SYSTEMVAR,
  K_CLASS, K_TRANCHE, K_ACTIVE_WHEN, K_RANGE, K_DATATYPE, K_PRECISION,
};
// These codes are also positions in ocmo_standardvar_type_namelist, where applicable_name looks up
// their names for messages. A type known only to the table takes one of the codes 36 or 39 to 42
// as its own type.
enum : int32_t {
  T_EXCESS_INTEREST = 23, T_COLLAT_PARAM = 35, T_LOANVAL = 36, T_INFO = 39, T_GROUP_INFO = 40,
  T_TRANCHE_INFO = 41, T_CLASS_INFO = 42,
};

// Default override kind of the built-in types (type code, value), ended by -1.
constexpr int32_t overridable_standardize_types[][2] = {
    {35, 2}, {24, 1}, {0, 1},  {9, 1},  {10, 1}, {11, 1}, {12, 1}, {13, 1}, {18, 1},
    {19, 1}, {20, 1}, {49, 1}, {21, 1}, {25, 1}, {26, 1}, {27, 1}, {28, 1}, {29, 1},
    {30, 1}, {31, 1}, {32, 1}, {34, 1}, {37, 1}, {43, 1}, {50, 1}, {44, 1}, {45, 1},
    {46, 1}, {48, 1}, {51, 1}, {52, 1}, {55, 1}, {56, 1}, {-1, 0}};

// A type that is not listed gets 0, meaning no override is accepted. For example 35 gives 2 and 24
// gives 1, while 23 runs to the -1 entry and gives 0.
int32_t default_override(int32_t type) {
  for (const auto &p : overridable_standardize_types) {
    if (p[0] < 0) break;
    if (p[0] == type) return p[1];
  }
  return 0;
}

// Codes outside the list, such as -1 for no implied type, give an empty text, so the result can be
// passed straight to a %s.
const char *applicable_name(int32_t type) {
  return type >= 0 && type < CMO_N_STD_TYPES ? ocmo_standardvar_type_namelist[type] : "";
}

// A data-type text: its code, 12 for DATE..., -1 when unknown.
int32_t datatype_code(const char *text) {
  // The comparison is case-sensitive and the whole list is tried before the DATE prefix, so an
  // exact list entry wins over the prefix rule.
  for (int32_t i = 0; ocmo_datatype_list[i]; ++i)
    if (std::strcmp(text, ocmo_datatype_list[i]) == 0) return i;
  return std::strncmp(text, "DATE", 4) == 0 ? CMO_DATATYPE_YYYYMMDD : -1;
}

// A type is looked up first among the built-in names, then in the table. A built-in keeps its own
// code and default override even where the table differs; table_checks reports such a difference
// later.
void standardize(cmop deal, cmo_stdvar_clauses &c) {
  if (c.type >= 0) cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, "%s", CMO_MSG_STD_DUPLICATED);
  pars_skip_blanks(deal);
  // The blank inside the text keeps a type name that merely begins with ASSET from being taken for
  // the keyword.
  const bool asset = pars_maybe_len(deal, "ASSET ") > 0;
  pars_skip_blanks(deal);
  int32_t type = pars_ith_name_from_list2(deal, ocmo_standardvar_type_namelist, 0, 0, kWholeWord, -1);
  cmo_stdvar_idl idl;
  if (type >= 0) {
    c.builtin = true;
    c.type_name = ocmo_standardvar_type_namelist[type];
    c.accept_override = default_override(type);
  } else {
    char name[40] = {};
    pars_name_expand(deal, name, ' ', 1, 32, "STANDARDIZE type");
    c.builtin = false;
    c.type_name = name;
  }
  // The result decides only for a type that is not built in. A built-in type goes on without a
  // table record, and cm_stdvar_complete_from_idl then takes its name from the built-in list.
  const bool in_table = cm_get_standardize_from_idl(deal, c.type_name.c_str(), &idl) != 0;
  if (type < 0) {
    if (!in_table) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_STD_UNKNOWN_TYPE, c.type_name.c_str());
      return;
    }
    // A table-defined type has no code of its own and takes that of the item it applies to. A
    // record with GROUP in APPLICABLE_TO gives type 40, the same as the built-in group type.
    type = idl.applicable_to;
    c.accept_override = idl.accept_override;
  }
  c.type = type;
  // This test goes by name because the type may come from either route, and a table-defined one
  // has no code that tells it apart.
  if (c.type_name == "EXCESS_CAPACITY") deal->cmo_coll_value_flags |= kExcessCapacity;
  if (type == T_EXCESS_INTEREST) deal->cmo_coll_value_flags |= CMO_COLL_VALUE_EXCESS;
  if (!asset) return;
  // ASSET raises an override kind of 1 to 2 and leaves 2 as it is. With kind 0 there is nothing to
  // raise, so the keyword is reported.
  if (c.accept_override == 0)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_STD_ASSET_NO_OVERRIDE);
  else if (c.accept_override == 1)
    c.accept_override = 2;
}

// The last GROUP, CLASS or TRANCHE clause decides the implied type and the one item pointer that
// stays set, from which the full name is built. Numbers and clause flags of earlier clauses
// remain, and applicable_checks looks at those flags separately. An unknown group leaves the
// clauses unchanged.
void group_clause(cmop deal, cmo_stdvar_clauses &c) {
  const int32_t no = cm_pars_group(deal);
  const group *g = cm_group_at(deal, no);
  if (!g) {
    cm_group_errdieno(deal, no);
    return;
  }
  c.groupno = no;
  c.implied = T_GROUP_INFO;
  c.item_group = g;
  c.item_tranche = nullptr;
  c.item_class = nullptr;
  c.group_clause = true;
}

// A CLASS or TRANCHE name: the item must exist.
void item_clause(cmop deal, cmo_stdvar_clauses &c, bool is_class) {
  cmo_itemname name;
  cm_pars_item_name(deal, &name, 20, CMO_KEEP_NONE, is_class ? "CLASS" : "TRANCHE");
  const char *shown = cm_longname(&name);
  if (is_class) {
    // The lookups return the deal's own class or tranche, which is kept by pointer and not owned.
    // When nothing is found the function returns before it touches the clauses.
    const cmo_class *cls = get_class_classp_choice(deal, name.text);
    if (!cls) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_STD_CLASS_UNDEFINED, shown);
      return;
    }
    c.classno = cls->class_no;
    c.implied = T_CLASS_INFO;
    c.item_class = cls;
    c.item_tranche = nullptr;
    c.class_clause = true;
  } else {
    const tranche *t = get_tranche_trp_choice(deal, name.text);
    if (!t) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_STD_TRANCHE_UNDEFINED, shown);
      return;
    }
    c.trancheno = t->t_trno;
    c.implied = T_TRANCHE_INFO;
    c.item_tranche = t;
    c.item_class = nullptr;
    c.tranche_clause = true;
  }
  c.item_group = nullptr;
}

void quoted_clause(cmop deal, char **slot, const char *label) {
  pars_skip_blanks(deal);
  cm_pars_quoted_string(deal, slot, 1, 1, label, "");
}

void datatype_clause(cmop deal, cmo_stdvar_clauses &c) {
  pars_skip_blanks(deal);
  // DATE is tried before the list and maps to the one YYYYMMDD code, the same code datatype_code
  // gives a DATE text of the table.
  if (pars_maybe_len(deal, "DATE")) {
    c.datatype = CMO_DATATYPE_YYYYMMDD;
    return;
  }
  const int32_t code = pars_ith_name_from_list2(deal, ocmo_datatype_list, 0, 0, kWholeWord, -1);
  if (code >= 0) {
    c.datatype = code;
    return;
  }
  // Zero counts as not given, so the table's DATATYPE can still fill it in later. The unknown word
  // is stepped over so that clause parsing can continue behind it.
  c.datatype = 0;
  cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_STD_BAD_DATATYPE, deal->deal_name.c_str());
  pars_on_to_next_tkn(deal);
}

void precision_clause(cmop deal, cmo_stdvar_clauses &c) {
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "NA")) {
    c.precision = CMO_PRECISION_NA;
    return;
  }
  // Zero is a valid precision. A negative number is reported and leaves the previous precision in
  // place.
  const int32_t p = pars_longint(deal);
  if (p < 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_STD_BAD_PRECISION, deal->deal_name.c_str(), p);
    return;
  }
  c.precision = p;
}

void one_clause(cmop deal, cmo_stdvar_clauses &c, int32_t clause) {
  switch (clause) {
  case K_STANDARDIZE: standardize(deal, c); return;
  case K_GROUP: group_clause(deal, c); return;
  case K_FULL_NAME:
    quoted_clause(deal, &c.full_name, "FULL_NAME");
    // The new name is still held by the clauses and not by a record, so this check cannot match
    // the variable against itself. Whether it runs at all depends on the check level for the
    // deal's vintage.
    if (cm_errchk_applies(deal, cm_vintage_check_level(deal, kStdTypeCutoff)))
      cm_check_duplicated_standardvar_full_name(deal, c.full_name, 0);
    return;
  case K_DESCRIPTION: quoted_clause(deal, &c.description, "DESCRIPTION"); return;
  case K_EXPVALS:
    // The brackets are consumed here, so the list parser handles only what stands between them.
    // The null text makes it read the deal's record; the completion step passes the table's text
    // instead.
    pars_exact_char(deal, '[');
    // A repeated EXPVALS replaces the earlier list, which has to be released before the pointer is
    // reused.
    cm_free_stdvar_expval_list(deal, &c.expvals);
    cm_pars_expvals_list(deal, nullptr, &c.expvals);
    pars_exact_char(deal, ']');
    return;
  case K_SYSTEMVAR: c.systemvar = true; return;
  case K_CLASS: item_clause(deal, c, true); return;
  case K_TRANCHE: item_clause(deal, c, false); return;
  case K_ACTIVE_WHEN:
    free_expr_unlink(c.active_when);
    // The pointer is cleared before parsing, so that if the parser leaves by an exception the
    // destructor does not free the old expression a second time.
    c.active_when = nullptr;
    c.active_when = cm_pars_stdvar_active_when_expr(deal);
    cm_pars_end_expr(deal);
    return;
  case K_RANGE: cm_pars_range_list(deal, nullptr, &c.ranges); return;
  case K_DATATYPE: datatype_clause(deal, c); return;
  case K_PRECISION: precision_clause(deal, c); return;
  default: return;
  }
}

// ---- Completion from the reference table ----

void table_checks(cmo_stdvar_clauses &c, const cmo_stdvar_idl &idl) {
  cmop deal = c.deal;
  const char *dn = deal->deal_name.c_str();
  const char *tn = c.type_name.c_str();
  // The implied type is set only by GROUP, CLASS or TRANCHE. A GROUP clause implies 40, so a table
  // record that applies to tranches, 41, is reported here.
  if (c.implied >= 0 && c.implied != idl.applicable_to)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED,
                      "For deal %.200s for DEFINE STANDARDIZE \"%s\": internally set \"%s\" type "
                      "mismatch with the \"Applicable To\" field \"%s\" in STANDVAR.IDL file",
                      dn, tn, applicable_name(c.implied), applicable_name(idl.applicable_to));
  // The comparison uses the built-in default and not c.accept_override, because ASSET may have
  // raised the latter from 1 to 2 and that is no mismatch with the table.
  if (c.builtin && default_override(c.type) != idl.accept_override)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED,
                      "For deal %.200s for DEFINE STANDARDIZE \"%s\": internally set value of "
                      "OCMOSTDVAR_ACCEPT_OVERRIDE mismatch with the \"FORECASTABLE\" field  in "
                      "STANDVAR.IDL file",
                      dn, tn);
}

// Data type and precision from the table; false when one of them was refused.
bool table_type_and_precision(cmo_stdvar_clauses &c, const cmo_stdvar_idl &idl, definevar *dv) {
  // Values from the deal file win: the table is consulted only for a data type of 0 or a precision
  // of NA. Both are checked even if the first is refused, so one pass can report two errors.
  cmop deal = c.deal;
  bool ok = true;
  if (dv->dv_datatype == 0 && idl.has_datatype) {
    const int32_t code = datatype_code(idl.datatype.c_str());
    if (code < 0) {
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED,
                        "For deal %.200s for DEFINE STANDARDIZE \"%s\": Unrecognized DATATYPE in "
                        "STANDVAR.IDL file",
                        deal->deal_name.c_str(), c.type_name.c_str());
      ok = false;
    }
    dv->dv_datatype = code < 0 ? 0 : code;
  }
  if (dv->dv_precision == CMO_PRECISION_NA && idl.precision != CMO_PRECISION_NA) {
    if (idl.precision >= 0) {
      dv->dv_precision = idl.precision;
    } else {
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED,
                        "For deal %.200s for DEFINE STANDARDIZE \"%s\": PRECISION must be an "
                        "integer >= 0 or NA in STANDVAR.IDL file",
                        deal->deal_name.c_str(), c.type_name.c_str());
      ok = false;
    }
  }
  return ok;
}

// A full name given in the deal file is kept, and only a name taken from the template gets the
// derived flag. The short name is filled independently of that. Each text moved into the record
// has its local pointer cleared, so the releases at the end free only what was not used.
void table_names(cmo_stdvar_clauses &c, const cmo_stdvar_idl &idl, definevar *dv) {
  cmop deal = c.deal;
  char *short_name = nullptr, *full_name = nullptr;
  cm_pars_var_full_name_from_idl(deal, c.type_name.c_str(), idl.name_template.c_str(),
                                 idl.applicable_to, c.item_group, c.item_tranche, c.item_class,
                                 &short_name, &full_name);
  if (!dv->std_desc && full_name) {
    dv->std_desc = full_name;
    full_name = nullptr;
    dv->dv_flags |= CMO_DV_FLAG_DERIVED_NAME;
    if (cm_errchk_applies(deal, cm_vintage_check_level(deal, kStdTypeCutoff)))
      cm_check_duplicated_standardvar_full_name(deal, dv->std_desc, 1);
  }
  if (!dv->dv_short_name && short_name) {
    dv->dv_short_name = short_name;
    short_name = nullptr;
  }
  cmo_release(deal, short_name);
  cmo_release(deal, full_name);
}

void applicable_checks(cmo_stdvar_clauses &c, bool loanval_static, bool collat_loanval) {
  cmop deal = c.deal;
  const char *dn = deal->deal_name.c_str();
  const char *tn = c.type_name.c_str();
  constexpr char kMismatch[] = "For deal %.200s for DEFINE STANDARDIZE \"%s\" with %s: type "
                               "mismatch with the \"Applicable To\" field in STANDVAR.IDL file";
  constexpr char kMissing[] =
      "For deal %.200s for DEFINE STANDARDIZE \"%s\" applies to %s but no %s was specified";
  const int32_t g = CMO_ERRCHK_EXTENDED;
  if (loanval_static && c.type != T_LOANVAL) cm_graded_errdief(deal, g, kMismatch, dn, tn, "LOANVAL");
  // Either form of LOANVAL satisfies the type, so the report needs both flags to be false.
  if (c.type == T_LOANVAL && !loanval_static && !collat_loanval)
    cm_graded_errdief(deal, g,
                      "For deal %.200s for DEFINE STANDARDIZE \"%s\" need LOANVAL according to "
                      "the \"Applicable To\" field in STANDVAR.IDL file",
                      dn, tn);
  // Group 0 is not held against the type. With type 39, for example, GROUP 2 is reported and GROUP
  // 0 is not.
  if (c.group_clause && c.groupno >= 1 && c.type != T_GROUP_INFO)
    cm_graded_errdief(deal, g, kMismatch, dn, tn, "GROUP");
  if (c.class_clause && c.type != T_CLASS_INFO) cm_graded_errdief(deal, g, kMismatch, dn, tn, "CLASS");
  if (!c.class_clause && c.type == T_CLASS_INFO)
    cm_graded_errdief(deal, g, kMissing, dn, tn, "CLASS", "CLASS");
  if (c.tranche_clause && c.type != T_TRANCHE_INFO)
    cm_graded_errdief(deal, g, kMismatch, dn, tn, "TRANCHE");
  if (!c.tranche_clause && c.type == T_TRANCHE_INFO)
    cm_graded_errdief(deal, g, kMissing, dn, tn, "TRANCHE", "TRANCHE");
}

// ---- Templates ----

// Appends text to a name; while the full name is empty one leading blank is skipped.
void append_skipping(std::string &name, const std::string &text) {
  // With an empty name " Balance" is added as "Balance"; after "Pool" it is added whole and gives
  // "Pool Balance". Just one blank is dropped, further ones stay.
  if (name.empty() && !text.empty() && text[0] == ' ') name += text.substr(1);
  else name += text;
}

// The item's name for NAME_HERE: false when the item is absent (a group 0 or none).
bool item_name(cmop deal, int32_t applicable_to, const group *g, const tranche *t,
               const cmo_class *cls, std::string &name, bool &have) {
  // The return value and `have` together give three outcomes. False means the group is absent and
  // the bracketed part is dropped silently; true with `have` set means a name was found; true
  // without it makes the caller report that NAME_HERE cannot be used.
  have = false;
  switch (applicable_to) {
  case T_GROUP_INFO:
    if (!g || g->gp_no == 0) return false;
    // A group without a name is shown by its number, so an unnamed group 3 yields "3".
    name = g->gp_name.text[0] ? cm_longname(&g->gp_name) : std::to_string(g->gp_no);
    have = true;
    return true;
  case T_TRANCHE_INFO:
    if (t) name = cm_longname(&t->t_name), have = true;
    return true;
  case T_CLASS_INFO:
    if (cls) name = cm_longname(&cls->class_name), have = true;
    return true;
  default: return true;
  }
}

// ---- Table access ----

bool field_text(dpp dp, int32_t fld, std::string &out) {
  // A missing column (negative field number), a failed read and a blank value all give false,
  // which lets callers treat optional columns alike. The output is emptied first, so no text of an
  // earlier record survives.
  out.clear();
  return fld >= 0 && cm_idl_field_text(dp, fld, out) && !out.empty();
}

std::string upper(std::string s) {
  upcasestr(s.data());
  return s;
}

} // namespace

// Releases what the clauses still own. After cm_stdvar_fill_record the pointers are null, so the
// record's texts are not touched; when parsing stops earlier, the collected parts are freed here.
// The deal must still exist at that point.
cmo_stdvar_clauses::~cmo_stdvar_clauses() {
  cmo_release(deal, full_name);
  cmo_release(deal, description);
  cm_free_stdvar_expval_list(deal, &expvals);
  cm_free_stdvar_range_list(deal, &ranges);
  free_expr_unlink(active_when);
}

// Clauses may come in any sequence. The loop ends at the first text that matches no clause word,
// which is left to the caller.
void cm_pars_stdvar_clauses(cmop deal, cmo_stdvar_clauses &c) {
  for (;;) {
    pars_skip_blanks(deal);
    const int32_t clause = pars_ith_name_from_list2(deal, cmo_stdvar_clause_list, 0, 0, kPrefix, -1);
    if (clause < 0) return;
    one_clause(deal, c, clause);
  }
}

// The record's pointers are overwritten without being released, so it must not own such texts or
// lists yet. Each moved pointer is cleared in the clauses, leaving one owner.
void cm_stdvar_fill_record(cmo_stdvar_clauses &c, definevar *dv) {
  dv->std_type = c.type;
  // Without a STANDARDIZE clause the type is negative and the record keeps the override it had.
  dv->std_override = c.type >= 0 ? c.accept_override : dv->std_override;
  dv->group = c.groupno;
  dv->dv_classno = c.classno;
  // The tranche number is passed on only for type 41. With another type the record gets -1 even if
  // a TRANCHE clause was read, whereas group and class numbers are copied for every type.
  dv->tranche = c.type == T_TRANCHE_INFO ? c.trancheno : -1;
  dv->std_desc = c.full_name;
  c.full_name = nullptr;
  dv->std_long_desc = c.description;
  c.description = nullptr;
  dv->dv_expvals = c.expvals;
  c.expvals = nullptr;
  dv->dv_ranges = c.ranges;
  c.ranges = nullptr;
  dv->dv_active_when = c.active_when;
  c.active_when = nullptr;
  dv->dv_datatype = c.datatype;
  dv->dv_precision = c.precision;
}

void cm_stdvar_complete_from_idl(cmo_stdvar_clauses &c, definevar *dv, bool loanval_static,
                                 bool collat_loanval) {
  cmop deal = c.deal;
  cmo_stdvar_idl idl;
  if (!cm_get_standardize_from_idl(deal, c.type_name.c_str(), &idl)) {
    if (c.builtin) dv->std_type_name = ocmo_standardvar_type_namelist[c.type];
    return;
  }
  const int32_t at = cm_find_standardize_typename(nullptr, deal, c.type_name.c_str(), 1);
  const cmoenv *env = cm_thread_get_cmoenvp(deal);
  // The record borrows the string from the environment's list and must not free it. It holds the
  // string's own address and not the slot's, so later growth of the list does not disturb it.
  if (at >= 0 && env && at < env->n_stdtype_names) dv->std_type_name = env->stdtype_names[at];
  if (idl.scalar) dv->dv_flags |= CMO_DV_FLAG_SCALAR;
  table_checks(c, idl);
  // If the table's data type or precision was refused, its names, expected values and ranges are
  // not used either.
  if (table_type_and_precision(c, idl, dv)) {
    if (idl.has_template) table_names(c, idl, dv);
    if (!dv->dv_expvals && idl.has_expvals)
      cm_pars_expvals_list(deal, idl.expvals.c_str(), &dv->dv_expvals);
    if (!dv->dv_ranges && idl.has_ranges)
      cm_pars_range_list(deal, idl.ranges.c_str(), &dv->dv_ranges);
  }
  // The table's code can only be 36 or 39 to 42, so a built-in type such as 23 never gets these
  // checks; table_checks has already compared its implied item.
  if (c.type == idl.applicable_to) applicable_checks(c, loanval_static, collat_loanval);
}

// Returns 1 with `out` filled, or 0. On 0 some fields of `out` may already have been set, so
// callers must ignore it.
int cm_get_standardize_from_idl(cmop deal, const char *type_name, cmo_stdvar_idl *out) {
  // The directory and file name are joined without a separator, so idl_dir has to end with one.
  const std::string path = deal->conv.idl_dir + kTableFile;
  dpp dp = setup_idl_dpp(deal, path.c_str());
  if (!dp) return 0;
  const int32_t f_type = dp_fldname_to_fldno(dp, "TYPENAME");
  const int32_t f_fore = dp_fldname_to_fldno(dp, "FORECASTABLE");
  const int32_t f_appl = dp_fldname_to_fldno(dp, "APPLICABLE_TO");
  const int32_t f_full = dp_fldname_to_fldno(dp, "FULL_NAME");
  const int32_t f_expv = dp_fldname_to_fldno(dp, "EXPVALS");
  // These five columns must exist in the file. The ones looked up afterwards may be missing, and
  // their negative numbers are handled where they are used.
  if (f_type < 0 || f_fore < 0 || f_appl < 0 || f_full < 0 || f_expv < 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "Unable to find one of the mandatory fields in file %s",
               path.c_str());
    return 0;
  }
  const int32_t f_scal = dp_fldname_to_fldno(dp, "SCALAR");
  const int32_t f_dtyp = dp_fldname_to_fldno(dp, "DATATYPE");
  const int32_t f_prec = dp_fldname_to_fldno(dp, "PRECISION");
  const int32_t f_rang = dp_fldname_to_fldno(dp, "RANGES");
  const int32_t f_vfull = dp_fldname_to_fldno(dp, "VAR_FULL_NAME");
  out->applicable_to = T_INFO;
  out->accept_override = 0;
  // The table is small and loaded whole: a scan from its first record finds the type's record
  // as the keyed seek would.
  dp_seek_datapipe(dp, 0, 0);
  std::string text;
  bool found = false;
  int32_t rc = 0;
  while ((rc = dp_read_datapipe(dp)) == 0)
    if (field_text(dp, f_type, text) && text == type_name) {
      found = true;
      break;
    }
  if (!found) {
    // Only a read that ended with code 1 is reported here. With other end codes the function
    // returns 0 quietly, and standardize reports the unknown type if it is not built in.
    if (rc == 1)
      cm_errdief(deal, CMO_ERRCHK_FATAL, "for deal %.200s unable to read typename \"%s\" in file %s",
                 deal->deal_name.c_str(), type_name, path.c_str());
    return 0;
  }
  const char *dn = deal->deal_name.c_str();
  if (!field_text(dp, f_fore, text)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL,
               "for deal %.200s incorrect value in FORECASTABLE field for \"%s\" in file %s", dn,
               type_name, path.c_str());
    return 0;
  }
  text = upper(text);
  // These are the same kinds default_override returns, which is what lets table_checks compare
  // them. A text other than these two counts as no override.
  out->accept_override = text == "YES" ? 1 : text == "COLLAT_SPECIFIC" ? 2 : 0;
  // A file without a SCALAR column is accepted, but once the column exists a blank value in the
  // record is an error.
  if (f_scal >= 0) {
    if (!field_text(dp, f_scal, text)) {
      cm_errdief(deal, CMO_ERRCHK_FATAL,
                 "for deal %.200s incorrect value in SCALAR field for \"%s\" in file %s", dn,
                 type_name, path.c_str());
      return 0;
    }
    out->scalar = upper(text) == "YES";
  }
  if (!field_text(dp, f_appl, text)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL,
               "for deal %.200s incorrect value in \"Applicable To\" field for \"%s\" in file %s",
               dn, type_name, path.c_str());
    return 0;
  }
  text = upper(text);
  out->applicable_to = text == "GROUP"     ? T_GROUP_INFO
                       : text == "TRANCHE" ? T_TRANCHE_INFO
                       : text == "CLASS"   ? T_CLASS_INFO
                       : text == "LOANVAL" ? T_LOANVAL
                                           : T_INFO;
  out->has_datatype = field_text(dp, f_dtyp, out->datatype);
  // A blank or missing PRECISION leaves the value `out` came with. A negative number is stored as
  // it is and refused later in table_type_and_precision.
  if (field_text(dp, f_prec, text)) out->precision = std::atoi(text.c_str());
  out->has_expvals = field_text(dp, f_expv, out->expvals);
  out->has_ranges = field_text(dp, f_rang, out->ranges);
  // The choice between the two columns is made per file, not per record: where VAR_FULL_NAME
  // exists, a blank in it means no template and FULL_NAME is not tried.
  out->has_template = field_text(dp, f_vfull >= 0 ? f_vfull : f_full, out->name_template);
  return 1;
}

// Expands a template whose "<<...>>" part holds NAME_HERE. For item A1, "Balance <<of NAME_HERE>>
// Total" gives the full name "Balance of A1 Total" and the short name "Balance Total". A template
// without "<<" is copied to both. After a reported error both results stay null, so table_names
// leaves the record's names alone.
void cm_pars_var_full_name_from_idl(cmop deal, const char *type_name, const char *templ,
                                    int32_t applicable_to, const group *g, const tranche *t,
                                    const cmo_class *cls, char **short_name, char **full_name) {
  *short_name = *full_name = nullptr;
  const std::string s = templ ? templ : "";
  const size_t open = s.find("<<");
  if (open == std::string::npos) {
    *full_name = cmo_copy_text(deal, s.c_str());
    *short_name = cmo_copy_text(deal, s.c_str());
    return;
  }
  std::string item;
  bool have = false;
  const bool present = item_name(deal, applicable_to, g, t, cls, item, have);
  std::string full = s.substr(0, open), shrt = full;
  // Length to fall back to when the item is absent, without the blank before "<<". In the example
  // "Balance " has 8 characters and the cut is 7, so the tail " Total" brings the single blank.
  const size_t cut = !full.empty() && full.back() == ' ' ? full.size() - 1 : full.size();
  const char *dn = deal->deal_name.c_str();
  constexpr char kHere[] = "NAME_HERE";
  const size_t here = s.find(kHere, open + 2);
  if (here == std::string::npos) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_STD_NO_NAME_HERE, dn, type_name,
                      s.c_str(), kTableFile);
    return;
  }
  append_skipping(full, s.substr(open + 2, here - open - 2));
  if (!present) {
    full.resize(cut);
  } else if (!have) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_STD_NAME_HERE_ITEM, dn, type_name,
                      kTableFile);
    return;
  } else {
    full += item;
  }
  const size_t after_here = here + std::strlen(kHere);
  // The search starts behind NAME_HERE, so a ">>" standing before it does not close the part.
  const size_t close = s.find(">>", after_here);
  if (close == std::string::npos) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_STD_NO_CLOSE, dn, type_name, s.c_str(),
                      kTableFile);
    return;
  }
  if (present) append_skipping(full, s.substr(after_here, close - after_here));
  const std::string tail = s.substr(close + 2);
  append_skipping(full, tail);
  // The short name still ends with the blank that stood before "<<", so the tail's leading blank
  // is dropped to avoid a double one.
  shrt += !tail.empty() && tail[0] == ' ' ? tail.substr(1) : tail;
  *full_name = cmo_copy_text(deal, full.c_str());
  *short_name = cmo_copy_text(deal, shrt.c_str());
}

// Compares without regard to case against the deal's list of standardized variables and reports
// the first match only. A null name is ignored, and `derived` changes nothing but the message
// text.
void cm_check_duplicated_standardvar_full_name(cmop deal, const char *full_name, int derived) {
  if (!full_name || !cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  const std::string mine = upper(full_name);
  for (const definevar *r = deal->cmo_standardvars; r; r = r->next_std) {
    if (!r->std_desc || upper(r->std_desc) != mine) continue;
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_STD_DUP_FULL_NAME, r->std_desc,
                      r->std_name ? r->std_name : "",
                      derived ? " (Name derived from standvar.idl file)" : " ");
    return;
  }
}

int32_t cm_find_standardize_typename(cmoenv *env, cmop deal, const char *name, int add) {
  if (!env) env = cm_thread_get_cmoenvp(deal);
  if (!env) return -1;
  for (int32_t i = 0; i < env->n_stdtype_names; ++i)
    if (env->stdtype_names[i] && std::strcmp(env->stdtype_names[i], name) == 0) return i;
  if (!add) return -1;
  // An environment copy of a worker thread may look names up but not add them. A name already in
  // the list has been returned above, so only a new one ends here.
  if (cm_thread_is_env_copy(deal, env)) {
    cm_not_supported(deal, "Standardized type registration on worker threads",
                     "cm_thread_find_standardize_typename");
    return -1;
  }
  // The list starts as the built-in names in code order, so that a type code indexes it.
  auto push = [&](const char *text) {
    // Room is needed for the names, the new one and the closing null. With 58 names, 59 entries
    // are in use and 60 are requested; an empty list starts from 0 entries and requests 2. If the
    // extension fails, the environment's pointer and count are not updated.
    const int32_t n = env->n_stdtype_names;
    const int32_t entries = env->stdtype_names ? n + 1 : 0; // NULL-ended when present
    auto *v = static_cast<char **>(orvexsys_extend_vect(env->stdtype_names, entries, n + 2,
                                                        sizeof(char *), kStdTypeStart,
                                                        &deal->ctx, nullptr));
    if (!v) return false;
    v[n] = cmo_copy_text(deal, text);
    v[n + 1] = nullptr;
    env->stdtype_names = v;
    env->n_stdtype_names = n + 1;
    return true;
  };
  if (env->n_stdtype_names == 0)
    for (int32_t i = 0; i < CMO_N_STD_TYPES; ++i)
      if (!push(ocmo_standardvar_type_namelist[i])) return -1;
  // The search is repeated because the built-in names may have been added just now. Without it, a
  // built-in name that starts the list would be appended a second time.
  for (int32_t i = 0; i < env->n_stdtype_names; ++i)
    if (std::strcmp(env->stdtype_names[i], name) == 0) return i;
  return push(name) ? env->n_stdtype_names - 1 : -1;
}
