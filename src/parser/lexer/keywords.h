// Keyword tables of the deal language and the readers built on them. A keyword table is a
// NULL-terminated array of upper-case strings whose position is the keyword's code; the cursor
// is matched against it in one of four modes:
//   0 prefix: the first entry (in table order) with which the text begins, cursor past it;
//   1 prefix then token: as 0, cursor moved to the end of the token;
//   2 whole word: the first entry equal to the word at the cursor;
//   3 sorted whole word: as 2 by binary search of a table sorted in byte order.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "util/hash_table.h"

// The agency names in code order (GNMA 0, USER 5, WL 10, ...), NULL-terminated.
extern const char *const ocmoagency_name_mbs[];
constexpr int32_t CMO_AGENCY_CODE_WL = 10;
// Deal categories (deal_category), NULL-terminated.
extern const char *const cmo_category_list[];
constexpr uint8_t CMO_CATEGORY_AGENCY = 0;
constexpr uint8_t CMO_CATEGORY_WL = 2;

// The code of the keyword at the cursor, or the default (after the blanks) when none matches;
// with err set no match is the syntax error "Not a valid keyword". n is the table's entry
// count for mode 3 (counted up to NULL when below 1).
int32_t pars_ith_name_from_list2(cmop deal, const char *const *table, int32_t n, int err,
                                 int32_t mode, int32_t dflt);
// The value of the word at the cursor in the hash, or the default; with err set a miss is the
// syntax error "Not a valid keyword".
int32_t pars_name_from_hash(cmop deal, const orvexsys_hash_table *hash, int err, int32_t dflt);
// 1 when every keyword of the NULL-terminated list follows in order (each to the end of its
// token), else 0 with the cursor where it was.
int cm_pars_pattern_matches(cmop deal, const char *const *keywords);

int32_t pars_yes_no(cmop deal);     // NO 0, YES 1 (whole word)
int32_t pars_true_false(cmop deal); // FALSE 0, TRUE 1 (prefix then token)
int32_t pars_imethod(cmop deal);    // SIMPLE 0, COMPOUND 1 (prefix then token)
// Payments per year of a frequency word, or months per period with months_flag set.
int32_t pars_freq_mos(cmop deal, int months_flag);
// Payments per year of the frequency word at the cursor when one follows (whole word), else -1
// with nothing read.
int32_t pars_maybe_freq(cmop deal);
// 1 at the end of a list of dates: "!" at the cursor, or "99" (kind 0) or "999" (kind 1).
int cm_pars_end_of_datelist(cmop deal, int32_t kind);
// The agency code at the cursor: MTG or USER give 10; a WL deal reads an unknown name as 10.
int32_t pars_agency(cmop deal);
