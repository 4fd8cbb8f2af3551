// Small readers shared by the deal-level record parsers: a quoted text as written, the end of a
// formula inside a record that goes on with keywords after it, and a group reference.
#pragma once

#include <cstdint>
#include <string>

#include "deal/record/deal.h"

// The double-quoted text at the cursor, in the letter case as written (the cursor ends past the
// closing quote). A missing closing quote is fatal: "<record> <keyword> has no closing '\"' ".
std::string cm_rec_quoted_text(cmop deal, const char *record, const char *keyword);
// The double-quoted text at the cursor when one follows, else the empty text (cursor unmoved).
std::string cm_rec_maybe_quoted_text(cmop deal, const char *record, const char *keyword);

// The formula at the cursor as an expression handle (prepared and folded). A formula in the
// middle of a record ends at ";" (consumed), so that keywords may follow it; at the end of the
// record no ";" is needed.
char *cm_rec_formula(cmop deal);

// The word at the cursor (up to the next blank), for messages; the cursor does not move.
std::string cm_rec_word_at_cursor(cmop deal);

// Whether the deal has a group of that number.
bool cm_rec_known_group(cmop deal, int32_t g);
// "GROUP g" or "GROUP "name"" at the cursor when it follows: the group's number, which must be a
// group of the deal (else the fatal "<record>: unknown group g", or "<record>: unknown group
// "name"" for a name); 0, the whole deal, without it.
int32_t cm_rec_group(cmop deal, const char *record);
