// Deal amendment records and related-deal pairs: creation of parameters and release.
#include "deal/items/amendments.h"

#include "deal/items/item_records.h"
#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"

// Builds and releases the deal's amendment data, a tree of amendments, actions and parameters hung
// on one record in the deal. cm_deal_amends makes that root on demand, and cm_add_cmoda_act_param
// hangs parameters with typed values on an action. cm_free_amendments takes the whole tree down
// through the smaller release functions. Ownership decides the order there: related-deal pairs
// belong either to a parameter value or to the `related` vector, and `replaced_by` merely refers
// to pairs of the first sort.
const char *const deal_amend_actions_list[] = {
    "AMENDED_TERMINATE",   "AMENDED_REINV_END_DATE",        "AMENDED_STANDARDIZE",
    "AMENDED_OPTR_DATE",   "AMENDED_COLLAT_BALANCE",        "AMENDED_TRANCHE_DISPLAY_ORDER",
    "SET_DEAL_REPLACED",   nullptr};
const char *const deal_related_type_list[] = {"RELATED_TO", "REISSUE_OF", "AMENDS", "REPLACES",
                                              "REISSUED_AS", "AMENDED_AS", "REPLACED_BY", nullptr};

// `a` is a reference to the deal's slot, so the assignment stores the new record in the deal and
// later calls return the same one.
cmo_amendments *cm_deal_amends(cmo *deal) {
  cmo_amendments *&a = deal->items.records.amends;
  if (!a) a = cmo_alloc_record<cmo_amendments>(deal);
  return a;
}

namespace {

cmo_amend_value *new_value(cmo *deal, int32_t type) {
  cmo_amend_value *v = cmo_alloc_record<cmo_amend_value>(deal);
  if (v) v->dav_type = type;
  return v;
}

} // namespace

cmo_amend_param *cm_add_cmoda_act_param(cmo *deal, cmo_amend_action *action, int32_t index,
                                        int32_t type, double number, char *text) {
  cmo_amend_param *p = cmo_alloc_record<cmo_amend_param>(deal);
  if (!p) {
    cmo_release(deal, text);
    return nullptr;
  }
  p->dap_index = index;
  // Walks to the end so that parameters stay in the order they were added.
  cmo_amend_param **tail = &action->dac_params;
  while (*tail) tail = &(*tail)->dap_next;
  *tail = p;
  if (type == CMO_DAV_NONE) return p;
  p->dap_value = new_value(deal, type);
  p->dap_saved = new_value(deal, type);
  cmo_amend_value *v = p->dap_value;
  // The parameter is already linked, so it stays in the action without a value and only the text
  // is given up.
  if (!v) {
    cmo_release(deal, text);
    return p;
  }
  switch (type) {
  case CMO_DAV_TEXT:
    // The record takes over the caller's pointer without copying; `dav_owned` is what makes
    // cm_free_amend_value release it.
    v->dav_text = text;
    v->dav_owned = 1;
    break;
  case CMO_DAV_INTEGER:
  // Dates travel as a double too: 20240115.0 is stored as 20240115, and a fraction would be cut
  // off.
  case CMO_DAV_DATE: v->dav_int = static_cast<int32_t>(number); break;
  case CMO_DAV_DOUBLE: v->dav_double = number; break;
  default: break;
  }
  return p;
}

void cm_free_related_deal(cmo *deal, cmo_related_deal *&pair) {
  if (!pair) return;
  cmo_release(deal, pair->rel_name);
  cmo_free_record(deal, pair);
}

// `dav_stdvar` is left alone, being a reference to a variable held elsewhere.
void cm_free_amend_value(cmo *deal, cmo_amend_value *&v) {
  if (!v) return;
  if (v->dav_owned) cmo_release(deal, v->dav_text);
  for (int32_t i = 0; i < v->dav_n_names; ++i) cmo_release(deal, v->dav_names[i]);
  cmo_release(deal, v->dav_names);
  cm_free_related_deal(deal, v->dav_pair);
  cmo_free_record(deal, v);
}

void cm_free_amendments(cmo *deal) {
  cmo_amendments *&a = deal->items.records.amends;
  if (!a) return;
  // Each level unlinks its head before freeing it, so the list never starts at a freed record.
  while (cmo_amendment *m = a->list) {
    a->list = m->da_next;
    while (cmo_amend_action *act = m->da_actions) {
      m->da_actions = act->dac_next;
      while (cmo_amend_param *p = act->dac_params) {
        act->dac_params = p->dap_next;
        cm_free_amend_value(deal, p->dap_value);
        cm_free_amend_value(deal, p->dap_saved);
        cmo_free_record(deal, p);
      }
      cmo_free_record(deal, act);
    }
    cmo_free_record(deal, m);
  }
  for (int32_t i = 0; i < a->n_related; ++i) cm_free_related_deal(deal, a->related[i]);
  cmo_release(deal, a->related);
  // Only the vector goes: its pairs were released with the parameter values above, and freeing
  // them here would release them twice.
  cmo_release(deal, a->replaced_by);
  cmo_free_record(deal, a);
}
