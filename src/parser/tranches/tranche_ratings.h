// Ratings and rating watches of the tranche identifier records:
//
//     "A" RATING MD "Aaa" SP "AAA" ASOF 20240115 AT_PAYDATE MD "Aa1"
//     "A" RATING_WATCH ( MD DOWNGRADE 20240201 )
//
// A deal file's ratings go to t_cdi_ratings; an update file's to t_cdu_ratings, or after
// AT_PAYDATE to t_paydate_ratings. An update file older than the saved history date is read for
// its syntax only: its ratings and watches are dropped.
#pragma once

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_RATING_DUPLICATED[];  // agency code, deal, tranche
extern const char CMO_MSG_RATING_NOT_FOUND[];   // deal, word
extern const char CMO_MSG_RATING_UNDEFINED[];   // the word that ended the list

// True for the deal file and for an update file that is current: not older than the saved
// history date and not read in a paid-down simulation.
bool cm_tr_ids_current_file(cmop deal);

// The value of RATING (or RATINGS): NO_RATING, or a list of entries.
void cm_pars_tr_ratings(cmop deal, trp t);

// The value of RATING_WATCH: "(" agency action date ")".
void cm_pars_tr_rating_watch(cmop deal, trp t);
