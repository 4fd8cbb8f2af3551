// The phase table's release (see deal/items/phases.h).
#include "deal/items/phases.h"

#include "deal/items/define_fields.h"
#include "expr/parseval.h"

// The conditions are bare handles that the vector would not release; the phases go with their
// unique_ptrs.
cmo_phase_table::~cmo_phase_table() {
  for (cmo_phase_transfer &t : transfers) free_expr_unlink(t.cond);
}

void cmo_phase_table_free::operator()(cmo_phase_table *table) const {
  std::default_delete<cmo_phase_table>{}(table);
}
