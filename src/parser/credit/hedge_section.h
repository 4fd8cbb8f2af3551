// HEDGE records: the hedge's name, then its keywords, among them LEG (one leg with its own
// keywords) and BALANCE (the hedge's notional balance). In the deal file a record defines the
// hedge and its legs and, at its end, completes them (default balance, leg blocks and links,
// termination forecasting); in an update file a record of a known hedge updates its as-of values
// (leg shortfalls, reported paid amounts, balances), and one of an unknown hedge is passed over.
#pragma once

#include <cstdint>

#include "deal/items/hedges.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_HEDGE_DECLARED[];       // "HEDGE \"%s\" already declared"
extern const char CMO_MSG_HEDGE_LEG_DECLARED[];   // "HEDGE \"%s\" Leg \"%s\" already declared"
extern const char CMO_MSG_HEDGE_TWO_TERM_LEGS[];  // "more than one TERMINATION leg ..."
extern const char CMO_MSG_HEDGE_BAD_TRANCHE[];    // "\"%s\" is not a valid tranche name"
extern const char CMO_MSG_HEDGE_BEFORE_TRANCHE[]; // "For deal %.200s HEDGE \"%s\" should be ..."
extern const char CMO_MSG_HEDGE_DUP_UNPAID[];     // "For deal %.200s hedge leg \"%s\" has ..."
extern const char CMO_MSG_HEDGE_TERMDATE_KIND[];  // "HEDGE_TERMDATE_STDVAR must be ..."
extern const char CMO_MSG_HEDGE_ON_TWICE[];       // "HEDGE ON ... duplicated"
extern const char CMO_MSG_HEDGE_DUP_FULL_NAME[];  // "Duplicated full name \"%s\" for HEDGEs ..."
extern const char CMO_MSG_HEDGE_COUPON_BAL[];     // " NOTIONAL COUPON_BAL is not supported ..."
extern const char CMO_MSG_HEDGE_NO_LEG[];         // "HEDGE \"%s\" should have at least one leg"
extern const char CMO_MSG_HEDGE_MUST_BUILD[];     // "HEDGE \"%s\" has leg \"%s\" which ..."
extern const char CMO_MSG_HEDGE_ONE_DIRECTION[];  // "ALLOCATE_NEGATIVE_OPTPMT_TO_OPPOSITE_LEGS ..."
extern const char CMO_TEXT_HEDGE_TERMDATE_DESC[];      // the variable's texts: hedge
extern const char CMO_TEXT_HEDGE_TERMDATE_LONG_DESC[]; // full name, else its name
extern const char CMO_MSG_HEDGE_TERMVAR_USED[];   // "can't build default termination_date_stdvar ..."
extern const char CMO_MSG_HEDGE_NAME_CHAR[];      // "Character \"%c\" not allowed in hedge name ..."

// Reads one HEDGE record (cursor after the record type); the second argument is not read.
// Returns 0.
int cm_pars_hedge(cmop deal, int32_t unused);

// The optional keywords of a deal file's leg (CURRENCY, UNPAID_INT_RATE,
// INCLUDE_SHORTFALLS_IN_OPTIMAL, EXCLUDE_FROM_PV, TERMINATION_LEG), read as whole words until a
// word that is none of them.
void cm_pars_optional_hleg_keywords(cmop deal, hedgep h, hleg *leg);

// The hedge's BALANCE: "STARTING" and a number, or block keywords of which only NOTIONAL is
// allowed. In the deal file the hedge's balance block is made on first use; in an update file
// the first block of the tranche built for the hedge takes the values. Returns 0 when the rest
// of the record is to be skipped (an update file's hedge without a built tranche), else 1.
int cm_pars_hedge_balance(cmop deal, hedgep h);

// The default termination-date variable "#_TERMDATE_<name>" of a hedge: unless the name is taken
// (reported at MODERATE), a CONSTANT variable of value 0 registered as a standardized variable
// of type HEDGE_TERMINATION_DATE, with its two texts, kept in hg_termdate_var.
void cm_build_default_hedge_termination_date_stdvarp(cmop deal, hedgep h);
