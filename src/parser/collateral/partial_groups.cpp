// The partial-groups list.
#include "parser/collateral/partial_groups.h"

// Tests group numbers against the update's partial list; a set partial flag with a zero count is
// not in force.
bool cm_partial_groups_in_force(const cmo *deal) {
  const cmo_cdu_frame &f = deal->hdr.cdu;
  return f.partial && f.n_partial_groups > 0;
}

int cm_group_in_partial_groups_list(const cmo *, int32_t groupno, const int32_t *list,
                                    int32_t n) {
  // With n zero or negative, list is never read.
  for (int32_t i = 0; i < n; ++i)
    if (list[i] == groupno) return 1;
  return 0;
}

int cm_group_in_partial_groups_list(const cmo *deal, int32_t groupno) {
  const cmo_cdu_frame &f = deal->hdr.cdu;
  return cm_group_in_partial_groups_list(deal, groupno, f.partial_groups, f.n_partial_groups);
}
