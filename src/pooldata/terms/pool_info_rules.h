// What the agencies' pool-type rules share: the standard term ladders, the
// graduated-payment set-up and each agency's rule table. Included only by the pool-type rules.
#pragma once

#include <cstdint>

#include "pooldata/terms/pool_terms.h"

struct mpl;

// Result codes of the pool-type rules.
constexpr int32_t kPoolInfoSet = 0;      // the pool type set the terms
constexpr int32_t kPoolInfoDefault = 1;  // a default rule chose the term
constexpr int32_t kPoolInfoUnknown = -1; // agency or pool type not covered

// T up to 181: 180; up to 241: 240; up to 361: 360; else 480. Sets the result to 1.
void pool_term_default(pool_info_block *b, int32_t &result);
// T below 123: 120; below 183: 180; below 243: 240; up to 302: 300; up to 362: 360; else 480.
void pool_term_nearest(pool_info_block *b);
// T below 123: 120; below 183: 180; up to 242: 240; up to 362: 360; else 480.
void pool_term_nearest4(pool_info_block *b);
// The balloon from the term so far: 84, 120, 180 or 240 at or below each, 180 above 240.
void pool_balloon_ladder(pool_info_block *b);
// Graduated payments of `type` stepping by `rate` every `period` months.
void pool_gpm(pool_info_block *b, char type, double rate, int16_t period);
// 360 when the term so far is above `cut`, else `cut`.
void pool_term_360_above(pool_info_block *b, int16_t cut);

// The agencies' rules, run after the common clearing; each returns the result so far.
int32_t pool_info_fnma(mpl *m, pool_info_block *b);
int32_t pool_info_fhlmc(mpl *m, pool_info_block *b);
int32_t pool_info_gnma(const mpl *m, pool_info_block *b);

// The agency's prefix of the pool, by its pool-type code; "" when the type is not listed.
const char *pool_info_prefix(const mpl *m);

// Whether `prefix` is one of the blank-separated prefixes of `list`.
bool pool_prefix_in(const char *list, const char *prefix);

// The rule of a prefix among an agency's rule rows: the first row listing it, else `other`.
template <typename Rule> struct pool_rule_row {
  const char *prefixes; // blank-separated
  Rule rule;
};
template <typename Rule, int N>
Rule pool_rule_of(const pool_rule_row<Rule> (&rows)[N], const char *prefix, Rule other) {
  for (const pool_rule_row<Rule> &r : rows)
    if (pool_prefix_in(r.prefixes, prefix)) return r.rule;
  return other;
}
