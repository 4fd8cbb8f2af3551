// The update files of a deal's history: the latest update read (or, for a paid-down deal,
// simulated) by the LATEST_CDU stage, and the older months stepped through by the HISTORY_CDUS
// stage (see clock/update_history.h for what is saved and restored).
#pragma once

#include <cstdint>
#include <vector>

#include "deal/record/deal.h"

// The deal counts as paid down at its latest update: the deal file gives DEAL_PAID_DOWN and the
// latest update is not before the update month of that date (or the deal has no update file).
bool cm_deal_paid_down_at_latest(const cmo *deal);

// The paid-down update of the deal, in place of an update file: while it works the parse kind
// is that of an update file (CMO_PARSE_UPDATE_FILE) and the update being simulated is marked
// (`hdr.simulating_paiddown`); its date (`clock.simulated_cdu_date`) is the latest update date,
// else the paid-down update month, which then becomes the latest update. Every tranche and block
// is left with no balance and a factor of 0. The parse kind, the mark and the update date being
// parsed are put back afterwards, also when an error passes through.
void cm_simulate_paiddown_cdu(cmop deal);

// LATEST_CDU: the settlement date in use and the update dates are determined, and whether an
// update file exists for the first pay-rule month after the latest (`newer_cdu_exists`); the
// tranches' values before any update are saved (shadow slot CMO_CDU_SHADOW_BEFORE_UPDATES) and
// the records' deal-file start values kept; then the paid-down update is simulated, or the
// latest update file read and its PARTIAL groups accepted or refused; the values it left are
// saved (slot CMO_CDU_SHADOW_LATEST) and kept as the latest-update start values.
void cm_drive_latest_cdu(cmop deal);

// The history months of the deal: the update months before the latest one, oldest first, as
// many as the deal's history use asks for (every one with an unlimited use) and no further back
// than the unbroken run of months that have an update file (in a month folder or the CDA
// collection).
std::vector<int32_t> cm_history_cdu_dates(cmop deal);

// HISTORY_CDUS: steps through the history months in date order. Each month starts from the
// values before any update, and is read in history mode (records gated to the latest update are
// passed over) or, from the paid-down month on, simulated; its history entry is saved for every
// tranche. The latest month is not read again but restored from its saved slot, its entries are
// saved and the latest-update start values kept (cm_save_hist_deal_info). The clock's update
// dates, the history date and the parse kind are put back at the end, and also when an error
// passes through, with the tranches as the latest update left them.
void cm_drive_history_cdus(cmop deal);
