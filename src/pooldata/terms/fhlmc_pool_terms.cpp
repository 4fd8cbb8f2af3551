// The pool-type rules of FHLMC pools: payment delay 75 and WAC spread 2.5, then the term and
// balloon by the letters of a lettered pool number, by ARM prefix, or by the two-digit prefix;
// and the default ARM terms of FHLMC ARM pools.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "pooldata/masterlist/master_pool_list.h"
#include "pooldata/terms/pool_info_rules.h"

namespace {

// The rule of a lettered pool number's second character, one code a digit '0' to '9' and a
// last code for any other character:
//   a 360, b 180, c 240, d 360 with balloon 84, e 360 with balloon 60, j 120 up to a term of
//   120 else 180, u unchanged, x unknown.
struct letter_rule {
  const char *letters;
  const char *codes; // 11 codes
};

const letter_rule letter_rules[] = {
    {"A", "aaaaaaaaaaa"},  {"B", "bbaabbaaaaa"},  {"CD", "aaaaaaaaaca"}, {"EJ", "jjjjjjjjjjj"},
    {"F", "abxxxxbbccx"},  {"G", "abacdexxabx"},  {"L", "xxxxxededex"},  {"M", "eebbbbbbdeb"},
    {"N", "abaaaaaadda"},  {"O", "uuabuabuuuu"},  {"P", "ababxabxxxx"},  {"S", "aabbxxaabbx"},
    {"TU", "ubuauuuuuuu"},
};

bool has_letter(const char *letters, char c) {
  for (const char *p = letters; *p; ++p)
    if (*p == c) return true;
  return false;
}

int32_t lettered(const char *poolnum, pool_info_block *b) {
  const char first = poolnum[0];
  const unsigned char second = static_cast<unsigned char>(poolnum[1]);
  const int pos = std::isdigit(second) ? second - '0' : 10;
  for (const letter_rule &r : letter_rules) {
    if (!has_letter(r.letters, first)) continue;
    switch (r.codes[pos]) {
    case 'a': b->mb_term = 360; break;
    case 'b': b->mb_term = 180; break;
    case 'c': b->mb_term = 240; break;
    case 'd': b->mb_term = 360, b->mb_balloon = 84; break;
    case 'e': b->mb_term = 360, b->mb_balloon = 60; break;
    case 'j': b->mb_term = b->mb_term < 121 ? 120 : 180; break;
    case 'u': break;
    default: return kPoolInfoUnknown;
    }
    return kPoolInfoSet;
  }
  return kPoolInfoUnknown;
}

enum class fhlmc_rule { t360, t180, b180, t180_b60, t480, b120, b60, b84, gpm, p85, p88, other };

const pool_rule_row<fhlmc_rule> fhlmc_rules[] = {
    {"14 15 16 17 18 23 25 26 27 28 29 30 31 33 36 39 42 43 45 46 48 53 54 55 56 57 58 59 68 75 "
     "78 80 86 90 97 7B",
     fhlmc_rule::t360},
    {"20 21 32 38 44 47 50 82 92 G8", fhlmc_rule::t180},
    {"22", fhlmc_rule::b180},
    {"24", fhlmc_rule::t180_b60},
    {"34", fhlmc_rule::t480},
    {"49", fhlmc_rule::b120},
    {"89", fhlmc_rule::b60},
    {"95", fhlmc_rule::b84},
    {"73", fhlmc_rule::gpm},
    {"85", fhlmc_rule::p85},
    {"88", fhlmc_rule::p88},
};

// Prefix 85 pools numbered 856000 to 857999 are 30-year pools, as are later ones with a term
// above 180; the rest are 15-year pools.
int16_t term_85(long n, int16_t t) {
  return n > 855999 && (n < 858000 || t > 180) ? 360 : 180;
}

// Prefix 88 pools alternate in blocks of a thousand numbers between 30- and 15-year pools from
// 880000 to 885999; later ones go by the term so far.
int16_t term_88(long n, int16_t t) {
  for (long k = 0; k <= 4000; k += 2000) {
    if (n <= 880999 + k) return 360;
    if (n <= 881999 + k) return 180;
  }
  return t > 180 ? 360 : 180;
}

void set(pool_info_block *b, int16_t term, int16_t balloon) {
  b->mb_term = term;
  b->mb_balloon = balloon;
}

int32_t by_prefix(const mpl *m, const char *poolnum, pool_info_block *b) {
  int32_t result = kPoolInfoSet;
  const long n = std::strtol(poolnum, nullptr, 10);
  switch (pool_rule_of(fhlmc_rules, pool_info_prefix(m), fhlmc_rule::other)) {
  case fhlmc_rule::t360: b->mb_term = 360; break;
  case fhlmc_rule::t180: b->mb_term = 180; break;
  case fhlmc_rule::b180: set(b, 360, 180); break;
  case fhlmc_rule::t180_b60: set(b, 180, 60); break;
  case fhlmc_rule::t480: b->mb_term = 480; break;
  case fhlmc_rule::b120: set(b, 360, 120); break;
  case fhlmc_rule::b60: set(b, 360, 60); break;
  case fhlmc_rule::b84: set(b, 360, 84); break;
  case fhlmc_rule::gpm:
    pool_gpm(b, 2, 7.5, 12);
    b->mb_gpm_initrate = b->mb_coupon - 4.0;
    pool_term_360_above(b, 180);
    break;
  case fhlmc_rule::p85: b->mb_term = term_85(n, b->mb_term); break;
  case fhlmc_rule::p88: b->mb_term = term_88(n, b->mb_term); break;
  case fhlmc_rule::other: pool_term_default(b, result); break;
  }
  return result;
}

} // namespace

int32_t pool_info_fhlmc(mpl *m, pool_info_block *b) {
  b->mb_delay = 75;
  b->mb_wac_spread = 2.5;
  const char *poolnum = m->mpl_poolnum ? m->mpl_poolnum : "";
  if (std::isalpha(static_cast<unsigned char>(poolnum[0]))) return lettered(poolnum, b);
  if (m->mpl_arm_state != 0) {
    const bool long_arm = pool_prefix_in("34 42", pool_info_prefix(m));
    b->mb_term = long_arm && b->mb_term > 360 ? 480 : 360;
    return kPoolInfoSet;
  }
  return by_prefix(m, poolnum, b);
}

namespace {

// Positions in index_list of the indexes FHLMC ARM pools default to.
constexpr int32_t kCmt1yr = 5;
constexpr int32_t kCmt5yr = 6;
constexpr int32_t kCofi11 = 9;
constexpr int32_t kCmt3yr = 11;
constexpr int32_t kUnknown = 8888;
constexpr int32_t kUnchanged = -1;

bool d_from_5(const char *, int d) { return d >= 5; }
bool always(const char *, int) { return true; }
bool never(const char *, int) { return false; }
bool is(const char *p, const char *q) { return pool_prefix_in(q, p); }

// One row of FHLMC ARM defaults; the third digit d of the pool number tells the programs of a
// prefix apart (those from 5 on round differently or reset more often).
struct arm_fhl_row {
  const char *prefixes;
  int32_t resetper;     // reset and payment reset period; kUnchanged keeps them
  double resetcap;      // taken, with the floor, when the cap is not within 0 to 20; 0 keeps it
  int32_t index;        // taken when the index is unknown; kUnchanged keeps it
  bool pmt_uncapped;    // the prefix has neither payment caps nor negative amortisation
  bool (*rounding_off)(const char *p, int d);
};

const arm_fhl_row arm_fhl_rows[] = {
    {"35 60 61", 12, 2.0, kCmt1yr, true,
     [](const char *p, int d) { return (is(p, "60") && d >= 5) || is(p, "61"); }},
    {"37 64", 12, 1.0, kCmt1yr, true, [](const char *p, int d) { return is(p, "64") && d >= 5; }},
    {"40 41 71", 12, 2.0, kCmt1yr, true,
     [](const char *p, int d) { return (is(p, "40") && d < 5) || is(p, "41"); }},
    {"63 72", 12, 1.0, kCmt1yr, true, [](const char *p, int d) { return is(p, "63") && d >= 5; }},
    {"78", 12, 0.0, kCmt1yr, true, d_from_5},
    {"76", kUnchanged, 0.0, kCmt5yr, true, d_from_5},
    {"86", kUnchanged, 0.0, kCmt3yr, true, d_from_5},
    {"39 42 74 77 79 0E", kUnchanged, 0.0, kCofi11, true, d_from_5},
    {"75 94", kUnchanged, 0.0, kUnchanged, false, d_from_5},
    {"87", kUnchanged, 0.0, kUnchanged, false, always},
    {"84 97", kUnchanged, 0.0, kUnchanged, false, always},
};

const arm_fhl_row arm_fhl_other = {"", kUnchanged, 0.0, kUnchanged, false, never};

const arm_fhl_row &arm_fhl_row_of(const char *p) {
  for (const arm_fhl_row &r : arm_fhl_rows)
    if (pool_prefix_in(r.prefixes, p)) return r;
  return arm_fhl_other;
}

// The six-month resets of some programs: prefix 87 from digit 5 on, prefix 97 below digit 2.
int32_t six_month_reset(const char *p, int d) {
  return (is(p, "87") && d >= 5) || (is(p, "97") && d < 2) ? 6 : kUnchanged;
}

} // namespace

int32_t pool_info_arm_fhl(mpl_arm_record *arm, const mpl *m) {
  const char *poolnum = m->mpl_poolnum ? m->mpl_poolnum : "";
  const unsigned char third = std::strlen(poolnum) > 2 ? static_cast<unsigned char>(poolnum[2]) : 0;
  const int d = std::isdigit(third) ? third - '0' : 0;
  const char *p = pool_info_prefix(m);
  arm->arm_roundingmeth = 1;
  if (arm->arm_convertable == kUnknown) arm->arm_convertable = 0;
  const arm_fhl_row &r = arm_fhl_row_of(p);
  const int32_t period = r.resetper != kUnchanged ? r.resetper : six_month_reset(p, d);
  if (period != kUnchanged) arm->arm_resetper = arm->arm_paymresetper = period;
  if (r.resetcap > 0 && !(arm->arm_resetcap > 0 && arm->arm_resetcap < 20))
    arm->arm_resetcap = arm->arm_resetflr = r.resetcap;
  if (r.index != kUnchanged && arm->arm_index == kUnknown) arm->arm_index = r.index;
  if (r.rounding_off(p, d)) arm->arm_roundingmeth = 0;
  if (r.pmt_uncapped) arm->arm_pmtcapped = 0;
  return 0;
}
