// Release of the CRF records through the allocation context of their deal.
#include "api/ccf/crf_records.h"

#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"

void cmo_free_crf_index_list(cmo *deal, CRF_INDEX **first) {
  if (!first) return;
  // The head moves on before the record holding the link is released, so *first only ever points
  // at records still to be freed and ends as NULL.
  while (CRF_INDEX *r = *first) {
    *first = r->crfidx_next;
    cmo_release(deal, r->crfidx_key);
    cmo_release(deal, r->crfidx_values);
    cmo_release(deal, r);
  }
}

void cmo_free_crf_yldcrv_list(cmo *deal, CRF_YLDCRV **first) {
  if (!first) return;
  while (CRF_YLDCRV *c = *first) {
    *first = c->crfyc_next;
    cmo_release(deal, c->crfyc_key);
    cmo_release(deal, c->crfyc_fullname);
    cmo_release(deal, c->crfyc_rates);
    cmo_release(deal, c->crfyc_nodes);
    cmo_release(deal, c);
  }
}

// The message is not released, as it may be a constant or the error record's buffer. Without
// free_record the record stays usable, with both lists empty.
void cm_free_crf_info(cmo *deal, CRF_INFO **info, int32_t free_record) {
  if (!info || !*info) return;
  cmo_free_crf_index_list(deal, &(*info)->crf_index_list);
  cmo_free_crf_yldcrv_list(deal, &(*info)->crf_yldcrv_list);
  if (free_record) cmo_release(deal, *info);
}
