// Terms that agency pool data leave out and that follow from the pool's identity: the state of
// a ZIP code.
#pragma once

// The two-letter code of the ZIP code's first three digits: a state or territory, "XX" for
// prefixes of no state, "YY" for military post prefixes; null when the text does not begin
// with three digits.
const char *zipcode_to_state(const char *zip);
