// The query of what a reset forecast may modify (see payment/forecasts/drs_forecast_query.h).
#include "payment/forecasts/drs_forecast_query.h"

#include <cstdio>
#include <memory>

#include "deal/items/blocks.h"
#include "deal/items/deal_items.h"
#include "deal/items/optredeem.h"
#include "deal/items/record_vectors.h"
#include "payment/forecasts/drs_forecast_list.h"
#include "payment/forecasts/drs_forecast_validation.h"

namespace {

// The coupon type the query reports for a tranche that is not an IRR tranche.
constexpr int32_t kCouponNotReported = 3;

const char kBadItemNo[] = "bad itemno (inpval_date) - %d";
const char kBadType[] = "bad OCMODRF_MOD_TYPE - %d";

std::string format(const char *fmt, int32_t v) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

void release_query(cmodrfqp *q) { std::unique_ptr<cmodrfqp> owned(q); }

// How many items of each type the query holds: one deal item, one per tranche number from 0,
// one collateral item, one per trigger, redemption and expense number from 0.
int32_t item_count(cmop deal, int32_t type) {
  const cmo_items &it = deal->items;
  switch (type) {
  case OCMODRF_MOD_TYPE_TRANCHE: return it.cmo_ntranches + 1;
  case OCMODRF_MOD_TYPE_TRIGGER: return it.n_triggers + 1;
  case OCMODRF_MOD_TYPE_OPTREDEEM: return it.records.n_optredeems + 1;
  case OCMODRF_MOD_TYPE_EXPENSE: return it.cmo_max_expno + 1;
  default: return 1;
  }
}

// A query item of the type and number with every other field 0.
ocmodrf_mod query_mod(int32_t type, int32_t no) {
  ocmodrf_mod m{};
  m.ocmodrf_mod_type = type;
  switch (type) {
  case OCMODRF_MOD_TYPE_TRANCHE: m.u.ocmodrf_mod_tranche.ocmodrfm_tr_trno = no; break;
  case OCMODRF_MOD_TYPE_TRIGGER: m.u.ocmodrf_mod_trigger.ocmodrfm_trigger_trigno = no; break;
  case OCMODRF_MOD_TYPE_OPTREDEEM:
    m.u.ocmodrf_mod_optredeem.ocmodrfm_optredeem_optr_optrno = no;
    break;
  case OCMODRF_MOD_TYPE_EXPENSE: m.u.ocmodrf_mod_expense.ocmodrfm_expense_expno = no; break;
  default: break;
  }
  return m;
}

// The item's check against the pseudo record; 0 accepted.
int check_item(cmop deal, const ocmodrf *rec, ocmodrf_mod &m, std::string &message) {
  switch (m.ocmodrf_mod_type) {
  case OCMODRF_MOD_TYPE_DEAL:
    return cm_validate_user_ocmodrfp_deal(deal, rec, &m.u.ocmodrf_mod_deal, message, 1);
  case OCMODRF_MOD_TYPE_TRANCHE:
    return cm_validate_user_ocmodrfp_tranche(deal, rec, &m.u.ocmodrf_mod_tranche, message, 1);
  case OCMODRF_MOD_TYPE_COLLAT:
    return cm_validate_user_ocmodrfp_collat(deal, rec, &m.u.ocmodrf_mod_collat, message, 1);
  case OCMODRF_MOD_TYPE_TRIGGER:
    return cm_validate_user_ocmodrfp_trigger(deal, rec, &m.u.ocmodrf_mod_trigger, message);
  case OCMODRF_MOD_TYPE_OPTREDEEM:
    return cm_validate_user_ocmodrfp_optredeem(deal, rec, &m.u.ocmodrf_mod_optredeem, message, 1);
  default: return cm_validate_user_ocmodrfp_expense(deal, rec, &m.u.ocmodrf_mod_expense, message);
  }
}

// The defaults an accepted item reports in query mode: an IRR tranche keeps its coupon (and, its
// record carrying no floating terms, reports no index, margin or floor); another tranche reports
// no coupon type and, on a notional block, no balance; a deal without REINVEST_END no
// reinvestment end date; a deal without reinvestment collateral no collateral balance.
void report_defaults(cmop deal, ocmodrf_mod &m) {
  switch (m.ocmodrf_mod_type) {
  case OCMODRF_MOD_TYPE_DEAL: {
    const int32_t slot = deal->stdvar_slots ? deal->stdvar_slots[CM_STD_REINVEST_END] : 0;
    if (slot <= 0) m.u.ocmodrf_mod_deal.ocmodrfm_deal_reinv_end_date = CM_DRF_INT_NA;
    break;
  }
  case OCMODRF_MOD_TYPE_TRANCHE: {
    ocmodrf_mod_tranche &t = m.u.ocmodrf_mod_tranche;
    tranche *tr = cm_drsf_find_tranche(deal, t.ocmodrfm_tr_trno);
    if (!tr) break;
    if (tr->t_irrp) {
      t.ocmodrfm_tr_coupon_type = OCMODRFM_TR_COUPON_TYPE_CURRENT;
      t.ocmodrfm_tr_float_indexno = CM_DRF_INT_NA;
      t.ocmodrfm_tr_float_margin = t.ocmodrfm_tr_float_floor = CM_DRF_DBL_NA;
      break;
    }
    t.ocmodrfm_tr_coupon_type = kCouponNotReported;
    const blkp b = tr->t_blocks ? cmo_link_blockp(deal, tr->t_blocks) : nullptr;
    if (b && b->blk_notional) t.ocmodrfm_tr_balance = CM_DRF_DBL_NA;
    break;
  }
  case OCMODRF_MOD_TYPE_COLLAT:
    if (!deal->coll.reinv_pools) m.u.ocmodrf_mod_collat.ocmodrfm_collat_balance = CM_DRF_DBL_NA;
    break;
  default: break;
  }
}

void build(cmop deal, cmodrfqp &q) {
  const cmo_items &it = deal->items;
  q.n_tranches = it.cmo_ntranches;
  q.n_triggers = it.n_triggers;
  int32_t room = 0;
  for (int32_t type = OCMODRF_MOD_TYPE_DEAL; type <= OCMODRF_MOD_TYPE_EXPENSE; ++type)
    room += item_count(deal, type);
  // The accepted vector never grows past its room, so that the pointers into it hold.
  q.accepted.reserve(room);
  q.pseudo = ocmodrf{0, 0, q.accepted.data()};
  if (cm_validate_user_ocmodrfp(deal, nullptr, &q.pseudo, q.deal_refusal, 1)) return;
  for (int32_t type = OCMODRF_MOD_TYPE_DEAL; type <= OCMODRF_MOD_TYPE_EXPENSE; ++type) {
    std::vector<cm_drsfq_item> &table = q.items[type];
    table.resize(item_count(deal, type));
    for (int32_t no = 0; no < static_cast<int32_t>(table.size()); ++no) {
      cm_drsfq_item &item = table[no];
      item.mod = query_mod(type, no);
      if (check_item(deal, &q.pseudo, item.mod, item.refusal)) continue;
      report_defaults(deal, item.mod);
      item.pos = static_cast<int32_t>(q.accepted.size());
      q.accepted.push_back(&item.mod);
      q.pseudo.ocmodrf_n_modp = static_cast<int32_t>(q.accepted.size());
    }
  }
}

// Keeps the message as the query record's last one and hands it out.
int32_t answer(cmodrfqp &q, std::string text, std::string &message) {
  q.last_message = std::move(text);
  message = q.last_message;
  return 0;
}

} // namespace

cmodrfqp &cm_query_drsf_create_cmo_cmodrfqp(cmop deal) {
  cmodrfqp_owner &owner = deal->cmo_cmodrfqp;
  if (owner && owner->n_tranches == deal->items.cmo_ntranches &&
      owner->n_triggers == deal->items.n_triggers)
    return *owner;
  owner = cmodrfqp_owner(std::make_unique<cmodrfqp>().release(), {&release_query});
  build(deal, *owner);
  return *owner;
}

cm_drsfq_item *cm_query_drsf_find_item(cmop, int32_t, int32_t no,
                                       std::vector<cm_drsfq_item> &table) {
  return no >= 0 && no < static_cast<int32_t>(table.size()) ? &table[no] : nullptr;
}

int32_t cm_query_drs_fcast(cmop deal, int32_t type, int32_t no, ocmodrf_mod ***out,
                           std::string &message) {
  message.clear();
  cmodrfqp &q = cm_query_drsf_create_cmo_cmodrfqp(deal);
  if (!q.deal_refusal.empty()) return answer(q, q.deal_refusal, message);
  if (type == 0) {
    if (no != -1) return answer(q, format(kBadItemNo, no), message);
    *out = q.accepted.data();
    return static_cast<int32_t>(q.accepted.size());
  }
  if (type < OCMODRF_MOD_TYPE_DEAL || type > OCMODRF_MOD_TYPE_EXPENSE)
    return answer(q, format(kBadType, type), message);
  std::vector<cm_drsfq_item> &table = q.items[type];
  if (no == -1) {
    int32_t count = 0;
    for (const cm_drsfq_item &item : table) {
      if (item.pos < 0) continue;
      if (count++ == 0) *out = &q.accepted[item.pos];
    }
    return count;
  }
  const cm_drsfq_item *item = cm_query_drsf_find_item(deal, type, no, table);
  if (!item) return answer(q, format(kBadItemNo, no), message);
  if (item->pos < 0) return answer(q, item->refusal, message);
  *out = &q.accepted[item->pos];
  return 1;
}

void cm_free_cmodrfqp(cmop deal) { deal->cmo_cmodrfqp.reset(); }
