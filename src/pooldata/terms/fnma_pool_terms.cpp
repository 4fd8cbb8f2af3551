// The pool-type rules of FNMA pools: payment delay 54 and WAC spread 2.5, then term, balloon,
// graduated payments and the ACTUAL360 day counts by prefix; and the fixed pool-number lists
// that split some types by term.
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/masterlist/master_pool_list.h"
#include "pooldata/terms/pool_info_rules.h"

namespace {

constexpr int32_t kActual360 = 1; // position of "ACTUAL360" in the day-count list

enum class fnma_rule {
  t360, t480_long, gpm_c3, gpm_c4, gpm_c5, gpm_c7, gpm_60, nearest, ci, cl, t84, t480, t180,
  t240, t120, t96, t60, balloon_own, balloon_84, balloon_rx, my, balloon_ladder, hy,
  dc_t360, dc_balloon_84, dc_t240, nearest4, dc_balloon_own, dc_balloon_ladder, dc_only,
  dc_t180, dc_t120, dc_nearest4, dc_t480_long, nothing, other
};

const pool_rule_row<fnma_rule> fnma_rules[] = {
    {"A1 AM AS GL PA W2 WC WD WE WG GN GW GR", fnma_rule::t360},
    {"A3 AX VL AU W1 W3 W5 W7 WA WF WH WJ WK WN WP WQ WS WT WU WX AG GA", fnma_rule::t480_long},
    {"C3", fnma_rule::gpm_c3},
    {"C4", fnma_rule::gpm_c4},
    {"C5", fnma_rule::gpm_c5},
    {"C7", fnma_rule::gpm_c7},
    {"GC GG EL", fnma_rule::gpm_60},
    {"CA ML RE RL DL FL JL PL BL ZL ZX KL GO KI OI TK TT ZG TQ 2M 2L OL K2 2Y K0 9L NQ NP NO CK",
     fnma_rule::nearest},
    {"CI", fnma_rule::ci},
    {"CL", fnma_rule::cl},
    {"CS MS", fnma_rule::t84},
    {"MA", fnma_rule::t480},
    {"MI JI PI BI DI RI 2I GQ GM K1 K3 YH", fnma_rule::t180},
    {"CT MT", fnma_rule::t240},
    {"CN MN", fnma_rule::t120},
    {"2S", fnma_rule::t96},
    {"TJ", fnma_rule::t60},
    {"MX", fnma_rule::balloon_own},
    {"CX CY DX MB 2X", fnma_rule::balloon_84},
    {"RX", fnma_rule::balloon_rx},
    {"MY", fnma_rule::my},
    {"YX YY YB", fnma_rule::balloon_ladder},
    {"HY QY", fnma_rule::hy},
    {"HL", fnma_rule::dc_t360},
    {"HX", fnma_rule::dc_balloon_84},
    {"HT QT", fnma_rule::dc_t240},
    {"JM", fnma_rule::nearest4},
    {"H2", fnma_rule::dc_balloon_own},
    {"XY XX", fnma_rule::dc_balloon_ladder},
    {"HN HS XN", fnma_rule::dc_only},
    {"QI HI", fnma_rule::dc_t180},
    {"QN", fnma_rule::dc_t120},
    {"X2", fnma_rule::dc_nearest4},
    {"HA HR", fnma_rule::dc_t480_long},
    {"MD", fnma_rule::nothing},
};

// The day-count rows are the types whose interest accrues on an actual/360 basis.
bool sets_day_counts(fnma_rule r) {
  switch (r) {
  case fnma_rule::hy:
  case fnma_rule::dc_t360:
  case fnma_rule::dc_balloon_84:
  case fnma_rule::dc_t240:
  case fnma_rule::dc_balloon_own:
  case fnma_rule::dc_balloon_ladder:
  case fnma_rule::dc_only:
  case fnma_rule::dc_t180:
  case fnma_rule::dc_t120:
  case fnma_rule::dc_nearest4:
  case fnma_rule::dc_t480_long: return true;
  default: return false;
  }
}

// Graduated payments stepping yearly by `rate`, starting `below` under the coupon.
void yearly_gpm(pool_info_block *b, double rate, double below) {
  pool_gpm(b, 3, rate, 12);
  b->mb_gpm_initrate = b->mb_coupon - below;
  pool_term_360_above(b, 180);
}

// The balloon of the pool's own original term when it is a usable one, else the term so far.
void balloon_own(const mpl *m, pool_info_block *b) {
  const bool usable = m->mpl_origwam >= 1 && m->mpl_origwam <= 599;
  b->mb_balloon = usable ? static_cast<int16_t>(m->mpl_origwam) : b->mb_term;
  b->mb_term = 360;
}

// Seven-year and longer balloons amortising over 25, 15 or 30 years by their pool-number lists.
void my_terms(const mpl *m, pool_info_block *b) {
  b->mb_balloon = b->mb_term > 84 ? b->mb_term : 84;
  const char *n = m->mpl_poolnum;
  b->mb_term = pool_fnm_my_25yr(n) ? 300 : pool_fnm_hy_15yr(n) ? 180 : 360;
}

void apply(const mpl *m, pool_info_block *b, fnma_rule r, int32_t &result) {
  switch (r) {
  case fnma_rule::t360:
  case fnma_rule::dc_t360: b->mb_term = 360; break;
  case fnma_rule::t480_long:
  case fnma_rule::dc_t480_long: b->mb_term = b->mb_term > 361 ? 480 : 360; break;
  case fnma_rule::gpm_c3: yearly_gpm(b, 3.0, 3.0); break;
  case fnma_rule::gpm_c4: yearly_gpm(b, 4.0, 4.0); break;
  case fnma_rule::gpm_c5: yearly_gpm(b, 5.0, 5.0); break;
  case fnma_rule::gpm_c7: yearly_gpm(b, 7.5, 4.0); break;
  case fnma_rule::gpm_60:
    pool_gpm(b, 1, 7.5, 60);
    pool_term_360_above(b, 240);
    break;
  case fnma_rule::nearest: pool_term_nearest(b); break;
  case fnma_rule::ci: b->mb_term = pool_fnm_ci_10yr(m->mpl_poolnum) ? 120 : 180; break;
  case fnma_rule::cl: b->mb_term = pool_fnm_cl_20yr(m->mpl_poolnum) ? 240 : 360; break;
  case fnma_rule::t84: b->mb_term = 84; break;
  case fnma_rule::t480: b->mb_term = 480; break;
  case fnma_rule::t180:
  case fnma_rule::dc_t180: b->mb_term = 180; break;
  case fnma_rule::t240:
  case fnma_rule::dc_t240: b->mb_term = 240; break;
  case fnma_rule::t120:
  case fnma_rule::dc_t120: b->mb_term = 120; break;
  case fnma_rule::t96: b->mb_term = 96; break;
  case fnma_rule::t60: b->mb_term = 60; break;
  case fnma_rule::balloon_own:
  case fnma_rule::dc_balloon_own: balloon_own(m, b); break;
  case fnma_rule::balloon_84:
    b->mb_balloon = 84;
    b->mb_term = 360;
    break;
  case fnma_rule::balloon_rx:
    b->mb_balloon = b->mb_term < 61 ? 60 : 84;
    b->mb_term = 360;
    break;
  case fnma_rule::my:
  case fnma_rule::hy: my_terms(m, b); break;
  case fnma_rule::balloon_ladder:
  case fnma_rule::dc_balloon_ladder:
    pool_balloon_ladder(b);
    b->mb_term = 360;
    break;
  case fnma_rule::dc_balloon_84:
    b->mb_balloon = b->mb_term < 84 ? b->mb_term : 84;
    b->mb_term = 360;
    break;
  case fnma_rule::nearest4:
  case fnma_rule::dc_nearest4: pool_term_nearest4(b); break;
  case fnma_rule::dc_only:
  case fnma_rule::nothing: break;
  case fnma_rule::other: pool_term_default(b, result); break;
  }
}

} // namespace

int32_t pool_info_fnma(mpl *m, pool_info_block *b) {
  b->mb_delay = 54;
  b->mb_wac_spread = 2.5;
  int32_t result = kPoolInfoSet;
  const fnma_rule r = pool_rule_of(fnma_rules, pool_info_prefix(m), fnma_rule::other);
  if (sets_day_counts(r)) m->mpl_daycount = m->mpl_servdaycount = kActual360;
  apply(m, b, r, result);
  if (m->mpl_arm_state != 0 && m->mpl_request_kind == 1) b->mb_arm_term_d = 0.0;
  return result;
}

// The four lists are fixed data that come with the pool data, not with the engine; until they
// are supplied a pool of these types cannot be given its term.
int32_t pool_fnm_hy_15yr(const char *) {
  mpl_not_supported("The FNMA HY 15-year pool-number list");
}

int32_t pool_fnm_my_25yr(const char *) {
  mpl_not_supported("The FNMA MY 25-year pool-number list");
}

int32_t pool_fnm_ci_10yr(const char *) {
  mpl_not_supported("The FNMA CI 10-year pool-number list");
}

int32_t pool_fnm_cl_20yr(const char *) {
  mpl_not_supported("The FNMA CL 20-year pool-number list");
}
