// The tranche information of the public handle.
#include "api/handle/tranche_info.h"

#include "api/support/tranche_info.h"

#include "clock/tranche_balances.h"
#include "clock/tranche_coupon.h"
#include "deal/items/blocks.h"
#include "deal/record/deal_alloc.h"
#include "parser/tranches/pseudo_tranches.h"
#include "payment/interest/tranche_record.h"

namespace {

// Faces at or below this are taken as no face at all.
constexpr double kFaceFloor = 0.01;
// The name of an unnamed residual tranche.
constexpr const char *kResidualName = "R";

// The three column lists below drive allocation, the completeness check and release alike, so a
// new per-tranche array needs its member added to one list, plus code that sets its values.
template <typename T> using Column = T *OCMO::*;

// cmo_itninfo does not write ocmo_tr_start_bal or ocmo_tr_accrued, nor the period columns of the
// next list; they are only made and released here.
constexpr Column<double> kDoubleColumns[] = {
    &OCMO::ocmo_tr_orig_face, &OCMO::ocmo_tr_orig_notional, &OCMO::ocmo_tr_cur_bal,
    &OCMO::ocmo_tr_factor, &OCMO::ocmo_tr_actual_factor,
    &OCMO::ocmo_tr_start_bal, &OCMO::ocmo_tr_accrued, &OCMO::ocmo_tr_coupon};
constexpr Column<int32_t> kIntColumns[] = {
    &OCMO::ocmo_tr_kind,          &OCMO::ocmo_tr_delay,
    &OCMO::ocmo_tr_is_notional,   &OCMO::ocmo_tr_complement,
    &OCMO::ocmo_tr_vfirst_per,    &OCMO::ocmo_tr_vlast_prin_per,
    &OCMO::ocmo_tr_vlast_int_per, &OCMO::ocmo_tr_vlast_cf_per,
    &OCMO::ocmo_tr_vlast_prin_dealper, &OCMO::ocmo_tr_vlast_int_dealper};
constexpr Column<char *> kTextColumns[] = {&OCMO::ocmo_tranche_names, &OCMO::ocmo_tranche_types,
                                           &OCMO::ocmo_tranche_agents};

// Entries of the per-tranche arrays the handle holds now.
int32_t held_entries(const OCMO *h) {
  // Counts from the handle's stored highest number, so it holds only while that number is the one
  // the arrays were made with: a highest number of 5 means 6 entries, 0 to 5.
  return h->ocmo_tranche_names ? h->ocmo_max_trancheno + 1 : 0;
}

// Takes the long name first, then the short text, then "R" for tranche 0 and an empty string for
// other numbers, so the result is never null.
const char *name_of(const tranche *t) {
  if (t->t_name.longname) return t->t_name.longname;
  if (t->t_name.text[0]) return t->t_name.text;
  return t->t_trno == 0 ? kResidualName : "";
}

// One missing column fails the whole set, because cmo_itninfo indexes the columns without testing
// them.
bool all_made(const OCMO *h) {
  for (Column<char *> c : kTextColumns)
    if (!(h->*c)) return false;
  for (Column<double> c : kDoubleColumns)
    if (!(h->*c)) return false;
  for (Column<int32_t> c : kIntColumns)
    if (!(h->*c)) return false;
  return true;
}

bool notional(const tranche *t) { return t->t_notional_type == 2; }

void release_symvars(OCMO *h, cmop deal) {
  // The texts go before the array that holds their pointers, and the count drops to 0 so that it
  // never outlives the entries.
  if (h->ocmo_symvar_names)
    for (int32_t i = 0; i < h->ocmo_symvar_n; ++i) cmo_release(deal, h->ocmo_symvar_names[i]);
  cmo_release(deal, h->ocmo_symvar_names);
  cmo_release(deal, h->ocmo_symvar_vals);
  h->ocmo_symvar_n = 0;
}

} // namespace

void cmo_itninfo(cmop deal, const tranche *t, OCMO *h) {
  const int32_t i = t->t_trno;
  // The three text pointers are overwritten, not released, so a caller refreshing existing entries
  // has to release the old texts first.
  h->ocmo_tranche_names[i] = cmo_copy_text(deal, name_of(t));
  h->ocmo_tranche_types[i] = cmo_copy_text(deal, t->t_type ? t->t_type : "");
  h->ocmo_tranche_agents[i] = cmo_copy_text(deal, t->t_agent);
  // An original balance of 0.01 is published as 0.0 and one of 1000 as 1000; the notional column
  // below takes the balance without this floor.
  h->ocmo_tr_orig_face[i] = t->t_origbal > kFaceFloor ? t->t_origbal : 0.0;
  h->ocmo_tr_orig_notional[i] = notional(t) ? t->t_origbal : 0.0;
  // A tranche of blocks stands at its blocks' balances (the posting keeps t_bal only from the
  // first run on); a pseudo tranche got its source's amount when it was made (a collateral one
  // when the handle's tranche information was filled).
  h->ocmo_tr_cur_bal[i] =
      t->t_blocks ? cm_tr_curbal(deal, const_cast<tranche *>(t), 1, 0) : t->t_bal;
  h->ocmo_tr_factor[i] = h->ocmo_tr_actual_factor[i] =
      cm_tranche_actual_factor(deal, const_cast<tranche *>(t));
  h->ocmo_tr_coupon[i] = cm_calc_tranche_coupon(deal, const_cast<tranche *>(t), CMO_TRCPN_NOW, 2);
  h->ocmo_tr_kind[i] = t->t_kind;
  h->ocmo_tr_delay[i] = t->t_delay;
  h->ocmo_tr_is_notional[i] = notional(t) ? 1 : 0;
  h->ocmo_tr_complement[i] = 1 - h->ocmo_tr_is_notional[i];
}

void ocmo_release_tranche_info(OCMO *h, cmop deal) {
  // Taken before the loop, since the count depends on the names array, which is the first one
  // released.
  const int32_t n = held_entries(h);
  for (Column<char *> c : kTextColumns) {
    if (!(h->*c)) continue;
    for (int32_t i = 0; i < n; ++i) cmo_release(deal, (h->*c)[i]);
    cmo_release(deal, h->*c);
  }
  for (Column<double> c : kDoubleColumns) cmo_release(deal, h->*c);
  for (Column<int32_t> c : kIntColumns) cmo_release(deal, h->*c);
  release_symvars(h, deal);
}

int32_t cmo_intranches(OCMO *h) {
  cmop deal = h->ocmo_cmop;
  // The count doubles as the highest number, as slot 0 is kept for the residual.
  h->ocmo_max_trancheno = deal->items.cmo_ntranches;
  h->ocmo_ntranches = deal->items.cmo_ntranches;
  h->ocmo_nblocks = deal->items.cmo_nblocks;
  const tranche *residual = deal->items.cmo_trp_list;
  // Only the head of the list is examined: a residual counts when it comes first, has number 0 and
  // owns blocks.
  h->ocmo_has_residual = residual && residual->t_trno == 0 && residual->t_nblocks > 0;
  h->ocmo_settle_date = deal->settle_date;
  h->ocmo_deal_settle_date = deal->hdr.deal_file_settle_date;
  h->ocmo_ngroups = deal->top_groupno;
  h->ocmo_vgroups = deal->v_groups;
  // The deal's own clustering settings: a caller changes them through the handle.
  h->ocmo_clusterp = deal->cluster;
  return h->ocmo_max_trancheno;
}

void cmo_intranches2(OCMO *h) {
  cmop deal = h->ocmo_cmop;
  const cmo_symvar_table &tab = deal->symtab;
  const int32_t n = tab.n_symvars;
  // One entry more than the symbols, so a deal with none still asks for a vector of one.
  h->ocmo_symvar_names = cmo_alloc_vector<char *>(deal, n + 1);
  h->ocmo_symvar_vals = cmo_alloc_vector<double>(deal, n + 1);
  if (!h->ocmo_symvar_names || !h->ocmo_symvar_vals) return release_symvars(h, deal);
  // Set only once both arrays exist, so a failed allocation leaves the count at 0.
  h->ocmo_symvar_n = n;
  for (int32_t i = 0; i < n; ++i) {
    const symvar *v = tab.entries[static_cast<size_t>(i)].get();
    // An empty slot is published as an empty name with value 0.0, which keeps the later symbols at
    // their own slot numbers.
    h->ocmo_symvar_names[i] = cmo_copy_text(deal, v ? v->sv_name.c_str() : "");
    h->ocmo_symvar_vals[i] = v ? v->sv_value : 0.0;
  }
}

void ocmo_fill_tranche_info(OCMO *h, cmop deal) {
  // Must precede cmo_intranches, which overwrites the highest number the release counts by: going
  // from 3 to 5, it would walk 6 entries of a 4-entry array.
  ocmo_release_tranche_info(h, deal);
  cmo_intranches(h);
  cmo_intranches2(h);
  const int32_t n = h->ocmo_max_trancheno + 1;
  for (Column<char *> c : kTextColumns) h->*c = cmo_alloc_vector<char *>(deal, n);
  for (Column<double> c : kDoubleColumns) h->*c = cmo_alloc_vector<double>(deal, n);
  for (Column<int32_t> c : kIntColumns) h->*c = cmo_alloc_vector<int32_t>(deal, n);
  if (!all_made(h)) return ocmo_release_tranche_info(h, deal); // the context took the failure
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    // A collateral pseudo tranche shows its group's collateral as the deal stands now.
    if (cm_is_collat_tranche(t)) cmo_fill_collat_tr_block(deal, t);
    // Numbers outside 0 to the highest have no slot in the arrays and are skipped.
    if (t->t_trno >= 0 && t->t_trno < n) cmo_itninfo(deal, t, h);
  }
}
