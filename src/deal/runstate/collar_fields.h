// The state of an effective-collar search on a scheduled tranche, kept in the deal's period-run
// record across the search's trial runs: the blocks whose schedules the trial runs watch and
// the schedules watched, the tranche searched, what the SUBJECT schedule check reports during a
// trial run, and the forward prepayment speed of forward collars.
#pragma once

#include <cstdint>
#include <vector>

struct cmo;
struct OCMO;

// Stands for no collar, and for no forward prepayment speed.
constexpr double CMO_NO_COLLAR = 9999999.0;
// Periods of the forward prepayment speed's vector.
constexpr int32_t CMO_FWD_PREPAY_VECT_LEN = 1237;

struct cmo_collar_fields {
  std::vector<int32_t> collar_blocks; // block numbers whose schedules matter, in order of entry
  int32_t collar_nblocks = 0;         // entries of collar_blocks in use
  std::vector<uint8_t> sch_collar_mark; // by schedule number: 1 while the search watches it
  int32_t collar_trno = 0;            // tranche of the current search
  int32_t collar_speed_type = 0;      // speed type of its trial runs
  uint8_t collar_search_on = 0;       // a search is running (its block list exists)
  uint8_t sched_missed = 0;           // a watched schedule was not met in the trial run
  int32_t collar_missed_sched = 0;    // the number of the watched schedule missed; 0 none
  uint8_t collar_abort = 0;           // the schedule check stopped the search
  // The trial run at a speed; NULL: the engine's own (api/support/pac_collars.h). A caller's
  // trial reports a missed schedule through sched_missed as the SUBJECT check does.
  void (*collar_trial)(OCMO *handle, cmo *deal, double speed) = nullptr;
  double fwd_prepay_speed = CMO_NO_COLLAR; // forward prepayment speed; CMO_NO_COLLAR none
  std::vector<double> fwd_prepay_vect;     // its per-period vector, made on first use
};
