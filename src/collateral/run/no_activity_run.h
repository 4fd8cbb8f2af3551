// A side run of the loan calculator on a pool's scheduled flows: no prepayments, no defaults and
// none of the scenario's other activity, with the deal's side-run flag set so that the per-period
// loan callback keeps its side effects off. Everything is put back on every way out.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "symbols/collateral/no_activity.h"
#include "util/restore_on_exit.h"

struct mb;

class cm_no_activity_run {
public:
  cm_no_activity_run(cmop deal, mb *block);
  ~cm_no_activity_run();
  cm_no_activity_run(const cm_no_activity_run &) = delete;
  cm_no_activity_run &operator=(const cm_no_activity_run &) = delete;

private:
  cmop deal_;
  mb *block_;
  cm_restore_on_exit<uint8_t> side_run_;
  cm_restore_on_exit<uint8_t> prp_type_, def_type_;
  cmo_noact_save noact_{};
  cmo_noact_block_save block_noact_{};
};
