// The links of a deal tree that the parse of a child deal reads and makes: the climb from a deal
// through its parents by name (a reference to a deal's own ancestor is recursive), the tranche
// list a child is parsed for, the depth limit of parsing handed down a generation, and the tree
// chain that starts at the top deal and holds every deal parsed for the tree.
#pragma once

#include <cstdint>
#include <string>

#include "deal/items/dealrefs.h"
#include "deal/record/deal.h"

// Tranche modes of a reference: no tranche named (the child is wanted whole), exactly one, or
// several.
constexpr uint8_t CMO_DEALREF_TRANCHE_MODE_WHOLE = 0;
constexpr uint8_t CMO_DEALREF_TRANCHE_MODE_SEVERAL = 2;
constexpr uint8_t CMO_DEALREF_TRANCHE_MODE_ONE = 3;

// The reference's tranche mode, from the tranche names it holds.
uint8_t cm_dealref_tranche_mode(const cmo_dealref &ref);

// The first deal, starting with the deal itself and climbing the parent links, whose name equals
// `name` (exact comparison); NULL when none. The climb also stops at a deal met already, so a
// damaged parent chain cannot loop.
cmop cm_deal_in_recursive_hierarchy(cmop deal, const char *name);

// The ancestor a child deal was made for when it was made for a recursive reference (one of its
// ancestors bears its name), else NULL. The deal record keeps no mark of it: the parent links
// say it, since a child made for a reference to an ancestor bears that ancestor's name.
cmop cm_recursive_ancestor(cmop deal);

// The reference of the deal's parent through which the parent holds the deal (the one it was
// made for), or NULL for a top deal and a worker copy.
const cmo_dealref *cm_up_dealref(const cmo *deal);

// The tranche names the child is parsed for: the tranche given, else, for a reference of several
// tranches, all its names in order, each followed by one blank; empty for the whole deal.
std::string cm_child_partial_trnames(const cmo_dealref &ref, const char *tranche);

// A child's depth limit of parsing (`topdeal_only_depth`): one less than its parent's when that is
// above 1, else the parent's. At 1 a deal's own children are not parsed; 0 sets no limit.
int32_t cm_child_topdeal_only_depth(int32_t parent_depth);

// Appends the child at the end of the chain that starts at the top deal; the child's own link
// becomes NULL.
void cm_append_to_deal_chain(cmop top, cmop child);

// The nesting level (`sub_level`) of every deal of the tree: the top deal 0, a child one more
// than the deepest of the parents that reach it through live references; a deal of the chain
// that no reference reaches keeps 0 ("not found"), which marks it unused.
void cm_calc_dealtree_sublevels(cmop deal);
