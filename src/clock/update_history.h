// The update history of a deal: the shadow copies of the tranches' update-file values, the
// history entries saved per tranche at each update month, the latest-update start values, the
// acceptance of a PARTIAL latest update, the settlement date in use, and the pools' original
// balances put back after a run altered them.
//
// The history stepping (the driver's HISTORY_CDUS stage) reads the update months before the
// latest one, oldest first. Each month starts from the tranches' values before any update file
// (shadow slot CMO_CDU_SHADOW_BEFORE_UPDATES, saved before the latest update file is read) and
// saves the month's history entry; the latest month is not read again but restored from its
// shadow slot (CMO_CDU_SHADOW_LATEST, saved once the latest update file is read), which leaves
// every tranche as the latest update left it.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The two shadow slots of a tranche.
enum : int32_t {
  CMO_CDU_SHADOW_LATEST = 0,         // the values the latest update file left
  CMO_CDU_SHADOW_BEFORE_UPDATES = 1, // the values before any update file was read
};

// Acceptance states of a PARTIAL latest update (clock.partial_cdu_state).
enum : uint8_t {
  CMO_PARTIAL_CDU_NONE = 0,     // the latest update is complete
  CMO_PARTIAL_CDU_REFUSED = 1,  // it leaves out groups the deal is parsed for
  CMO_PARTIAL_CDU_ACCEPTED = 2, // it carries every group the deal is parsed for
};

extern const char CMO_MSG_PARTIAL_CDU_REFUSED[];
// "For deal %.200s the PARTIAL update file of %04d leaves out group %d "

// The services the saved latest-update values are handed to. A service left NULL is not
// supported yet and raises so, naming itself.
// In order: cm_calc_excess_interest, cm_set_tranche_credit_support (with its mode) and
// cm_calc_missing_cdu_taxpv (for each history month, slot 0 the oldest, and the latest update).
struct cm_history_services {
  void (*calc_excess_interest)(cmop deal) = nullptr;
  void (*set_tranche_credit_support)(cmop deal, int32_t mode) = nullptr;
  void (*calc_missing_cdu_taxpv)(cmop deal, int32_t date, int32_t slot) = nullptr;
};

// Saves (restore 0) every tranche's update-file values into its shadow copy of the slot, made on
// first use, or puts them back (restore 1) field by field. Restoring a slot never saved leaves
// the tranche as it is.
void cm_save_restore_cdu_info(cmop deal, int32_t slot, int32_t restore);

// Records the tranche's values at the update month being stepped (`clock.cdu_date`): its
// history entry (balance, its share of its notional blocks' balances, price/yield basis,
// distribution mark) and its reported payments in the reported-history store at the month's
// period. Returns the months from the first history month to this one (`clock.cdu_hist_months`).
int32_t cm_save_hist_tr_info(cmop deal, trp t);

// At the latest update month: every block's start values become its latest-update values (the
// snapshot a run starts from), then the excess interest and the tranches' credit support (mode 4)
// are computed; for a top deal of a taxable run the missing present values of each history
// month are computed as well. Other months: nothing.
void cm_save_hist_deal_info(cmop deal);

// The acceptance of the latest update's PARTIAL groups, kept in `latest_cdu_partial`,
// `partial_cdu_groups` and `partial_cdu_state`: without PARTIAL the state is NONE. A partial
// update is accepted when every group the deal holds (group 1 on) is among the file's groups;
// otherwise it is refused with "For deal %.200s the PARTIAL update file of %04d leaves out group
// %d " (fatal): the groups it leaves out would have no update, and a deal cannot run from an
// update that leaves some of its groups behind.
void cm_accept_partial_latest_cdu(cmop deal);

// The settlement date in use (`settle_date`): the date requested at open while
// `settle_from_request` is set, else the deal file's (kept when the deal file gives none).
int32_t cm_determine_settle_date(cmop deal);

// Sets the pool's original balance for a run, keeping the parsed one for
// cm_reset_altered_pi_origbals.
void cm_alter_pi_origbal(cmop deal, pool *pip, double origbal);
// Puts back the original balances of the pools a run altered and clears the deal's mark.
void cm_reset_altered_pi_origbals(cmop deal);
// Returns the collateral of every deal of the tree to its state after parsing.
void cm_reset_collat_to_step_parse(cmop deal, int32_t unused = 0);
// The date (yyyymm01) of the update the deal's tranches stand at: its latest update, or its base
// update for a deal read without update files.
int32_t cm_latest_update_date(const cmo *deal);
