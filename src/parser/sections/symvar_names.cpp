// The symbol-variable name reader of the deal language (see parser/sections/symvar_names.h).
#include "parser/sections/symvar_names.h"

#include <cctype>

#include "deal/items/definevar.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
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

// The system-variable question of a name that is not in the table yet. The values of the system
// variables (#_CMOVER_..., #_MCDUAGG and the like) are not built, so a name of theirs is refused
// with the "not supported yet" error; any other name is no system variable: the define flag
// keeps its value and the value is 0.0.
int32_t system_variable_kind(cmop deal, const char *name, int32_t *, double *value) {
  *value = 0.0;
  cm_refuse_system_varname(deal, name);
  return CMO_SYSVAR_NONE;
}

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

// Creates a variable that a definition names (steps for an absent name): the system-variable
// question first, unless the mode forbids it; the mode may come back changed. -1 when nothing
// was created.
int32_t create_named(cmop deal, const char *name, int32_t len, int32_t *mode) {
  double value = 0.0;
  int32_t kind = CMO_SYSVAR_NONE;
  if (*mode != CMO_VARNAME_DEFINE_PLAIN) kind = system_variable_kind(deal, name, mode, &value);
  if (len == 0 || *mode == CMO_VARNAME_REFERENCE) return -1;
  const int32_t slot = cm_addnew_symvar(deal, name, value);
  symvar *e = cm_symvar_entry(deal, slot);
  if (deal->symtab.parser_access_mode == 2) e->sv_origin = CMO_SYMVAR_ORIGIN_PARSER_ACCESS;
  else if (*mode == CMO_VARNAME_DEFINE_RECORD) e->sv_origin = CMO_SYMVAR_ORIGIN_DEFINITION;
  e->sv_sys_kind = static_cast<uint8_t>(kind);
  return slot;
}

// A variable found by a reference or definition: marked used, and a dynamic system variable
// takes its current value.
void mark_found(cmop deal, symvar *e) {
  e->sv_used = 1;
  if (cm_front_state(deal).cur_pip) deal->symtab.collat_ctx_symvar_used = 1;
  if (e->sv_sys_kind == CMO_SYSVAR_DYNAMIC) {
    int32_t reference = CMO_VARNAME_REFERENCE;
    double value = e->sv_value;
    system_variable_kind(deal, e->sv_name.c_str(), &reference, &value);
    e->sv_value = e->sv_init_value = value;
  }
}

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
  int32_t slot = -1;
  {
    name_end end(name + len);
    slot = slot_of(deal, name, len);
    symvar *e = cm_symvar_entry(deal, slot);
    if (e && e->sv_state != CMO_SYMVAR_LIVE) {
      if (mode != CMO_VARNAME_REFERENCE) e->sv_state = CMO_SYMVAR_LIVE;
      else slot = -1;
    }
    if (slot < 0) slot = create_named(deal, name, len, &mode);
    if (slot >= 0) mark_found(deal, cm_symvar_entry(deal, slot));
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
