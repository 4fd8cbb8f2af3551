// The rating agencies of a public handle: the agencies the deal's current ratings use, in the
// order the deal first used them, with their full names and codes.
#pragma once

#include "api/ocmo.h"
#include "deal/record/deal.h"

// Fills ocmo_n_rating_agencies, ocmo_rating_agencies (full names) and ocmo_rating_agency_codes
// from the deal's list of used agencies, each entry a copy of the environment's text. Nothing
// happens while the environment has no agency table (no rating was read), and nothing once the
// handle holds its vectors.
void cmo_set_rating_agencies(OCMO *handle, cmop deal);
// Releases the two vectors and their texts and clears the count.
void cmo_free_rating_agencies(OCMO *handle);
