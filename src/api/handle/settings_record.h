// The caller's settings record for opening a deal: its two set-ups, the check every open runs
// first, its error area and the settings record kind of the structure factory.
#pragma once

#include <cstdint>

#include "api/ocmo.h"

// Names of the set-up kinds, indexed by kind: "", "MINIMAL", "TYPICAL", then NULL.
extern const char *const cmo_ocmomisc_setup_list[];

// Releases the texts of the error area (the shared out-of-memory text stays) and clears kind,
// record number and column.
void ocmo_settings_clear_error_area(OCMOMISC *settings);
// Writes a refusal into the error area: message 1 a copy of `msg`, messages 2 and 3 empty texts,
// the given kind. Copies that cannot be made hold the shared out-of-memory text.
void ocmo_settings_report(OCMOMISC *settings, const char *msg, int32_t kind);

// A settings record of the library's own, zero-filled, with its self pointer set; NULL when it
// cannot be allocated. Released with ocmo_settings_release.
OCMOMISC *ocmo_settings_alloc();
// Releases a settings record of the library's own: its error texts, then the record; nulls the
// slot.
void ocmo_settings_release(OCMOMISC *&slot);
