// Loan-data items joining a pool's extended list, and a pool's loan data handed over to another
// deal.
#include "deal/items/loan_data_merge.h"

#include "deal/items/loandata_requests.h"
#include "deal/items/pool_loandata.h"
#include "deal/items/pool_record.h"

void cm_merge_loandata_into_ext_list(cmop deal, pool *pip, const cmo_loandata_item *from) {
  for (const cmo_loandata_item *v = from; v; v = v->next) {
    cmo_loandata_item *e = cmo_addto_pi_loandata_ext_list(deal, pip, v->ld_name);
    if (!e) continue;
    e->ld = v->ld;
    // The forecast data stay with the item they were made for.
    e->ld.ld_forecast = nullptr;
    if (v->ld.ld_strval) e->ld.ld_strval = cm_intern_loandata_text(deal, v->ld.ld_strval);
  }
}

void cm_propagate_loandata_hash_table(const cmo *from, cmop to) {
  for (int32_t i = 0; i < from->loandata.n; ++i) {
    const char *name = from->loandata.entries[i].ld_name;
    if (name && cmo_find_loandata_no(to, name) < 0) cmo_add_loandata_to_hash(to, name);
  }
}

namespace {

// The texts of a list, taken from the deal's own table (interning an interned text of the
// same table gives it back, so a list walked twice is no harm).
void intern_list_texts(cmop deal, cmo_loandata_item *head) {
  for (cmo_loandata_item *e = head; e; e = e->next)
    if (e->ld.ld_strval) e->ld.ld_strval = cm_intern_loandata_text(deal, e->ld.ld_strval);
}

// The packed block rebuilt by `to`'s numbers. The buffer's values take over the forecast data
// of the old entries, which the rebuild would otherwise release under them.
void repack_block(cmop from, cmop to, pool *pip, pi_internal *blk) {
  cmo_init_tmpbuff_loandatap(to);
  int32_t nslots = 0;
  cm_copy_pi_loandata_to_tmpbuff(to, pip, blk, 0, &nslots, from);
  for (int32_t i = 0; i < blk->pint_n_loandata; ++i) blk->pint_loandata[i].ld.ld_forecast = nullptr;
  cmo_loandata_tmpbuff &buf = cm_loandata_envp(to)->ldbuf;
  for (int32_t s = 0; s < nslots; ++s) {
    cmo_loandata &v = buf.tmpbuff_vals[static_cast<size_t>(s)];
    if (v.ld_strval) v.ld_strval = cm_intern_loandata_text(to, v.ld_strval);
  }
  cm_make_pi_loandata_vects(to, pip, nslots);
}

// The second attribute list's name numbers, from `from`'s register to `to`'s.
void renumber_attr_list(const cmo *from, cmop to, pi_loandata_value *head) {
  for (pi_loandata_value *v = head; v; v = v->next) {
    if (v->ld_no < 0 || v->ld_no >= from->loandata.n) continue;
    const char *name = from->loandata.entries[v->ld_no].ld_name;
    if (!name) continue;
    int32_t no = cmo_find_loandata_no(to, name);
    if (no < 0) no = cmo_add_loandata_to_hash(to, name);
    v->ld_no = no;
  }
}

} // namespace

void cm_propagate_pi_loandata_hash_info(cmop from, cmop to, pool *pip) {
  pi_internal *blk = cm_pi_internal_is_private(pip) ? cm_pi_private_internal(to, pip) : nullptr;
  if (blk && blk->pint_n_loandata > 0) repack_block(from, to, pip, blk);
  if (blk) intern_list_texts(to, blk->pint_loandata_ext);
  loanattr *la = pip->pi_loanattrp;
  if (!la) return;
  intern_list_texts(to, la->la_loandata);
  for (cmo_property *p = la->la_property_list; p; p = p->next) intern_list_texts(to, p->loandata);
  renumber_attr_list(from, to, la->la_attr2);
}
