// Conversions between security identifiers: a CUSIP and the ISIN of a country that carries it,
// and the engine's internal M-suffixed form of a nine-character identifier (a "MUSIP"),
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

// Writes the ISIN of a CUSIP under a two-letter country prefix into `out` (room for 13
// characters): the prefix, the nine-character CUSIP (an eight-character one gets its check digit
// first) and the ISIN check digit. `out` stays empty when a check digit cannot be made.
void cm_conv_cusip_to_isin(const char *cusip, const char *prefix, char *out);

// Writes the CUSIP inside an ISIN into `out` (room for 10 characters): its characters 3 to 11.
// Returns 1 for a US ISIN; a CA ISIN keeps its CUSIP in `out` but returns 0; any other prefix,
// or fewer than nine characters after the prefix, empties `out` and returns 0.
int32_t cmo_conv_isin_to_cusip(const char *isin, char *out);
