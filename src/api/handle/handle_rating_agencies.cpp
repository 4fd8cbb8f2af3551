// The rating agencies of a public handle (see api/handle/handle_rating_agencies.h).
//
// A tranche keeps its ratings by agency position in the environment's table (the additional-
// information requests read them there), so the deal's list of used agencies is what maps the
// handle's entry i to its agency; the tranches' vectors are left as they are. Every rating a
// tranche holds was read from a current file, which also put its agency on that list, so no
// tranche holds a rating of an agency the handle does not show.
#include "api/handle/handle_rating_agencies.h"

#include "deal/items/blocks.h"
#include "deal/items/rating_agencies.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"

namespace {

void release_texts(cmop deal, char **&v, int32_t n) {
  if (!v) return;
  for (int32_t i = 0; i < n; ++i) cmo_release(deal, v[i]);
  cmo_release(deal, v);
}

} // namespace

void cmo_set_rating_agencies(OCMO *h, cmop deal) {
  if (h->ocmo_rating_agencies) return;
  cmo_rating_table &table = cm_thread_shared_cmoenvp(nullptr, deal)->ratings;
  cmoth_resource_guard lock(deal, CMOTH_MUTEX_RATING_AGENCIES);
  if (!table.loaded) return;
  const cmo_block_fields &f = deal->blocks;
  const int32_t n = f.cmo_n_used_agencies;
  h->ocmo_n_rating_agencies = 0;
  if (n <= 0) return;
  h->ocmo_rating_agencies = cmo_alloc_vector<char *>(deal, n);
  h->ocmo_rating_agency_codes = cmo_alloc_vector<char *>(deal, n);
  if (!h->ocmo_rating_agencies || !h->ocmo_rating_agency_codes) {
    cmo_release(deal, h->ocmo_rating_agencies);
    cmo_release(deal, h->ocmo_rating_agency_codes);
    return;
  }
  h->ocmo_n_rating_agencies = n;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t at = f.cmo_used_agencies[i];
    if (at < 0 || at >= static_cast<int32_t>(table.env_agencies.size())) continue;
    const cmo_rating_agency &a = *table.env_agencies[at];
    h->ocmo_rating_agencies[i] = cmo_copy_text(deal, a.full_name.c_str());
    h->ocmo_rating_agency_codes[i] = cmo_copy_text(deal, a.code.c_str());
  }
}

void cmo_free_rating_agencies(OCMO *h) {
  cmop deal = h->ocmo_cmop;
  release_texts(deal, h->ocmo_rating_agencies, h->ocmo_n_rating_agencies);
  release_texts(deal, h->ocmo_rating_agency_codes, h->ocmo_n_rating_agencies);
  h->ocmo_n_rating_agencies = 0;
}
