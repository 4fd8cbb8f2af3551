// The tranche information of the public handle: the deal-level fields and the per-tranche arrays
// that callers read after an open.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

struct tranche;

// The deal-level tranche information of the handle's deal (numbers, dates); returns the highest
// tranche number.
int32_t cmo_intranches(OCMO *handle);
// Publishes the deal's symbol variables in the handle: ocmo_symvar_n, copies of their names in
// ocmo_symvar_names and their values in ocmo_symvar_vals (slot order, V0 to V9 first).
void cmo_intranches2(OCMO *handle);
// The entries of the tranche in the per-tranche arrays (made for its number already).
void cmo_itninfo(cmop deal, const tranche *t, OCMO *handle);
// Fills the highest tranche number and every per-tranche array (released and made again with one
// entry per tranche number) from the deal.
void ocmo_fill_tranche_info(OCMO *handle, cmop deal);
// Releases the per-tranche arrays, the published symbol variables and their texts through the deal's allocation context.
void ocmo_release_tranche_info(OCMO *handle, cmop deal);
