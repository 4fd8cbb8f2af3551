// The deal's symbol-variable table: adding (with reuse of freed slots and growth), removing and
// finding entries, and the name list that the keyword readers match.
#include "deal/items/symvar_table.h"

#include <cstring>

#include "deal/record/deal.h"
#include "deal/runstate/snapshots.h"

namespace {

// The context of a hash the table makes for itself: plain heap memory, since the table may
// outlive the deal's hooks.
orvexsys heap_ctx{nullptr, nullptr, nullptr};
// Chains of a hash the table makes for itself.
constexpr int32_t kOwnHashBits = 9;

// The hash from name to slot and the context its entries come from.
orvexsys_hash_table *hash_of(cmop deal, orvexsysp *ctx) {
  if (deal->symvar_names) {
    *ctx = &deal->ctx;
    return deal->symvar_names;
  }
  cmo_symvar_table &t = deal->symtab;
  if (!t.own_hash) orvexsys_make_hash_table(nullptr, -1, kOwnHashBits, &heap_ctx, &t.own_hash);
  *ctx = &heap_ctx;
  return t.own_hash;
}

// Gives the slot a fresh entry with the name and value and enters it in the list and the hash.
int32_t fill_slot(cmop deal, int32_t slot, const char *name, double value) {
  cmo_symvar_table &t = deal->symtab;
  t.entries[static_cast<size_t>(slot)] = std::make_unique<symvar>();
  cmcpy_note_growth(deal);
  symvar &e = *t.entries[static_cast<size_t>(slot)];
  e.sv_name = name;
  e.sv_value = e.sv_init_value = value;
  t.names[static_cast<size_t>(slot)] = e.sv_name.c_str();
  orvexsysp ctx = nullptr;
  orvexsys_add_to_hash_table(hash_of(deal, &ctx), e.sv_name.c_str(), slot, ctx);
  return slot;
}

// The first free slot, or -1 when none is left (the search is then not made again until a slot
// is freed).
int32_t free_slot(cmo_symvar_table &t) {
  if (!t.symvar_free_slot) return -1;
  for (int32_t i = 0; i < t.n_symvars; ++i)
    if (t.entries[static_cast<size_t>(i)]->sv_state == CMO_SYMVAR_FREE) return i;
  t.symvar_free_slot = 0;
  return -1;
}

int32_t append(cmop deal, const char *name, double value) {
  cmo_symvar_table &t = deal->symtab;
  if (t.n_symvars >= t.max_symvars) {
    t.max_symvars = 2 * t.max_symvars + 20;
    t.entries.resize(static_cast<size_t>(t.max_symvars) + 1);
    t.names.resize(static_cast<size_t>(t.max_symvars) + 1, nullptr);
  }
  return fill_slot(deal, t.n_symvars++, name, value);
}

} // namespace

const char *const v0_v9_list[] = {"V0", "V1", "V2", "V3", "V4", "V5",
                                  "V6", "V7", "V8", "V9", nullptr};

void cm_add_builtin_symvars(cmop deal) {
  if (deal->symtab.n_symvars > 0) return;
  for (const char *const *name = v0_v9_list; *name; ++name)
    append(deal, *name, 0.0);
}

cmo_symvar_table::~cmo_symvar_table() { Orvexsys_free_hash_table(&own_hash, &heap_ctx); }

int32_t cm_addnew_symvar(cmop deal, const char *name, double value) {
  cm_add_builtin_symvars(deal);
  const int32_t slot = free_slot(deal->symtab);
  return slot >= 0 ? fill_slot(deal, slot, name, value) : append(deal, name, value);
}

void cm_remove_symvar(cmop deal, int32_t slot) {
  symvar *e = cm_symvar_entry(deal, slot);
  if (!e || e->sv_state == CMO_SYMVAR_FREE) return;
  // The DEFINE record stays in the deal's list, which owns it; the link is cleared.
  e->sv_definevar = nullptr;
  orvexsysp ctx = nullptr;
  orvexsys_delete_from_hash_table(hash_of(deal, &ctx), e->sv_name.c_str(), ctx);
  e->sv_name.assign(1, '?');
  deal->symtab.names[static_cast<size_t>(slot)] = e->sv_name.c_str();
  e->sv_state = CMO_SYMVAR_FREE;
  deal->symtab.symvar_free_slot = 1;
}

int32_t cm_symvar_lookup(cmop deal, const char *name) {
  cm_add_builtin_symvars(deal);
  orvexsysp ctx = nullptr;
  return orvexsys_hash_lookup(name, static_cast<int32_t>(std::strlen(name)), hash_of(deal, &ctx));
}

symvar *cm_symvar_entry(cmop deal, int32_t slot) {
  cm_add_builtin_symvars(deal);
  const cmo_symvar_table &t = deal->symtab;
  return slot >= 0 && slot < t.n_symvars ? t.entries[static_cast<size_t>(slot)].get() : nullptr;
}

const char *cm_show_varname(cmop deal, int32_t slot) {
  const symvar *e = cm_symvar_entry(deal, slot);
  return e ? e->sv_name.c_str() : "";
}

const char *const *cm_symvar_name_list(cmop deal) {
  cm_add_builtin_symvars(deal);
  return deal->symtab.names.data();
}
