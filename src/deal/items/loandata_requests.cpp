// The deal's loan-data name register and required levels (see deal/items/loandata_requests.h).
//
// The name hash is made on first use when the deal record came without one, so that a deal
// built by hand (a synthetic or test deal) registers names the same way as an allocated one.
#include "deal/items/loandata_requests.h"

#include <cstring>

#include "deal/items/loan_data.h"
#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"
#include "util/hash_table.h"

namespace {

// Chains of a name hash made on first use: the size the deal allocation gives its own.
constexpr int32_t kNameHashBits = 9;

orvexsys_hash_table *name_hash(cmop deal) {
  if (!deal->loandata_names) {
    orvexsys_make_hash_table(nullptr, -1, kNameHashBits, &deal->ctx, &deal->loandata_names);
    deal->loandata_names->owns_keys = 1;
  }
  return deal->loandata_names;
}

} // namespace

int32_t cmo_find_loandata_no(cmop deal, const char *name) {
  if (!deal->loandata_names || !name) return -1;
  return orvexsys_hash_lookup(name, static_cast<int32_t>(std::strlen(name)), deal->loandata_names);
}

int32_t cmo_add_loandata_to_hash(cmop deal, const char *name) {
  cmo_loandata_table &t = deal->loandata;
  const int32_t number = t.n;
  t.entries = static_cast<cmo_loandata_entry *>(orvexsys_extend_vect(
      t.entries, number, number + 1, static_cast<int32_t>(sizeof(cmo_loandata_entry)), 8,
      &deal->ctx, nullptr));
  cmo_loandata_entry &e = t.entries[number];
  e = cmo_loandata_entry{};
  e.ld_name = orvexsys_cpymalloc(name, &deal->ctx);
  e.ld_namelen = static_cast<int32_t>(std::strlen(name));
  if (t.in_cluster_separate) e.ld_cluster_flag |= CMO_LD_IN_CLUSTER_SEPARATE;
  t.n = number + 1;
  orvexsys_add_to_hash_table(name_hash(deal), name, number, &deal->ctx);
  cm_extend_cmoenv_tmpbuff_v_hash_to_loandata_offset(deal);
  return number;
}

int32_t cmo_add_req_loandata(cmop deal, const char *name, int8_t level) {
  if (!name || !*name) return -1;
  int32_t number = cmo_find_loandata_no(deal, name);
  if (number < 0) number = cmo_add_loandata_to_hash(deal, name);
  cmo_loandata_table &t = deal->loandata;
  cmo_loandata_entry &e = t.entries[number];
  if (level > e.ld_req_level) {
    if (e.ld_req_level < 1 && level > 0) ++t.n_req_loandata;
    if (e.ld_req_level < 2 && level > 1) ++t.n_req_loandata2;
    e.ld_req_level = level;
  }
  return number;
}

int32_t cmo_is_req_loandata(cmop deal, const char *name, cmo_loandata_entry **out) {
  if (out) *out = nullptr;
  const int32_t number = name ? cmo_find_loandata_no(deal, name) : -1;
  cmo_loandata_entry *e = cmo_loandata_entry_of(deal, number);
  if (!e || e->ld_req_level < 1) return -1;
  if (out) *out = e;
  return number;
}

cmo_loandata_entry *cmo_loandata_entry_of(cmop deal, int32_t number) {
  const cmo_loandata_table &t = deal->loandata;
  return number >= 0 && number < t.n ? &t.entries[number] : nullptr;
}

void cmo_free_loandata_table(cmop deal) {
  cmo_loandata_table &t = deal->loandata;
  for (int32_t i = 0; i < t.n; ++i) cmo_release(deal, t.entries[i].ld_name);
  cmo_release(deal, t.entries);
  t = cmo_loandata_table{};
}
