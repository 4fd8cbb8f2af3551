// Rate bands of groups and the block keyword XRS. A block's band links are a vector that starts
// with room for 2 and doubles; a link made through a group of groups goes to the same band of
// every constituent that is an ordinary group.
#include "parser/tranches/xrs_groups.h"

#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/group_tree_refresh.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/group_refs.h"
#include "parser/validation/xrs_bands.h"
#include "util/error_record.h"

const char CMO_MSG_XRS_NO_BAND[] = "XRS %d for group %d does not exist";

namespace {

constexpr int32_t kLinksStart = 2;
constexpr int8_t kSeveralBands = -3;

void link_group(cmop deal, blkp b, int32_t n, group *g, int32_t depth);

// One item of the parenthesised form: XRS n [OF GROUP g].
void xrs_list_item(cmop deal, blkp b) {
  pars_exact(deal, "XRS");
  const int32_t n = pars_longint(deal);
  int32_t groupno = b->blk_groupno;
  if (pars_maybe_word(deal, "OF")) {
    pars_exact(deal, "GROUP");
    groupno = cm_pars_group(deal);
  }
  group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return;
  b->blk_xrs_strip = static_cast<int8_t>(n);
  cm_add_blk_xrs_group(deal, b, n, g);
}

} // namespace

xrs_band *cm_add_group_band(cmop deal, group *g, double rate) {
  if (g->gp_nxrs < 1) g->gp_nxrs = 0; // a count below 1 (the -999 "asked for" mark) is none
  if (g->gp_nxrs >= CMO_GP_MAX_XRS) return nullptr;
  if (!g->gp_vxrs) g->gp_vxrs = cmo_alloc_vector<xrs_band *>(deal, CMO_GP_XRS_SLOTS);
  xrs_band *band = g->gp_vxrs[g->gp_nxrs] = cmo_alloc_record<xrs_band>(deal);
  ++g->gp_nxrs;
  band->xrs_groupno = g->gp_no;
  band->xrs_bandno = g->gp_nxrs;
  band->xrs_rate = rate;
  cm_setup_group(deal, g->gp_no); // makes the band's vectors
  return band;
}

void cm_pars_blkkey_xrs(cmop deal, blkp b) {
  if (pars_maybe_char(deal, '(')) {
    do xrs_list_item(deal, b);
    while (pars_maybe_char(deal, '&'));
    pars_exact_char(deal, ')');
  } else {
    const int32_t n = pars_longint(deal);
    group *g = cm_resolve_groupno(deal, b->blk_groupno);
    if (!g) return;
    b->blk_xrs_strip = static_cast<int8_t>(n);
    if (g->gp_nxrs > 0) cm_add_blk_xrs_group(deal, b, n, g);
  }
  if (b->blk_nxrs_bands > 1) b->blk_xrs_strip = kSeveralBands;
}

void cm_add_blk_xrs_group(cmop deal, blkp b, int32_t n, group *g) { link_group(deal, b, n, g, 0); }

namespace {

// The walk down the constituents; a walk deeper than the deal has groups has met a group made
// of itself, which would never end.
void link_group(cmop deal, blkp b, int32_t n, group *g, int32_t depth) {
  if (depth > deal->top_groupno) {
    const std::string name =
        g->gp_name.text[0] ? cm_longname(&g->gp_name) : std::to_string(g->gp_no);
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_SELF_DEPENDENT, name.c_str());
    return;
  }
  if (g->gp_nsubgroups > 0) {
    if (g->gp_formula) return; // a subset group's pools stand on their own groups' bands
    for (int16_t i = 0; i < g->gp_nsubgroups; ++i)
      if (group *sub = cm_group_at(deal, g->gp_vsubgroups[i])) link_group(deal, b, n, sub, depth + 1);
    return;
  }
  if (g->gp_nxrs < 1) cm_setup_default_xrs_1grp(deal, g);
  if (n < 1 || n > g->gp_nxrs) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_XRS_NO_BAND, n, g->gp_no);
    return;
  }
  cmo_append_vect(deal, b->blk_xrs_bands, b->blk_nxrs_bands, g->gp_vxrs[n - 1], kLinksStart);
}

} // namespace

void cm_setup_delayed_blk_vxrsp(cmop deal) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (b->blk_xrs_strip < 1 || b->blk_nxrs_bands > 0) continue;
    if (group *g = cm_resolve_groupno(deal, b->blk_groupno))
      cm_add_blk_xrs_group(deal, b, b->blk_xrs_strip, g);
  }
}

double cm_xrsbal_from_blks(cmop deal, const xrs_band *band) {
  double sum = 0.0;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (b->blk_nxrs_bands == 1 && b->blk_xrs_bands[0] == band && b->blk_declared &&
        b->blk_notional == 0)
      sum += b->blk_factor * b->blk_origbal;
  return sum;
}
