// The deal's period-run record (see deal/runstate/period_run_fields.h).
#include "deal/runstate/period_run_fields.h"

#include <algorithm>

#include "deal/runstate/collat_run_fields.h"

// Defined here, where cmo_period_run is a complete type, so code that holds the owner needs only
// the forward declaration.
void cmo_period_run_release::operator()(cmo_period_run *run) const {
  std::default_delete<cmo_period_run>()(run);
}

cmo_period_run &cm_period_run(cmop deal) {
  cmo_collat_run &c = cm_collat_run(deal);
  if (!c.period_run) c.period_run = cmo_period_run_owner(std::make_unique<cmo_period_run>().release());
  return *c.period_run;
}

cm_tranche_period_marks &cm_tranche_marks(cmop deal, const tranche *t) {
  std::vector<cm_tranche_period_marks> &marks = cm_period_run(deal).tranche_marks;
  const size_t need = static_cast<size_t>(std::max<int32_t>(deal->items.cmo_ntranches, t->t_trno)) + 1;
  // Growing can move the entries, so a marker reference taken earlier must not be kept across this
  // call.
  if (marks.size() < need) marks.resize(need);
  return marks[static_cast<size_t>(std::max<int16_t>(t->t_trno, 0))];
}
