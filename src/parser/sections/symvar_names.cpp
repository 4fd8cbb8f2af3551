// The symbol-variable name reader of the deal language (see parser/sections/symvar_names.h).
#include "parser/sections/symvar_names.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "deal/items/definevar.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/macros.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/front_state.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/system_varnames.h"

const char *const cmo_definevar_list[] = {"STATIC",   "STANDARDSTATIC", "COLLAT", "DYNAMIC",
                                          "CONSTANT", "EXPORT",         "IMPORT", "PHASEVAL",
                                          nullptr};

namespace {

constexpr char kUnknownName[] = "Not a known symbol var name. Expecting V0..V9 or declared var.";
constexpr char kBadIndex[] = "bad array index value";
constexpr char kStoreIntoDefine[] = "Attempt to store into a #var that is already DEFINE %s %s";
constexpr char kNotAnArray[] = "\"%s\" is not defined as an array";

// The characters of a name besides letters and digits, by byte value.
struct name_char_table {
  bool is[256] = {};
  constexpr name_char_table() {
    for (int c = '0'; c <= '9'; ++c) is[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) is[c] = is[c + 32] = true;
    for (unsigned char c : {'"', '#', '$', '%', '&', '.', '@', '_', '~'}) is[c] = true;
  }
};
constexpr name_char_table kNameChars;

// Ends the name in the record while it is handled and puts the character after it back on every
// way out, an error included.
class name_end {
public:
  explicit name_end(char *at) : at_(at), kept_(*at) { *at = '\0'; }
  ~name_end() { restore(); }
  name_end(const name_end &) = delete;
  name_end &operator=(const name_end &) = delete;
  void restore() { *at_ = kept_; }

private:
  char *at_;
  char kept_;
};

// The slot of the name: V0 to V9 by their digit, anything else through the hash.
int32_t slot_of(cmop deal, const char *name, int32_t len) {
  if (len == 2 && name[0] == 'V' && std::isdigit(static_cast<unsigned char>(name[1])))
    return name[1] - '0';
  return cm_symvar_lookup(deal, name);
}

// Creates the variable that a definition, or a reference to a defined system variable, names:
// the system-variable question first, unless the mode forbids it; the mode comes back 1 for a
// defined system variable. -1 when nothing was created.
int32_t create_named(cmop deal, const char *name, int32_t len, int32_t *mode) {
  double value = 0.0;
  int32_t kind = CMO_SYSVAR_NONE;
  if (*mode != CMO_VARNAME_DEFINE_PLAIN)
    kind = cm_handle_possible_system_varname(deal, name, name + len, mode, &value);
  if (len == 0 || *mode == CMO_VARNAME_REFERENCE) return -1;
  const int32_t slot = cm_addnew_symvar(deal, name, value);
  symvar *e = cm_symvar_entry(deal, slot);
  if (deal->symtab.parser_access_mode == 2) e->sv_origin = CMO_SYMVAR_ORIGIN_PARSER_ACCESS;
  else if (*mode == CMO_VARNAME_DEFINE_RECORD) e->sv_origin = CMO_SYMVAR_ORIGIN_DEFINITION;
  e->sv_sys_kind = static_cast<uint8_t>(kind);
  return slot;
}

// A variable found by a reference is marked used; naming it in its own definition is no use of
// it, so that a DEFINE COLLAT variable that nothing reads is still found unused after the
// parse. A dynamic system variable that was there already takes its current value (one just
// created has it).
void mark_found(cmop deal, symvar *e, bool created, bool by_reference) {
  if (by_reference) e->sv_used = 1;
  if (cm_front_state(deal).cur_pip) deal->symtab.collat_ctx_symvar_used = 1;
  if (created || e->sv_sys_kind != CMO_SYSVAR_DYNAMIC) return;
  int32_t reference = CMO_VARNAME_REFERENCE;
  double value = e->sv_value;
  const char *name = e->sv_name.c_str();
  cm_handle_possible_system_varname(deal, name, name + e->sv_name.size(), &reference, &value);
  e->sv_value = e->sv_init_value = value;
}

// The live variable of the name, or -1.
int32_t live_slot(cmop deal, const char *name, int32_t len) {
  const int32_t slot = slot_of(deal, name, len);
  const symvar *e = cm_symvar_entry(deal, slot);
  return e && e->sv_state == CMO_SYMVAR_LIVE ? slot : -1;
}

// Owns a formula until it is handed to the caller.
struct held_formula {
  exprp e = nullptr;
  ~held_formula() { free_expr_unlink(e); }
  exprp release() { return std::exchange(e, nullptr); }
};

// The "[n]" after a found variable: the slot of element n.
int32_t element_slot(cmop deal, int32_t slot) {
  const int32_t index = pars_longint(deal);
  pars_exact_char(deal, ']');
  const symvar *e = cm_symvar_entry(deal, slot);
  if (index < 0 || index > e->sv_array_len) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kBadIndex, "", "");
    return slot;
  }
  return slot + index;
}

// Only STATIC, STANDARDSTATIC and EXPORT variables may be written by a definition.
void guard_store(cmop deal, int32_t slot) {
  if (slot < CMO_N_BUILTIN_SYMVARS) return;
  const definevar *dv = cm_symvar_entry(deal, slot)->sv_definevar;
  if (!dv || dv->kind == CMO_DEFVAR_STATIC || dv->kind == CMO_DEFVAR_STANDARDSTATIC ||
      dv->kind == CMO_DEFVAR_EXPORT)
    return;
  cm_errdief(deal, CMO_ERRCHK_FATAL, kStoreIntoDefine,
             dv->kind <= CMO_DEFVAR_PHASEVAL ? cmo_definevar_list[dv->kind] : "",
             cm_show_varname(deal, slot));
}

} // namespace

int32_t cm_varname_len(cmop, const char *text) {
  if (!text) return 0;
  int32_t n = 0;
  while (kNameChars.is[static_cast<unsigned char>(text[n])]) ++n;
  return n;
}

int32_t cm_pars_varname2(cmop deal, int must, int32_t mode, int index_ok, int32_t, int32_t) {
  pars_skip_blanks(deal);
  char *const name = deal->rec_cursor;
  const int32_t len = cm_varname_len(deal, name);
  // The system-variable question may turn a reference into the definition of a system variable;
  // the use is the caller's reading.
  const bool reference = mode == CMO_VARNAME_REFERENCE;
  int32_t slot = -1;
  {
    name_end end(name + len);
    slot = slot_of(deal, name, len);
    symvar *e = cm_symvar_entry(deal, slot);
    if (e && e->sv_state != CMO_SYMVAR_LIVE) {
      if (mode != CMO_VARNAME_REFERENCE) e->sv_state = CMO_SYMVAR_LIVE;
      else slot = -1;
    }
    const bool created = slot < 0;
    if (created) slot = create_named(deal, name, len, &mode);
    if (slot >= 0) mark_found(deal, cm_symvar_entry(deal, slot), created, reference);
    if (len == 0 || slot < 0) {
      end.restore();
      if (must) cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kUnknownName, "", "");
      return -1;
    }
  }
  deal->rec_cursor = name + len;
  if (index_ok && pars_maybe_char(deal, '[')) slot = element_slot(deal, slot);
  if (mode != CMO_VARNAME_REFERENCE) guard_store(deal, slot);
  return slot;
}

void cm_pars_varname_with_array_index(cmop deal, int32_t *slot, exprp *index) {
  *index = nullptr;
  *slot = cm_pars_varname2(deal, 1, CMO_VARNAME_DEFINE, 0, 0, 0);
  char *const after_name = deal->rec_cursor;
  if (!pars_maybe_char(deal, '[')) {
    deal->rec_cursor = after_name;
    return;
  }
  held_formula formula;
  formula.e = cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 0);
  pars_exact_char(deal, ']');
  const symvar *e = cm_symvar_entry(deal, *slot);
  if (!e) return;
  if (e->sv_array_len == 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kNotAnArray, cm_show_varname(deal, *slot));
    return;
  }
  *index = formula.release();
}

int cm_symvar_is_defined(cmop deal, const char *name) {
  const int32_t len = static_cast<int32_t>(std::strlen(name));
  if (live_slot(deal, name, len) >= 0) return 1;
  // Macros first: the caller's predefined "#_" names are macros, and must not draw the
  // reserved-name report of the system-variable question.
  if (cm_get_macro_by_name(deal, name, 0)) return 1;
  int32_t define = CMO_VARNAME_REFERENCE;
  double value = 0.0;
  cm_handle_possible_system_varname(deal, name, name + len, &define, &value);
  return define == 1;
}
