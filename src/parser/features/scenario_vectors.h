// Scenario vectors: the compact notation in which deal text writes a value that varies by
// period. A vector is a list of quanta, each a value with an optional step, ending with a plain
// final value that holds for every later period:
//   5 FOR 3 6       5 for three periods, then 6       (elements 5 5 5 6)
//   0 RAMP 5 8      from 0 in four equal steps to 8  (elements 0 2 4 6 8)
//   1 BEFORE 3 2    1 for two periods, then 2        (elements 1 1 2 2)
// "* n" is FOR n; a value followed directly by a digit or ";" covers one period; a "," may follow
// each quantum; "@" continues the vector on the next record; ";" or XEND ends it early.
// The result vector holds elements 1 to n (element 0 repeats element 1); n is returned.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pool;

// Step kinds of a quantum.
enum : int32_t {
  CMO_SCEN_STEP_CONST = 0,  // none, FOR n or * n
  CMO_SCEN_STEP_RAMP = 2,   // RAMP n
  CMO_SCEN_STEP_BEFORE = 3, // BEFORE n
};

// Elements a limited parse takes at most, whatever the caller's room.
constexpr int32_t CMO_SCEN_VECT_LIMIT = 1200;

// Message texts.
extern const char CMO_MSG_SCEN_NO_INFO[];        // "No scenario vector information provided"
extern const char CMO_MSG_SCEN_TOO_LONG[];       // "vector longer than expected maximum of %d elements"
extern const char CMO_MSG_SCEN_DATE_ORDER[];     // "Scenario dates must be in non-decreasing order"
extern const char CMO_MSG_SCEN_FINAL_CONSTANT[]; // "Final vector value must be constant"
extern const char CMO_MSG_SCEN_LOAN_DATE[];      // a step written as a loan date

// Reads one quantum at the cursor: its value into *value, its period count into *count and its
// step kind into *step. `keywords` (NULL-terminated, prefix match) may stand for values: the
// keyword's entry of `keyword_vals`, or, for an entry of -1000 or less, that entry minus the
// number written right after the keyword. `start` is the index the quantum starts after; with a
// pool record a count written as a loan date would reach up to that date, which needs the
// collateral's loan dates and is refused as not supported yet.
void cm_pars_scen_quanta(cmop deal, int32_t start, double *value, int32_t *count, int32_t *step,
                         const char *const *keywords, const int32_t *keyword_vals, pool *pip,
                         int32_t loan_date_mode);

// Parses the vector at the cursor into vect (room for max + 1 elements) and returns n, 0 for an
// empty vector. Unless `unlimited`, max is cut to 1,200 and a longer vector is a fatal error;
// an unlimited parse drops the elements beyond max.
int32_t cm_pars_scen_vect_full(cmop deal, int32_t max, double *vect, int32_t unlimited,
                               const char *const *keywords, const int32_t *keyword_vals,
                               pool *pip, int32_t loan_date_mode);

// cm_pars_scen_vect_full without keywords or loan dates.
int32_t cm_pars_scenario_vect(cmop deal, int32_t max, double *vect, int32_t unlimited);

// Parses the text as a vector of at most max elements (unlimited mode) into vect; returns n, or
// -1 when the text has a parse error, whose message stays in the deal's error information. The
// deal's reading is put back on every way out.
int32_t cmo_scenario_vect(cmop deal, const char *text, int32_t max, double *vect);
