// Derived CDO collateral data (see parser/derivation/cdo_data.h): the gate, the name pass over
// the deal's register of loan-data names and the list pass over each pool's own lists.
#include "parser/derivation/cdo_data.h"

#include "deal/items/loan_data.h"
#include "deal/items/loan_data_forecast.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/pool_record.h"
#include "parser/derivation/cdo_opnames.h"

namespace {

// Bit of alto_ignore_descriptive_info: descriptive loan data are not wanted.
constexpr int32_t kIgnoreDescriptive = 2;

bool ignores_descriptive_data(cmop deal) {
  return deal->alteropt && (deal->alteropt->alto_ignore_descriptive_info & kIgnoreDescriptive) &&
         deal->loandata.n_req_loandata2 == 0;
}

// The view over an item's own value and text: one position.
void derive_item(cmop deal, cdo_opname_table &t, int32_t row, cmo_loandata_item *item) {
  cdo_view v;
  v.values = &item->ld.ld_value;
  v.texts = &item->ld.ld_strval;
  v.has_num = item->ld.ld_numeric != 0;
  v.has_text = item->ld.ld_strval != nullptr;
  v.numflag = &item->ld.ld_numeric;
  v.item = item;
  cm_derive_cdo_view(deal, t, row, v, 0);
}

// Name by name, each pool's item of that name (by its index first).
void name_pass(cmop deal, cdo_opname_table &t, pool *first) {
  for (int32_t i = 0; i < deal->loandata.n; ++i) {
    const char *name = deal->loandata.entries[i].ld_name;
    const int32_t row = cm_match_cdo_opname(t, name);
    if (row < 0 || !cm_prepare_cdo_opname(deal, t, row)) continue;
    for (pool *p = first; p; p = p->pi_next)
      if (cmo_loandata_item *item = cmo_find_pi_loandatap(deal, p, i, name))
        derive_item(deal, t, row, item);
  }
}

void derive_list(cmop deal, cdo_opname_table &t, cmo_loandata_item *head) {
  for (cmo_loandata_item *e = head; e; e = e->next) {
    const int32_t row = cm_match_cdo_opname(t, e->ld_name);
    if (row >= 0 && cm_prepare_cdo_opname(deal, t, row)) derive_item(deal, t, row, e);
  }
}

cmo_loandata_item *ext_items(const pool *p) {
  return cm_pi_internal_is_private(p) ? p->pi_internalp->pint_loandata_ext : nullptr;
}

// The loan-attribute list unless it is the packed block the pool's vector was built from.
cmo_loandata_item *attribute_items(const pool *p) {
  const loanattr *la = p->pi_loanattrp;
  if (!la) return nullptr;
  const cmo_loandata_item *packed =
      cm_pi_internal_is_private(p) ? p->pi_internalp->pint_loandata : nullptr;
  return packed && la->la_loandata == packed ? nullptr : la->la_loandata;
}

bool has_properties(const pool *first) {
  for (const pool *p = first; p; p = p->pi_next)
    if (p->pi_loanattrp && p->pi_loanattrp->la_property_list) return true;
  return false;
}

// Outside a parse (or after the deal's own parse) the pools' own lists are walked; while a file
// is read, or an expression is set through the interface, only when some loan has items the
// register's index does not reach.
bool list_pass_runs(cmop deal, const pool *first) {
  const bool idle = deal->rec_file_kind != CMO_PARSE_INTERFACE_EXPR &&
                    (!deal->cur_filename || deal->rec_file_kind == CMO_PARSED);
  return idle || deal->loandata.has_ext_list || has_properties(first);
}

void list_pass(cmop deal, cdo_opname_table &t, pool *first) {
  for (pool *p = first; p; p = p->pi_next) {
    derive_list(deal, t, ext_items(p));
    derive_list(deal, t, attribute_items(p));
    if (p->pi_loanattrp)
      for (cmo_property *pr = p->pi_loanattrp->la_property_list; pr; pr = pr->next)
        derive_list(deal, t, pr->loandata);
  }
}

// A forecast block holds its vectors: one the forecast lacks is made by remaking the block.
void make_forecast_vectors(cmop deal, cdo_view &v) {
  cmo_loandata_forecast *f = cm_loandata_forecast_with_vectors(deal, v.item->ld);
  v.values = f->values;
  v.texts = f->texts;
}

// The positions of the item's forecast; the item's own value and flag stay as they are.
void forecast_pass(cmop deal, cdo_opname_table &t, int32_t n, cmo_loandata_item *item) {
  auto *f = static_cast<cmo_loandata_forecast *>(item->ld.ld_forecast);
  if (!f) return;
  const int32_t row = cm_match_cdo_opname(t, item->ld_name);
  if (row < 0 || !cm_prepare_cdo_opname(deal, t, row)) return;
  uint8_t scratch = 0;
  cdo_view v;
  v.values = f->values;
  v.texts = f->texts;
  v.has_num = f->values != nullptr;
  v.has_text = f->texts != nullptr;
  v.numflag = &scratch;
  v.make_vectors = &make_forecast_vectors;
  v.item = item;
  cm_derive_cdo_view(deal, t, row, v, n < f->n ? n : f->n);
}

} // namespace

bool cm_deal_wants_cdo_data(cmop deal) {
  const cmo_loandata_table &ld = deal->loandata;
  if (deal->items.records.cdotests_on || deal->items.cmo_uses_copnames ||
      ld.has_rating_agency_ld || ld.has_industry_ld)
    return true;
  return ld.has_tenant_ld && deal->cmo_altercollatp &&
         deal->cmo_altercollatp->altc_tenantname_info == 1;
}

void cmo_derive_cdo_data(cmop deal, pool *first, int32_t n, cmo_loandata_item *item) {
  if (ignores_descriptive_data(deal)) return;
  if (n > 0 && (!item || !item->ld.ld_forecast)) return;
  cdo_opname_table t;
  cm_build_cdo_opnames(deal, t);
  if (n > 0) {
    forecast_pass(deal, t, n, item);
    return;
  }
  name_pass(deal, t, first);
  if (list_pass_runs(deal, first)) list_pass(deal, t, first);
}
