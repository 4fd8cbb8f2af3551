// The run services' table.
#include "api/handle/cashflows_steps.h"

cmo_cashflow_steps &cmo_cashflow_steps_table() {
  static cmo_cashflow_steps table;
  return table;
}
