// The expansion of a payment-rule argument that names a tranche into one argument per block of
// the tranche, as the block-or-tranche argument reader and the name resolution after parsing
// both need it.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/rule_args.h"
#include "deal/record/deal.h"

// Expands the argument *current, which names `tranche`, into one record per block of the
// tranche: the first block stays in *current, each further block gets a new record linked
// directly after the previous one, carrying the tranche's name and number and the block's
// number. Every record gets its block in pra_objp. With a component index above 0 only that
// block is taken (outside the tranche's blocks: "Bad block component index number %s" with
// `component_text`). *current ends at the last record. `unused1` and `unused2` are kept for the
// callers' argument order. Returns the records the argument now spans (0 after an error that
// came back).
int32_t expand_pra_trname_go(cmop deal, prap **current, trp tranche, const char *component_text,
                             int32_t component, int32_t unused1, int32_t unused2);
