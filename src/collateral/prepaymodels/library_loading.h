// The making of a deal's model information and prepay-model record, and the loading of the
// outside model library the model needs (`ppmdl_malloc`): the library is opened with the
// system's dynamic loader by its plain file name, and every entry point the model's functions
// call is looked up by name into the record. A library that is absent, or lacks an entry point,
// is reported with the model's message.
#pragma once

#include <cstdint>

#include "collateral/prepaymodels/model_record.h"

// Makes h's model information for model type `type` (freeing the information h had first),
// with its record, index tables of the deal's highest index number + 15 entries, a 361-value
// speed vector, the deal's model data directory, and the model's library and entry points.
ppmdl_info *ppmdl_malloc(OCMO *h, int32_t type);

// The entry point of that name looked up into the record, or NULL.
void *ppmdl_entry_point(const ppi_pmdl &r, const char *name);
// The record's slot of the entry point of that name, or NULL for a name no library table holds.
void **ppmdl_entry_slot(ppi_pmdl &r, const char *name);

// The entry-point names of each outside library, in slot order.
extern const char *const CMO_PPMDL_ADCO_MBS_SYMBOLS[8];
extern const char *const CMO_PPMDL_ADCO_ABS_SYMBOLS[11];
extern const char *const CMO_PPMDL_ADCO50_SYMBOLS[70];
extern const char *const CMO_PPMDL_ESPIEL_SYMBOLS[16];
