// Forecast cells filled on demand from the caller's index callback (see clock/index_cells.h).
#include "clock/index_cells.h"

#include <algorithm>

#include "api/ocmo_pmt_to_pmt.h"
#include "deal/errors/errdie.h"
#include "deal/errors/user_callback.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/environment.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "deal/threads/thread_access.h"

const char CMO_MSG_VINDEX_CELL_IN_THREAD[] = "CM_UPDATE_VINDEX_CELL: while RUNNING_CF_IN_THREAD";

namespace {

// The sub-name the callback sees for an index without sub-indexes; the handle only reads it.
char kNoName[] = "NONAME";

// The forecast record's name: the one asked for, else the record marked as the default, else
// the first, as the index look-up chooses it.
char *forecast_name(cmo_vindex_info *entry, const char *name) {
  if (name) return const_cast<char *>(name);
  cmifcast *first = entry->use.cmi_fcastp;
  for (cmifcast *f = first; f; f = f->cmifcast_next)
    if (f->fc_default) return f->cmifcast_name;
  return first->cmifcast_name;
}

// A child deal with forecasts of its own reads them from its own vector: the cells the top
// deal's forecast has just been filled with are copied into it.
void copy_from_top(cmop child, int32_t index, cmo_index_vector *own,
                   const cmo_index_vector *top_vect, int32_t from, int32_t cell) {
  const cmo_vindex_info *entry = cm_get_cmip(child, index);
  if (!entry || !entry->use.cmi_fcastp || !own || !top_vect || own == top_vect) return;
  for (int32_t k = std::max(from + 1, 0); k <= cell && k < own->iv_count && k < top_vect->iv_count;
       ++k)
    own->iv_values[k] = top_vect->iv_values[k];
}

} // namespace

bool cm_index_env_floor(cmop deal, int32_t index, double &floor) {
  const cmoenv *env = deal->envp;
  if (!env || index < 0 || index > env->env_nindexes || !env->env_vindex_defs) return false;
  const indexidl *def = env->env_vindex_defs[index];
  if (!def) return false;
  floor = def->floor;
  return true;
}

ocmo_callback_fcn cm_pmt2pmt_index_callback(cmop deal) {
  const OCMO *h = cm_thread_get_matriarch_cmop(deal)->ocmop;
  return h ? h->ocmo_pmt_to_pmt_index_fcn : nullptr;
}

double cm_index_callback_cell(cmop deal, int32_t index, int32_t count, cmo_index_vector *vect) {
  OCMO *h = cm_thread_get_matriarch_cmop(deal)->ocmop;
  const auto fcn = reinterpret_cast<ocmo_pmt_index_fcn_t>(h->ocmo_pmt_to_pmt_index_fcn);
  double rate = 0.0;
  cm_call_user_callback(deal, [&] { rate = fcn(h, index, count); });
  if (vect && h->ocmo_index_fcastp)
    vect->iv_proxy_ok = static_cast<uint8_t>(h->ocmo_index_fcastp->inf_default_flag & 0xff);
  double floor = 0.0;
  if (!h->ocmo_ignore_index_capflrs && cm_index_env_floor(deal, index, floor) && rate < floor) rate = floor;
  return rate;
}

void cm_update_vindex_cell(cmop deal, int32_t index, cmo_index_vector *vect, const char *subname,
                           const char *fsubname, int32_t cell, int32_t *filled) {
  if (!cm_pmt2pmt_index_callback(deal)) return;
  if (deal->th.worker_parent) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_VINDEX_CELL_IN_THREAD, "", "");
    return;
  }
  cmop top = cm_thread_get_matriarch_cmop(deal);
  cmo_vindex_info *entry = cm_get_cmip(top, index);
  if (!entry || entry->use.cmi_used == 0) {
    *filled = cell;
    return;
  }
  OCMO *h = top->ocmop;
  const int32_t before = *filled;
  cmo_index_vector *target = vect;
  int32_t *count = &entry->fc.ix_filled;
  if (entry->use.cmi_fcastp) {
    char *name = forecast_name(entry, fsubname ? fsubname : subname);
    h->ocmo_index_current_subname = name;
    cmifcast *f = cm_subname_to_cmifcast(top, index, name);
    if (!f) {
      entry->fc.ix_filled = *filled = cell;
      return;
    }
    count = &f->fc_filled;
    if (f->fc_vect) target = f->fc_vect;
  } else {
    h->ocmo_index_current_subname = const_cast<char *>(subname ? subname : kNoName);
  }
  while (*count < cell && target && *count + 1 < target->iv_count) {
    ++*count;
    target->iv_values[*count] = cm_index_callback_cell(deal, index, *count, target);
  }
  if (top != deal) copy_from_top(deal, index, vect, target, before, cell);
  *filled = cell;
}
