// Freeing a deal: the handle teardown and the release of a topmost handle with its deal.
#pragma once

#include "api/ocmo.h"

// Releases every array and record the handle owns, each through the deal's allocation context,
// and nulls its pointer.
void ocmo_release_handle_parts(OCMO *handle);
// Releases the handle's tranche block list (the last ocmo_tranche_blocks list) through the
// internal deal and nulls it.
void ocmo_free_tranche_block_list(OCMO *handle);
// The handle teardown, the internal deal (cmo_ifini), then the handle itself (magic -13579 just
// before its memory goes). Serves ocmo_free and a failed open.
void ocmo_deal_free_ocmop(OCMO *handle);
