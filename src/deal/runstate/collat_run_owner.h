// Ownership of a deal's collateral-run record (deal/runstate/collat_run_fields.h) by the deal
// record: the record is made on a deal's first collateral run and lives with the deal copy, so
// that its run state (limits, side-run flag, cached blocks) never leaks between copies. Its
// fields are kept out of the deal record's header, which nearly every file includes.
#pragma once

#include <memory>

struct cmo_collat_run;

struct cmo_collat_run_release {
  void operator()(cmo_collat_run *run) const;
};
using cmo_collat_run_owner = std::unique_ptr<cmo_collat_run, cmo_collat_run_release>;
