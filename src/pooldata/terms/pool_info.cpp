// The pool-type rules' common part: the clearing of the graduated-payment, balloon and ARM
// members, the dispatch by agency, the term from the pool's own numbers, and the term ladders
// the agencies share.
#include <algorithm>
#include <cstring>

#include "pooldata/masterlist/master_pool_list.h"
#include "pooldata/masterlist/pool_types.h"
#include "pooldata/terms/pool_info_rules.h"

namespace {

constexpr int32_t kMaxTerm = 480;

bool within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

void clear_common(const mpl *m, pool_info_block *b) {
  b->mb_gpm_type = 0;
  b->mb_gpm_rate = 0.0;
  b->mb_gpm_period = 0;
  b->mb_balloon = 0;
  if (m->mpl_arm_state != 0) return;
  b->mb_arm_margin = b->mb_arm_resetcap = b->mb_arm_resetflr = 0.0;
  b->mb_arm_term_b = b->mb_arm_term_c = b->mb_arm_term_d = b->mb_arm_lifecap = 0.0;
  b->mb_arm_term_a = b->mb_arm_term_e = b->mb_arm_resetper = b->mb_arm_paymresetper = 0;
}

// The standard term nearest above a term computed from the pool's remaining term and age.
int16_t standard_term(int32_t t) {
  if (t <= 123) return 120;
  if (t <= 183) return 180;
  if (t <= 243) return 240;
  if (t <= 303) return 300;
  if (t <= 363) return 360;
  return 480;
}

// A pool whose remaining term and age add up to more than its type's term has the longer
// term: the type tables only know the usual terms of each type.
void term_from_own_numbers(const mpl *m, pool_info_block *b) {
  int32_t a = m->curwam_iss;
  int32_t rem = m->curwam_iss - (m->mpl_asof_month - m->mpl_issue_month);
  int32_t age = m->mpl_curwala;
  if (m->mpl_asof_month == m->mpl_issue_month && !within(m->curwam_iss, 1, kMaxTerm)) {
    a = rem = m->mpl_origwam;
    age = m->mpl_origwala;
  }
  const bool age_may_be_zero = m->mpl_agency == MPL_FNMA || m->mpl_agency == MPL_FHLMC;
  if (!within(a, 1, kMaxTerm) || !within(rem, 1, kMaxTerm)) return;
  if (!within(age, 1, kMaxTerm) && !(age == 0 && age_may_be_zero)) return;
  if (b->mb_balloon != 0) return;
  b->mb_term = standard_term(std::max<int32_t>(b->mb_term, rem + age));
}

} // namespace

void pool_term_default(pool_info_block *b, int32_t &result) {
  const int16_t t = b->mb_term;
  b->mb_term = t <= 181 ? 180 : t <= 241 ? 240 : t <= 361 ? 360 : 480;
  result = kPoolInfoDefault;
}

void pool_term_nearest(pool_info_block *b) {
  const int16_t t = b->mb_term;
  b->mb_term = t < 123   ? 120
              : t < 183  ? 180
              : t < 243  ? 240
              : t <= 302 ? 300
              : t <= 362 ? 360
                         : 480;
}

void pool_term_nearest4(pool_info_block *b) {
  const int16_t t = b->mb_term;
  b->mb_term = t < 123 ? 120 : t < 183 ? 180 : t <= 242 ? 240 : t <= 362 ? 360 : 480;
}

void pool_balloon_ladder(pool_info_block *b) {
  const int16_t t = b->mb_term;
  b->mb_balloon = t <= 84 ? 84 : t <= 120 ? 120 : t <= 180 ? 180 : t <= 240 ? 240 : 180;
}

void pool_gpm(pool_info_block *b, char type, double rate, int16_t period) {
  b->mb_gpm_type = type;
  b->mb_gpm_rate = rate;
  b->mb_gpm_period = period;
}

void pool_term_360_above(pool_info_block *b, int16_t cut) {
  b->mb_term = b->mb_term > cut ? 360 : cut;
}

const char *pool_info_prefix(const mpl *m) {
  const char *const *types = pool_types_of(m->mpl_agency);
  if (!types || m->mpl_pooltype < 0) return "";
  for (int32_t i = 0; types[i]; ++i)
    if (i == m->mpl_pooltype) return types[i];
  return "";
}

int32_t pool_info(mpl *m, pool_info_block *b) {
  clear_common(m, b);
  int32_t result;
  switch (m->mpl_agency) {
  case MPL_FNMA: result = pool_info_fnma(m, b); break;
  case MPL_FHLMC: result = pool_info_fhlmc(m, b); break;
  case MPL_GNMA:
  case MPL_GNM2: result = pool_info_gnma(m, b); break;
  default: return kPoolInfoUnknown;
  }
  term_from_own_numbers(m, b);
  return result;
}

bool pool_prefix_in(const char *list, const char *prefix) {
  const size_t n = std::strlen(prefix);
  if (n == 0) return false;
  for (const char *p = list; *p;) {
    const char *end = std::strchr(p, ' ');
    const size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (len == n && std::strncmp(p, prefix, n) == 0) return true;
    if (!end) break;
    p = end + 1;
  }
  return false;
}
