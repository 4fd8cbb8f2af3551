// The shadow copies of a tranche's update-file values (see deal/items/cdu_shadow.h).
#include "deal/items/cdu_shadow.h"

#include "deal/items/blocks.h"
#include "deal/record/deal_alloc.h"

void cm_free_cdu_shadows(cmo *deal, tranche *t) {
  for (cmo_cdu_shadow *&s : t->t_cdu_shadows) cmo_free_record(deal, s);
}
