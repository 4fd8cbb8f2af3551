// Excess-servicing rate bands (see parser/validation/xrs_bands.h).
#include "parser/validation/xrs_bands.h"

#include <algorithm>
#include <string>

#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/entity_names.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/group_refs.h"
#include "parser/tranches/xrs_groups.h"
#include "parser/tranches/xrs_subset_groups.h"
#include "parser/validation/xrs_mid_groups.h"

// Collects the strictly rising rate bands of each group, first from its PASS_THRU_RATE record and
// later from defaults. The record handler either adds several rates as bands at once or leaves a
// single rate with a pending mark, which cm_setup_default_xrs turns into bands once the groups are
// known. Both paths add bands through cm_setup_xrs, which keeps the order and the limit.
// Comparison and validation read the finished lists, so they belong after the default set-up.
const char CMO_MSG_XRS_IO_MULTIPLE[] =
    "XRS_IO_RATE not allowed because multiple pass_thru_rates defined";
const char CMO_MSG_XRS_TOO_MANY[] = "Exceeds max# of GROUP XRSes";
const char CMO_MSG_XRS_ORDER[] = "XRS must be declared in the order of pass_thru_rate";
const char CMO_MSG_XRS_RATE_REQUIRED[] = "Pass_thru_rate required for %s";
const char CMO_MSG_XRS_SUBGROUP_DIFFERS[] = "XRS in group (%s) is different from its subgroup %s";

namespace {

// Rates above this are not coupons a WACIO strip can be made for.
constexpr double kWacioRateLimit = 20.0;
// Bit value of alto_ignore_descriptive_info that stops the automatic band pseudo groups.
constexpr int32_t kNoBandGroupsBit = 16;

// A negative gp_nxrs is a mark rather than a count, so it reads as no bands and loops over the
// list stay empty.
int32_t band_count(const group *g) { return std::max(g->gp_nxrs, 0); }

// Needs at least one band. The last rate is also the highest, because cm_setup_xrs refuses any
// rate that does not rise.
double last_rate(const group *g) { return g->gp_vxrs[g->gp_nxrs - 1]->xrs_rate; }

bool is_pseudo(const group *g) { return g->gp_kind != CMO_GROUP_ORDINARY; }

// The WACIO pseudo group is made only for coupons: rates of at most 20 percent.
bool wacio_rates_fit(const group *g) {
  // The limit is inclusive, and testing the last band covers all lower ones.
  return g->gp_pass_thru_rate <= kWacioRateLimit && g->gp_xrs_io_rate <= kWacioRateLimit &&
         (band_count(g) == 0 || last_rate(g) <= kWacioRateLimit);
}

// The reading state of one PASS_THRU_RATE record.
struct passthru_reader {
  cmop deal;
  group *g;
  // Set by XRS_IO_RATE, or by XRS_COLL_STRIP after a single rate; the handler then asks for
  // default strips.
  bool io_given = false;

  // Reads the words after the first rate; false once the record says to stop.
  bool next() {
    if (pars_maybe_word(deal, "XRS_IO_RATE")) {
      g->gp_xrs_io_rate = pars_dbl(deal);
      io_given = true;
      return true;
    }
    if (pars_maybe_word(deal, "XRS_COLL_STRIP")) {
      g->gp_xrs_coll_strip = pars_dbl(deal);
      if (!g->gp_pass_thru_kind) return false; // several rates: the strip ends the record
      io_given = true;
      return true;
    }
    // Once either keyword has been taken, a further bare rate ends the reading.
    if (io_given) return false;
    const double rate = pars_dbl(deal);
    // For rates 5.0 5.5 6.0, 5.0 waits in gp_pass_thru_rate; reading 5.5 adds bands 5.0 and 5.5
    // and clears the single rate, and 6.0 then adds only itself.
    if (g->gp_pass_thru_kind) {
      // A second rate: the first one becomes a band too, and the group has no single rate.
      cm_setup_xrs(deal, g, g->gp_pass_thru_rate, 1);
      g->gp_pass_thru_kind = 0;
      g->gp_pass_thru_rate = 0.0;
    }
    cm_setup_xrs(deal, g, rate, 1);
    return true;
  }
};

// The XRS pseudo groups of the group's bands and its WACIO group, made when the deal file
// declared none of its own.
void make_band_groups(cmop deal, group *g) {
  for (int32_t n = 1; n <= band_count(g); ++n) cm_init_xrs_subset_group(deal, g, n);
  if (wacio_rates_fit(g)) cm_init_xrs_subset_group(deal, g, CMO_XRS_IO_BANDNO);
}

// With CREATE_XRS_GROUPS on, cm_setup_xrs has already made the band groups, so making them here
// too would repeat them.
bool band_groups_wanted(cmop deal, uint8_t saved_flags) {
  const int32_t ignore = deal->alteropt ? deal->alteropt->alto_ignore_descriptive_info : 0;
  return !deal->pseudo.cmo_create_xrs_groups && !(saved_flags & CMO_XRS_SUBSET_GROUP) &&
         !(ignore & kNoBandGroupsBit);
}

} // namespace

int cm_pars_passthru(cmop deal, int32_t) {
  const int32_t groupno = cm_pars_maybe_group(deal);
  group *g = cm_group_at(deal, groupno);
  if (!g) return cm_group_errdieno(deal, groupno), 0;
  g->gp_pass_thru_kind = 1;
  g->gp_pass_thru_rate = pars_dbl(deal);
  passthru_reader reader{deal, g};
  pars_skip_blanks(deal);
  while (pars_data_remains(deal) && reader.next()) pars_skip_blanks(deal);
  // Only a record with several rates has bands by now; a single rate gets its WACIO group with the
  // default strips.
  if (deal->pseudo.cmo_create_xrs_groups && band_count(g) > 0 && wacio_rates_fit(g))
    cm_init_xrs_subset_group(deal, g, CMO_XRS_IO_BANDNO);
  if (!reader.io_given) return 0;
  if (!g->gp_pass_thru_kind) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_XRS_IO_MULTIPLE);
    return 0; // the group keeps the bands it has; it does not wait for default strips
  }
  // Distinct from 0, so the default set-up can tell a group waiting for strips from one that has
  // none.
  g->gp_nxrs = CMO_XRS_DEFAULTS_PENDING;
  deal->grp.cmo_xrs_flags |= CMO_XRS_DEFAULTS_ASKED;
  return 0;
}

void cm_setup_xrs(cmop deal, group *g, double rate, int make_band_group) {
  deal->grp.cmo_xrs_flags |= CMO_XRS_HAS_BANDS;
  g->gp_xrs_state = CMO_GP_XRS_SET;
  const int32_t n = band_count(g);
  if (n >= CMO_GP_MAX_XRS) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_XRS_TOO_MANY);
    return;
  }
  // The negated comparison refuses equal rates as well as lower ones: with bands 5.0 and 5.5,
  // another 5.5 is an error.
  for (int32_t i = 0; i < n; ++i)
    if (!(g->gp_vxrs[i]->xrs_rate < rate)) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_XRS_ORDER);
      return;
    }
  cm_add_group_band(deal, g, rate);
  if (make_band_group && deal->pseudo.cmo_create_xrs_groups)
    cm_init_xrs_subset_group(deal, g, g->gp_nxrs);
}

void cm_setup_default_xrs(cmop deal) {
  // Decisions in the loop use this copy, so flags changed while bands and groups are being made
  // cannot affect later groups; the copy is put back afterwards.
  const uint8_t saved = deal->grp.cmo_xrs_flags;
  if (!(saved & CMO_XRS_HAS_BANDS)) return;
  if (!(saved & CMO_XRS_SUBSET_GROUP) || (saved & CMO_XRS_DEFAULTS_ASKED)) {
    for (int32_t no = 0; no <= deal->top_groupno; ++no) {
      group *g = cm_group_at(deal, no);
      if (!g) continue;
      // Must come before the next test, which needs the real band count.
      if (g->gp_nxrs == CMO_XRS_DEFAULTS_PENDING) cm_setup_default_xrs_1grp(deal, g);
      if (!is_pseudo(g) && g->gp_nxrs > 0 && band_groups_wanted(deal, saved))
        make_band_groups(deal, g);
    }
    deal->grp.cmo_xrs_flags = saved;
  }
  cm_setup_xrs_mid_groups(deal);
}

// A pass-through rate of 5.5 with XRS_IO_RATE 6.0 gives bands 0, 5.5 and 6.0; without the latter,
// just 0 and 5.5. An XRS_IO_RATE not above the pass-through rate fails the order check.
void cm_setup_default_xrs_1grp(cmop deal, group *g) {
  if (g->gp_nxrs >= 1) return;
  const group *g0 = cm_group_at(deal, 0);
  double rate = 0.0;
  if (g->gp_pass_thru_kind)
    rate = g->gp_pass_thru_rate;
  else if (g0 && g0->gp_pass_thru_kind)
    rate = g0->gp_pass_thru_rate;
  else {
    const std::string name = cm_entity_name(deal, CMO_ENTITY_GROUP, g->gp_no);
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_XRS_RATE_REQUIRED, name.c_str());
    return;
  }
  cm_setup_xrs(deal, g, 0.0, 1);
  // A zero rate is skipped because it would equal the band just added and be refused.
  if (rate > 0.0) cm_setup_xrs(deal, g, rate, 1);
  if (g->gp_xrs_io_rate > 0.0) cm_setup_xrs(deal, g, g->gp_xrs_io_rate, 1);
  // Looks at the group's own rate: one that borrowed group 0's rate gets no WACIO group here.
  if (deal->pseudo.cmo_create_xrs_groups && g->gp_pass_thru_kind && g->gp_pass_thru_rate != 0.0 &&
      g->gp_pass_thru_rate <= kWacioRateLimit)
    cm_init_xrs_subset_group(deal, g, CMO_XRS_IO_BANDNO);
}

// Rates are compared exactly, without tolerance. Two groups without bands match.
int cm_matching_xrs(cmop, const group *a, const group *b) {
  const int32_t n = band_count(a);
  if (n != band_count(b)) return 0;
  for (int32_t i = 0; i < n; ++i)
    if (!(a->gp_vxrs[i]->xrs_rate == b->gp_vxrs[i]->xrs_rate)) return 0;
  return 1;
}

void cm_validate_xrs(cmop deal, group *g) {
  if (cm_group_is_ground(g) || is_pseudo(g) || g->gp_nxrs == 0 || g->gp_formula) return;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
    const group *sub = cm_group_at(deal, g->gp_vsubgroups[i]);
    // A subgroup number that finds no group is passed over, and the first mismatch ends the check,
    // so a group reports at most one.
    if (!sub || cm_matching_xrs(deal, g, sub)) continue;
    const std::string name = cm_entity_name(deal, CMO_ENTITY_GROUP, g->gp_no);
    const std::string subname = cm_entity_name(deal, CMO_ENTITY_GROUP, sub->gp_no);
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_XRS_SUBGROUP_DIFFERS, name.c_str(), subname.c_str());
    return;
  }
}
