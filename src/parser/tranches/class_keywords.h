// The class keywords of a CLASS record, written between the class name and "=": writedown,
// distribution, waterfall and propagation settings, the shortfall settings per kind, PSEUDO,
// ALLOCATION and the expressions of WRITEDOWN_LIMIT BALANCE, WRITEDOWN_TARGET_BALANCE and
// PRORATA_INTSHORT_BASE_EXP.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The value words of SHORTFALL_PAYBACK (1 TRUE .. 4 AS_INTEREST) and SHORTFALL_EARN_INT (1 TRUE
// .. 4 AS_BALANCE), indexed by code; NULL-terminated.
extern const char *const short_payback_flags[];
extern const char *const short_earn_interest[];

// What the keywords tell the member list.
struct cmo_class_keyword_marks {
  bool allocation = false; // ALLOCATION: the member subclasses become dummy
};

// Reads the class keywords at the cursor until a word is none of them, then requires "=".
void cm_pars_class_keywords(cmop deal, classp c, cmo_class_keyword_marks *marks);

// The graded check (MODERATE) that a shortfall setting is not changed: when the old code is set
// and differs from the new one, "For deal %.200s class \"%s\" %s %s %s is conflicting with
// already set value %s " (deal, class, keyword, kind, new value's word, old value's word).
void cm_check_duplicated_class_shortfall(cmop deal, classp c, uint8_t old_code,
                                         const char *keyword, const char *kind_word,
                                         uint8_t new_code, const char *const *values);
