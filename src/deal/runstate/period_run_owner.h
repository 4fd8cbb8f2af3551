// Ownership of a deal's period-run record (deal/runstate/period_run_fields.h) by its collateral-run
// record: the record is made on a deal's first period loop or run initialisation and lives with
// the deal copy. Its fields are kept out of the widely included record headers.
#pragma once

#include <memory>

struct cmo_period_run;

struct cmo_period_run_release {
  void operator()(cmo_period_run *run) const;
};
using cmo_period_run_owner = std::unique_ptr<cmo_period_run, cmo_period_run_release>;
