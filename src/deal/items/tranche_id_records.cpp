// The tranche identifier records and their teardown (see deal/items/tranche_id_records.h).
#include "deal/items/tranche_id_records.h"

#include <cstring>

#include "deal/items/blocks.h"
#include "deal/record/deal_alloc.h"

namespace {

// Releases `count` owned strings and the vector.
void free_strings(cmo *deal, char **&vector, int32_t count) {
  if (!vector) return;
  for (int32_t i = 0; i < count; ++i) cmo_release(deal, vector[i]);
  cmo_release(deal, vector);
}

} // namespace

void cm_add_rating_watch(cmo *deal, tranche *t, int32_t agency, int32_t action, int32_t date) {
  cmo_rating_watch *w = cmo_alloc_record<cmo_rating_watch>(deal);
  if (!w) return;
  w->agency = agency;
  w->action = action;
  w->date = date;
  cmo_rating_watch **tail = &t->t_rating_watches;
  while (*tail) tail = &(*tail)->next;
  *tail = w;
}

void cm_free_t_hist_vreported(cmo *deal, tranche *t) {
  // The history entries are made with the store (clock/reported_history.h).
  cmo_release(deal, t->t_hist_bals);
  cmo_release(deal, t->t_hist_dist);
  t->t_hist_recs = {};
  t->t_nhist_entries = 0;
  if (!t->t_hist_vreported) return;
  for (int32_t i = 0; i < t->t_nhist_vreported; ++i) {
    cmo_hist_reported *e = t->t_hist_vreported[i].prev;
    while (e) {
      cmo_hist_reported *prev = e->prev;
      cmo_free_record(deal, e);
      e = prev;
    }
  }
  cmo_release(deal, t->t_hist_vreported);
}

void cm_free_tranche_id_records(cmo *deal, tranche *t) {
  free_strings(deal, t->t_alt_cusips, t->t_nalt_cusips);
  free_strings(deal, t->t_isins, t->t_nisins);
  free_strings(deal, t->t_cinss, t->t_ncinss);
  free_strings(deal, t->t_csis, t->t_ncsis);
  free_strings(deal, t->t_pending_ids, CMO_N_PENDING_TR_IDS);
  t->t_nalt_cusips = t->t_nisins = t->t_ncinss = t->t_ncsis = 0;
  free_strings(deal, t->t_cdi_ratings, t->t_nrating_slots);
  free_strings(deal, t->t_cdu_ratings, t->t_nrating_slots);
  free_strings(deal, t->t_paydate_ratings, t->t_nrating_slots);
  cmo_release(deal, t->t_cdu_rating_dates);
  t->t_nrating_slots = 0;
  while (cmo_rating_watch *w = t->t_rating_watches) {
    t->t_rating_watches = w->next;
    cmo_free_record(deal, w);
  }
  for (cmo_cs_record *&r : t->t_cs_records) cmo_free_record(deal, r);
  cmo_release(deal, t->t_comment);
  cmo_release(deal, t->t_csi_dealname);
  cmo_release(deal, t->t_cs_childref_trname);
  cmo_free_embed_longname(deal, &t->t_csi_trname);
  cm_free_t_hist_vreported(deal, t);
}
