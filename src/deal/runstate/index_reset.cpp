// Emptying a deal's per-index record.
#include "deal/runstate/index_reset.h"

#include "deal/runstate/index_subnames.h"

void cmo_index_reset(cmop deal, cmo_vindex_info *rec) {
  if (!rec) return;
  rec->use.cmi_used = 0;
  rec->use.cmi_referenced_by_flag = 0;
  rec->use.cmi_used_after_parse = 0;
  cm_free_cmi_use(deal, &rec->use);
  rec->cmi_cur_subname = nullptr;
  // The current forecast belonged to one of the named forecasts just released.
  rec->fc.ix_vect = nullptr;
  rec->fc.ix_vect_len = 0;
  rec->fc.ix_sched_pos = 0;
  rec->fc.ix_filled = 0;
}
