// Account holdbacks on pass-thru bands (see payment/holdbacks/xrs_holdback.h).
#include "payment/holdbacks/xrs_holdback.h"

#include "collateral/groups/coll_queries.h"
#include "collateral/groups/group_cells.h"
#include "collateral/groups/xrs_bands.h"

namespace {

int32_t collatper(cmop deal) { return deal->clock.collatper; }

// The XRS_HOLDBACK group's record of the kind, or NULL.
ahbp *record_of(cm_xrs_holdback &x, int32_t kind) { return x.kinds[kind].get(); }

// Runs `step(x)` for the XRS_HOLDBACK group of every band that has one.
template <typename Step> void each_xrs_group(cmop deal, cm_holdback_slots &slots, Step step) {
  cm_each_xrs_holdback_band(deal, [&](const group *leaf, int32_t bandno) {
    // Uses find rather than indexing, so that walking the bands never creates an entry for one
    // that was not set up.
    const auto it = slots.xrs_groups.find({leaf->gp_no, bandno});
    if (it != slots.xrs_groups.end()) step(it->second);
  });
}

// Applies a movement to the group's band: only the band changes, it has no collateral block.
void apply(cmop deal, int32_t kind, const cm_xrs_holdback &x, const cm_ahb_movement &m) {
  // Kinds other than principal have no account on a band, so their movements are dropped here and
  // callers need not test the kind.
  if (kind != OCMO_ACCOUNT_PRINCIPAL || (m.amount == 0.0 && m.loss == 0.0)) return;
  cm_addto_xrs_band_acct(deal, x.xrs_source_groupno, x.xrs_source_bandno, collatper(deal),
                         m.amount, m.loss);
}

} // namespace

cm_xrs_holdback &cm_setup_xrs_holdback_group(cmop, cm_holdback_slots &slots, const group *leaf,
                                             int32_t bandno) {
  // Indexing makes the entry on the first call and finds the same one later, keeping its records.
  // Map entries do not move, so the returned reference stays valid while other bands are added.
  cm_xrs_holdback &x = slots.xrs_groups[{leaf->gp_no, bandno}];
  x.xrs_source_groupno = leaf->gp_no;
  x.xrs_source_bandno = bandno;
  // Band numbers start at 1 and the list at 0, so band 1 reads entry 0. The caller must pass a
  // band that exists, as the band walk does.
  x.xrs_source_rate = leaf->gp_vxrs[bandno - 1]->xrs_rate;
  return x;
}

void cm_setup_xrs_holdback_groups(cmop deal, cm_holdback_slots &slots, int32_t kind) {
  cm_each_xrs_holdback_band(deal, [&](const group *leaf, int32_t bandno) {
    cm_xrs_holdback &x = cm_setup_xrs_holdback_group(deal, slots, leaf, bandno);
    std::unique_ptr<ahbp> &own = x.kinds[kind];
    if (!own) own = std::make_unique<ahbp>();
    const ahbp *member = slots.at(leaf->gp_no, kind);
    // The leaf group's record must already carry its schedule, so this runs after the schedule has
    // been handed down the tree. Without one, the band's record stays as it is.
    if (member && member->ahb_v_release) cm_ahb_copy_schedule(*own, *member);
  });
}

double cm_get_xrs_holdback_acct_amt(cmop deal, int32_t kind, const cm_xrs_holdback &x) {
  group *leaf = cm_group_at(deal, x.xrs_source_groupno);
  if (kind != OCMO_ACCOUNT_PRINCIPAL || !leaf) return 0.0;
  return cm_collat_xrs_val(deal, CMO_COLL_P_PRINC_TOT, leaf, x.xrs_source_bandno - 1);
}

void cm_addto_xrs_band_acct(cmop deal, int32_t groupno, int32_t bandno, int32_t p, double amount,
                            double loss) {
  const group *g = cm_group_at(deal, groupno);
  // An unknown group, a band number outside 1 to the band count, or an empty band entry leaves
  // everything unchanged.
  if (!g || bandno < 1 || bandno > cm_group_nbands(g) || !g->gp_vxrs[bandno - 1]) return;
  xrs_band &b = *g->gp_vxrs[bandno - 1];
  // The same amount goes to both items, so they move together: an amount of -5 lowers each by 5.
  cm_group_cell_add(deal, b.xrs_v[CMO_COLL_P_PRINC_TOT], p, amount);
  cm_group_cell_add(deal, b.xrs_v[CMO_COLL_P_PREPAID], p, amount);
  cm_group_cell_add(deal, b.xrs_v[CMO_COLL_P_LIQUIDATED], p, loss);
  cm_group_cell_add(deal, b.xrs_v[CMO_COLL_P_NET_LOSS], p, loss);
}

void cm_calc_xrs_holdbacks(cmop deal, cm_holdback_slots &slots, int32_t kind) {
  each_xrs_group(deal, slots, [&](cm_xrs_holdback &x) {
    ahbp *r = record_of(x, kind);
    if (!r || !r->ahb_v_release) return;
    // The release is applied before the account is read below, so released principal counts
    // towards the new holdback. If it raises the band from 50 to 60 and the leaf group's ratio is
    // 0.1, the new holdback is 6.
    apply(deal, kind, x, cm_ahb_release(*r, false));
    // One member: the mean of the members' ratios is the leaf group's.
    const ahbp *leaf = slots.at(x.xrs_source_groupno, kind);
    // Needs the ratio that the group walk has stored for this period, so the named groups must be
    // computed first. A leaf group without a record gives 0.
    r->ahb_new = (leaf ? leaf->ahb_ratio : 0.0) * cm_get_xrs_holdback_acct_amt(deal, kind, x);
  });
}

void cm_process_new_xrs_holdbacks(cmop deal, cm_holdback_slots &slots, int32_t kind) {
  each_xrs_group(deal, slots, [&](cm_xrs_holdback &x) {
    // Works on the ahb_new left by cm_calc_xrs_holdbacks, so it must follow that step. Records
    // without a schedule are passed too, and a movement of zero leaves the band untouched.
    if (ahbp *r = record_of(x, kind)) apply(deal, kind, x, cm_ahb_book_new(*r));
  });
}

void cm_process_release_xrs_holdbacks(cmop deal, cm_holdback_slots &slots, int32_t kind,
                                      bool empty_all) {
  each_xrs_group(deal, slots, [&](cm_xrs_holdback &x) {
    // This comes on top of the period's ordinary release, which cm_calc_xrs_holdbacks has already
    // made with empty_all false.
    if (ahbp *r = record_of(x, kind)) apply(deal, kind, x, cm_ahb_release(*r, empty_all));
  });
}
