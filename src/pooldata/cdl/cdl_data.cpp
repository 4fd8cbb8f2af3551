// The data of a deal's loan-data (CDL) file: the pool-number table built from the deal's pools,
// the one pass that reads every value text into the slots, and the result records that hand a
// pool's series to a request.
#include <cstdio>
#include <cstring>

#include "datapipe/datapipe.h"
#include "deal/input/idl_fields.h"
#include "deal/items/pool_cluster.h"
#include "pooldata/cdl/cdl_file.h"

namespace {

// The integer of field `fldno` of the current record; DP_NA_INT, told to the datapipe's message
// function, for a field the file lacks or a value of another type.
int32_t field_int(dpp dp, int32_t fldno) {
  if (fldno < 0 || fldno >= dp->nflds || !dp->vals) {
    char msg[64];
    std::snprintf(msg, sizeof msg, CMO_MSG_DATAVAL_BAD_FLDNO, fldno);
    if (dp->msgfcn) dp->msgfcn(dp->msgarg, msg);
    return DP_NA_INT;
  }
  const dataval &v = dp->vals[fldno];
  if (v.kind == DPV_INT) return v.v.i;
  if (dp->msgfcn) dp->msgfcn(dp->msgarg, CMO_MSG_DATAVAL_MISMATCH);
  return DP_NA_INT;
}

std::unique_ptr<char[]> copy_text(const std::string &text) {
  auto out = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(out.get(), text.c_str(), text.size() + 1);
  return out;
}

// The address of the decoded values, whatever their type; NULL when not decoded.
void *values_of(cdl_slot &slot) {
  return std::visit(
      [](auto &v) -> void * {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>) return nullptr;
        else return v.get();
      },
      slot.values);
}

// The result record of item `item`, made on first use.
cdl_result &result_of(cdl &rec, int32_t item) {
  if (rec.results.empty()) rec.results.resize(static_cast<size_t>(rec.nitems));
  std::unique_ptr<cdl_result> &r = rec.results[static_cast<size_t>(item)];
  if (!r) {
    r = std::make_unique<cdl_result>();
    r->name = rec.item_names[static_cast<size_t>(item)].c_str();
    r->type = rec.item_types[static_cast<size_t>(item)];
    r->first_date = rec.first_date;
  }
  return *r;
}

// Points item `item`'s result at the pool's series (pool index -1: no data), decoding it first
// when it still holds its text.
void fill_result(cmop deal, cdl &rec, int32_t pool_index, int32_t item) {
  cdl_result &r = result_of(rec, item);
  r.nvalues = rec.max_n_hist;
  r.values = nullptr;
  const int64_t k = static_cast<int64_t>(pool_index) * rec.nitems + item;
  if (pool_index >= 0 && k < rec.nslots) {
    cdl_slot &slot = rec.slots[static_cast<size_t>(k)];
    if (slot.text) cm_cdl_decode_data(deal, &rec, slot, item);
    r.values = values_of(slot);
  }
  if (!r.values) r.nvalues = 0;
}

} // namespace

void cm_create_poolnum_hash_table(cmop deal, int32_t include_cluster_members) {
  cdl_poolnum_table &table = cm_cdl_new_poolnum_table(deal);
  for (const pool *p = deal->run.pools; p; p = p->pi_next) {
    if (p->pi_cmop) continue; // a re-REMIC pool (or its placeholder) carries no loan data
    table.add(p->pi_pnum);
    if (include_cluster_members && p->pi_clusterp)
      for (const pool *m = p->pi_clusterp->picl_members; m; m = m->pi_next) table.add(m->pi_pnum);
    if (p->pi_loanattrp)
      for (const cmo_pnote *n = p->pi_loanattrp->la_pnote_list; n; n = n->next)
        if (n->pip) table.add(n->pip->pi_pnum);
  }
}

void cm_cdl_load_all_data(cmop deal, cdl *rec) {
  if (!deal->poolnum_hash_table)
    cm_create_poolnum_hash_table(deal, deal->cluster ? deal->cluster->cluster_with_details : 0);
  const cdl_poolnum_table &table = *deal->poolnum_hash_table;
  if (!rec->slots_loaded) {
    rec->nslots = rec->nitems * table.size();
    rec->slots.resize(static_cast<size_t>(rec->nslots));
    rec->slots_loaded = true;
  }
  dpp dp = rec->datapipe.dp;
  std::string pnum;
  std::string value;
  while (dp && dp_read_datapipe(dp) == 0) {
    const bool has_pnum = cm_idl_field_text(dp, rec->poolnum_fldno, pnum);
    const int32_t item = field_int(dp, rec->infoindx_fldno);
    const bool has_value = cm_idl_field_text(dp, rec->dataval_fldno, value);
    if (!has_pnum || item < 1 || item > rec->nitems || !has_value) continue;
    const int32_t pool_index = table.find(pnum.c_str());
    if (pool_index < 0) continue; // a pool the deal does not hold
    cdl_slot &slot = rec->slots[static_cast<size_t>(pool_index * rec->nitems + item - 1)];
    if (!slot.text && std::holds_alternative<std::monostate>(slot.values))
      slot.text = copy_text(value); // the first record of a pool and item wins
  }
  dp_close_datapipe(&rec->datapipe.dp);
}

cdl *cm_cdl_getdata(cmop deal, pool *pip, const char *name, cdl_result **result) {
  *result = nullptr;
  cdl *rec = cm_cdl_open(deal, 0);
  if (!rec->errmsg.empty()) return rec;
  if (!rec->slots_loaded) {
    cm_cdl_load_all_data(deal, rec);
    if (!rec->errmsg.empty()) return rec;
  }
  int32_t first = 0;
  int32_t last = rec->nitems - 1;
  if (name) {
    first = last = -1;
    for (int32_t i = 0; i < rec->nitems && first < 0; ++i)
      if (rec->item_names[static_cast<size_t>(i)] == name) first = last = i;
    if (first < 0) return rec;
  }
  const cdl_poolnum_table *table = deal->poolnum_hash_table;
  const int32_t pool_index = table && pip ? table->find(pip->pi_pnum) : -1;
  for (int32_t i = first; i <= last; ++i) fill_result(deal, *rec, pool_index, i);
  if (name) *result = rec->results[static_cast<size_t>(first)].get();
  return rec;
}
