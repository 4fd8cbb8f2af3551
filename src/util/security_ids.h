// The engine's internal M-suffixed form of a nine-character security identifier (a "MUSIP"),
// used in place of the public identifier when the caller's settings ask for it: a valid CUSIP
// stays as it is, any other identifier becomes a letter, seven of its characters and 'M', so
// that it can never be taken for a real CUSIP.
#pragma once

#include <cstdint>

// Writes the M-suffixed form of the identifier into `out` (room for 10 characters) and returns
// 0; returns 1 with `out` empty when it cannot (absent, not 9 characters long, or all digits
// with a character that has no check-digit value). A 9-digit identifier with the right check
// digit, and "XXXXXXXXX", are copied unchanged; any other is its first character ('Z' when that
// is a digit), its characters 3 to 9 and 'M'.
int32_t cmo_cusip_to_musip(const char *id, char *out);
