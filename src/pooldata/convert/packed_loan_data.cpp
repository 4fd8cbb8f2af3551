// POOLPIPE loan data onto packed loan data. The loan-data reader works on a plain list: items
// found by name, new items appended, removed items unlinked and freed. A packed block allows
// none of the last two in place, so the reader runs over a working copy of the pool's items and
// the outcome is written back: changed values into the entries, new items into the extended
// list, removed items out of it.
#include "pooldata/convert/packed_loan_data.h"

#include <string>
#include <vector>

#include "deal/items/loan_data.h"
#include "deal/items/loan_data_merge.h"
#include "pooldata/convert/loan_data_fields.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/masterlist/loan_data_items.h"

namespace {

bool in_packed_block(const pi_internal *b, const cmo_loandata_item *e) {
  return e >= b->pint_loandata && e < b->pint_loandata + b->pint_n_loandata;
}

// A working item per name of the pool's items, first item of each name, in list order.
cmo_loandata_item *working_copy(cmop deal, const cmo_loandata_item *items,
                                std::vector<std::string> &names) {
  cmo_loandata_item *work = nullptr;
  for (const cmo_loandata_item *e = items; e; e = e->next) {
    if (pool_name_to_ldp(deal, &work, e->ld_name, 0)) continue;
    cmo_loandata_item *w = pool_name_to_ldp(deal, &work, e->ld_name, 1);
    if (!w) continue;
    w->ld = e->ld;
    // The forecast data stay with the pool's item.
    w->ld.ld_forecast = nullptr;
    names.emplace_back(e->ld_name);
  }
  return work;
}

// The working item's value in the pool's item of its name, the item's forecast kept.
void write_back(cmop deal, cmo_loandata_item *to, const cmo_loandata_item *from) {
  void *forecast = to->ld.ld_forecast;
  to->ld = from->ld;
  to->ld.ld_forecast = forecast;
  if (from->ld.ld_strval) to->ld.ld_strval = cm_intern_loandata_text(deal, from->ld.ld_strval);
}

// A name the fields removed leaves the pool's extended list.
void remove_item(cmop deal, pool *pip, const pi_internal *b, const std::string &name) {
  const cmo_loandata_item *e = cmo_find_pi_loandatap(deal, pip, -1, name.c_str());
  if (!e) return;
  if (in_packed_block(b, e))
    mpl_not_supported("Removing a packed loan-data item of a pool through a POOLPIPE REMOVE");
  cmo_remove_from_pi_loandata_ext_list(deal, pip, name.c_str());
}

} // namespace

int32_t pool_dpp_to_packed_ldp(mpl *m, dpp dp, const rpi_loandata *first, pool *pip) {
  cmop deal = mpl_ldp_deal(m);
  const pi_internal *b = pip->pi_internalp;
  std::vector<std::string> names;
  cmo_loandata_item *work = working_copy(deal, b->pint_loandata, names);
  struct release {
    cmop deal;
    cmo_loandata_item *&list;
    ~release() { pool_free_ldp_list(deal, &list); }
  } guard{deal, work};
  const int32_t rc = pool_dpp_to_ldp(m, dp, first, &work, nullptr);
  for (const std::string &name : names) {
    const cmo_loandata_item *w = pool_name_to_ldp(deal, &work, name.c_str(), 0);
    if (!w) {
      remove_item(deal, pip, b, name);
      continue;
    }
    if (cmo_loandata_item *e = cmo_find_pi_loandatap(deal, pip, -1, name.c_str()))
      write_back(deal, e, w);
    pool_name_remove_ldp(deal, &work, name.c_str());
  }
  cm_merge_loandata_into_ext_list(deal, pip, work);
  return rc;
}
