// The deal's list of reset forecasts (see payment/forecasts/drs_forecast_list.h).
#include "payment/forecasts/drs_forecast_list.h"

#include <new>

#include "deal/items/deal_items.h"
#include "deal/items/payrules.h"
#include "deal/record/deal_alloc.h"
#include "util/alloc.h"

namespace {

// Keeps a deal's reset forecasts as an owning linked list sorted by period. cm_find_cmodrfp finds
// or inserts the entry of a period, and cm_copy_ocmodrf_into fills it with deep copies, so the
// entry does not depend on the caller's record afterwards. Redemption dates go into a table in
// each entry, which cm_get_drs_info_optrw_date reads by walking the earlier entries. The records
// made by cm_alloc_ocmodrf_mod_struct are separate: they belong to the caller and are not linked
// into the list.
std::vector<double> copy_doubles(const double *v, int32_t n) {
  return v && n > 0 ? std::vector<double>(v, v + n) : std::vector<double>();
}

// The copy of one modification; its pointers refer to the copy's own storage.
std::unique_ptr<cm_drf_mod_copy> copy_mod(const ocmodrf_mod &m) {
  // The copy stays at one heap address. A short string can keep its characters inside the string
  // object, so moving the struct itself would leave the pointers set below dangling.
  auto c = std::make_unique<cm_drf_mod_copy>();
  // This also copies the caller's pointers, which the branches below replace with the copy's own
  // storage.
  c->mod = m;
  if (m.ocmodrf_mod_type == OCMODRF_MOD_TYPE_TRANCHE) {
    ocmodrf_mod_tranche &t = c->mod.u.ocmodrf_mod_tranche;
    c->balance_sched = copy_doubles(t.ocmodrfm_tr_v_balance_sched, t.ocmodrfm_tr_n_balance_sched);
    t.ocmodrfm_tr_v_balance_sched = c->balance_sched.empty() ? nullptr : c->balance_sched.data();
  }
  if (m.ocmodrf_mod_type == OCMODRF_MOD_TYPE_EXPENSE) {
    ocmodrf_mod_expense &e = c->mod.u.ocmodrf_mod_expense;
    // A null text stays null, so it remains distinct from an empty one.
    if (e.ocmodrfm_expense_miscval_name) {
      c->miscval_name = e.ocmodrfm_expense_miscval_name;
      e.ocmodrfm_expense_miscval_name = c->miscval_name.data();
    }
    if (e.ocmodrfm_expense_expr) {
      c->expr = e.ocmodrfm_expense_expr;
      e.ocmodrfm_expense_expr = c->expr.data();
    }
    c->payments = copy_doubles(e.ocmodrfm_expense_v_payments, e.ocmodrfm_expense_n_payments);
    e.ocmodrfm_expense_v_payments = c->payments.empty() ? nullptr : c->payments.data();
  }
  return c;
}

// The not-available markers of each part.
void set_defaults(ocmodrf_mod &m) {
  switch (m.ocmodrf_mod_type) {
  case OCMODRF_MOD_TYPE_DEAL:
    m.u.ocmodrf_mod_deal = {CM_DRF_INT_NA, CM_DRF_INT_NA};
    break;
  case OCMODRF_MOD_TYPE_TRANCHE:
    m.u.ocmodrf_mod_tranche = {CM_DRF_INT_NA, CM_DRF_DBL_NA, OCMODRFM_TR_COUPON_TYPE_CURRENT,
                               CM_DRF_DBL_NA, CM_DRF_INT_NA, CM_DRF_DBL_NA, CM_DRF_DBL_NA, 0,
                               nullptr};
    break;
  case OCMODRF_MOD_TYPE_COLLAT: m.u.ocmodrf_mod_collat = {CM_DRF_DBL_NA}; break;
  case OCMODRF_MOD_TYPE_TRIGGER: m.u.ocmodrf_mod_trigger = {CM_DRF_INT_NA, CM_DRF_DBL_NA}; break;
  case OCMODRF_MOD_TYPE_OPTREDEEM:
    m.u.ocmodrf_mod_optredeem = {CM_DRF_INT_NA, CM_DRF_INT_NA};
    break;
  default: m.u.ocmodrf_mod_expense = {CM_DRF_INT_NA, nullptr, nullptr, 0, nullptr}; break;
  }
}

// The release a list is stored with: the entries one by one, so that a long list does not
// free itself recursively.
void release_list(cmodrfp *head) {
  // The tail is detached before the entry is deleted, so each deletion finds an empty link.
  for (std::unique_ptr<cmodrfp> e(head); e;) e.reset(e->drf_next.release());
}

} // namespace

cm_drf_collat_rules::~cm_drf_collat_rules() { cm_free_paysect(deal, &section); }

cmodrfp *cm_find_cmodrfp(cmodrfp_list &list, int32_t period, int create) {
  // The slot is the link that owns the candidate, so the head needs no special case. With periods
  // 3 and 7, a search for 5 stops at the link owning 7.
  cmodrfp_list *slot = &list;
  while (*slot && (*slot)->drf_per < period) slot = &(*slot)->drf_next;
  if (*slot && (*slot)->drf_per == period) return slot->get();
  if (!create) return nullptr;
  cmodrfp_owner entry(std::make_unique<cmodrfp>().release(), {&release_list});
  entry->drf_per = period;
  // The later entries must move behind the new one first; overwriting the slot while it still
  // owned them would free them.
  entry->drf_next = std::move(*slot);
  *slot = std::move(entry);
  return slot->get();
}

void cm_copy_ocmodrf_into(cmodrfp &entry, const ocmodrf &rec) {
  entry.drf_reset_date = rec.ocmodrf_reset_date;
  entry.drf_n_mod = rec.ocmodrf_n_modp;
  entry.drf_mods.clear();
  entry.drf_v_mod.clear();
  for (int32_t i = 0; i < rec.ocmodrf_n_modp; ++i) {
    entry.drf_mods.push_back(copy_mod(*rec.ocmodrf_v_modp[i]));
    // Growing drf_mods moves only its owning pointers, so the addresses stored here stay valid.
    entry.drf_v_mod.push_back(&entry.drf_mods.back()->mod);
  }
}

ocmodrf_mod *cm_alloc_ocmodrf_mod_struct(cmop deal, int32_t type, int defaults) {
  if (type < OCMODRF_MOD_TYPE_DEAL || type > OCMODRF_MOD_TYPE_EXPENSE) return nullptr;
  void *block = orvexsys_sizemalloc_raw(sizeof(ocmodrf_mod), cmo_ctx(deal), nullptr);
  if (!block) return nullptr;
  auto *m = new (block) ocmodrf_mod{};
  m->ocmodrf_mod_type = type;
  if (defaults) set_defaults(*m);
  return m;
}

void cm_free_ocmodrf_mod_struct(cmop deal, ocmodrf_mod *mod) {
  // Frees the record alone; texts or arrays the caller hung on it remain the caller's.
  if (mod) orvexsys_free(mod, sizeof(ocmodrf_mod), cmo_ctx(deal));
}

void cm_setup_drs_fcast_optredeem(cmop deal, cmodrfp &entry, const ocmodrf_mod_optredeem &m) {
  std::vector<int32_t> &dates = entry.drf_optrw_dates;
  const int32_t no = m.ocmodrfm_optredeem_optr_optrno;
  // Numbers index the table directly, so three redemptions need four places, 0 to 3.
  if (dates.empty()) dates.assign(deal->items.records.n_optredeems + 1, CM_DRF_INT_NA);
  // The checks allow only the deal's redemption numbers; a table made for fewer grows.
  if (no >= static_cast<int32_t>(dates.size())) dates.resize(no + 1, CM_DRF_INT_NA);
  if (no >= 0) dates[no] = m.ocmodrfm_optredeem_optrw_date;
}

void cm_get_drs_info_optrw_date(cmop deal, int32_t *date, int32_t period, const cmo_optredeem *o) {
  const int32_t optr_no = o->optr_no;
  // The list is sorted, so the walk ends at the first entry that is not earlier. With entries at 4
  // and 9, period 9 sees only 4. If no entry sets a date, the caller's value stands.
  for (const cmodrfp *e = deal->cmo_drf_list.get(); e && e->drf_per < period;
       e = e->drf_next.get()) {
    const std::vector<int32_t> &dates = e->drf_optrw_dates;
    if (optr_no < 0 || optr_no >= static_cast<int32_t>(dates.size())) continue;
    if (dates[optr_no] != CM_DRF_INT_NA) *date = dates[optr_no];
  }
}

void cm_free_cmodrf_list(cmodrfp_list &list) { list.reset(); }
