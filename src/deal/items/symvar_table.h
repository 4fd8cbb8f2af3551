// The deal's symbol-variable table: the named numeric cells that formulas, rules and DEFINE
// statements read and write. Slots 0 to 9 are the built-in V0 to V9; declared "#" names and the
// elements of array variables follow. An entry is found by name through a hash from name to
// slot; a removed entry keeps its slot, marked free, and the next addition takes it again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/hash_table.h"

struct cmo;
struct definevar;

// States of an entry: 0 live, 2 a free slot for reuse; other values hide the variable from
// references (the DEFINE handler uses them).
enum : uint8_t {
  CMO_SYMVAR_LIVE = 0,
  CMO_SYMVAR_FREE = 2,
};
// Where a variable came from: created by a definition that asks for it to be recorded (1), or
// while the deal is parsed through the public parser access in its mode 2 (2).
enum : uint8_t {
  CMO_SYMVAR_ORIGIN_DEFINITION = 1,
  CMO_SYMVAR_ORIGIN_PARSER_ACCESS = 2,
};
// System-variable kinds: ordinary, static (fixed for the parse) and dynamic (evaluated again at
// every reference).
enum : uint8_t {
  CMO_SYSVAR_NONE = 0,
  CMO_SYSVAR_STATIC = 1,
  CMO_SYSVAR_DYNAMIC = 2,
};

// The number of built-in variables V0 to V9; a slot below it is always one of them.
constexpr int32_t CMO_N_BUILTIN_SYMVARS = 10;
// Their names, NULL-terminated.
extern const char *const v0_v9_list[];

// One symbol variable.
struct symvar {
  std::string sv_name;               // as declared; "%s[%d]" for an array element; "?" once freed
  definevar *sv_definevar = nullptr; // its DEFINE record (owned by the deal's list), or NULL
  int32_t sv_array_len = 0;          // elements 1 to n follow the name's slot; 0 not an array
  int32_t sv_rolling_base = 0;       // slot of a ROLLING array's name entry; 0 otherwise
  uint8_t sv_state = CMO_SYMVAR_LIVE;
  uint8_t sv_payrule_mark = 0;       // 2 when payment rules set the variable
  uint8_t sv_keep = 0;               // run start leaves the value unchanged
  uint8_t sv_used = 0;               // found by a reference at least once
  uint8_t sv_origin = 0;             // CMO_SYMVAR_ORIGIN_*, 0 for none
  uint8_t sv_sys_kind = CMO_SYSVAR_NONE;
  uint8_t sv_subacct_flag = 0;       // 1: a subaccount whose use marks the deal's subacct_flag_seen
  double sv_value = 0.0;
  double sv_init_value = 0.0;        // the value at creation; run start resets to it
  double sv_update_value = 0.0;      // the value as of the latest update data
};

// The table. `names` is the NULL-terminated variable-name list that the keyword readers match
// (slot n holds entry n's name); the hash from name to slot is the deal's `symvar_names` table,
// or one of the table's own when the deal record was made without it.
struct cmo_symvar_table {
  int32_t n_symvars = 0;       // slots in use or freed; slots are never given back
  int32_t max_symvars = 0;     // capacity of the slot arrays
  std::vector<std::unique_ptr<symvar>> entries; // capacity + 1 slots
  std::vector<const char *> names;              // capacity + 1 slots, NULL past the last
  uint8_t symvar_free_slot = 0; // a slot may have been freed since the last full search
  // Deal facts that the name reader reads or sets.
  uint8_t parser_access_mode = 0;      // mode of the public parser access while it parses
  uint8_t collat_ctx_symvar_used = 0;  // a variable was read in a collateral-context formula
  orvexsys_hash_table *own_hash = nullptr;

  cmo_symvar_table() = default;
  ~cmo_symvar_table();
  cmo_symvar_table(const cmo_symvar_table &) = delete;
  cmo_symvar_table &operator=(const cmo_symvar_table &) = delete;
};

// Adds a variable with a copy of the name and the initial value; returns its slot. A slot freed
// earlier is reused first; the arrays grow to 2 * capacity + 20. A fresh table receives V0 to V9
// first, so the first declared variable takes slot 10.
int32_t cm_addnew_symvar(cmo *deal, const char *name, double value);
// Puts V0 to V9 into slots 0 to 9 of an empty table (every other function does so on first use).
void cm_add_builtin_symvars(cmo *deal);
// Frees the slot (its name becomes "?" and leaves the hash); a free slot is left alone.
void cm_remove_symvar(cmo *deal, int32_t slot);
// The slot of the name, or -1 (a free slot is not found: its name has left the hash).
int32_t cm_symvar_lookup(cmo *deal, const char *name);
// The entry of a slot, or NULL outside the table. V0 to V9 exist from the first use on.
symvar *cm_symvar_entry(cmo *deal, int32_t slot);
// The slot's name for messages ("" outside the table).
const char *cm_show_varname(cmo *deal, int32_t slot);
// The NULL-terminated list of the variable names, slot by slot.
const char *const *cm_symvar_name_list(cmo *deal);
