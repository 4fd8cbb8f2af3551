// The set-up steps the parse driver runs around the parse of one deal, each a small operation on
// the deal record called as a stage of the driver: the generic debt instrument's collateral,
// the excess-capacity check of a deal opened for pricing, the start balances that update files
// left to the deal file's CDU_STARTBAL expressions, the exchange vector of the class credit
// model, the default prepayment ramps and the evaluation of the CONSTANT and EXPORT DEFINE
// variables at the latest update date. (The system variables are in
// parser/sections/system_symvars.h, the currency tables in deal/runstate/currencies.h.)
#pragma once

#include "deal/record/deal.h"

extern const char CMO_MSG_EXCESS_CAPACITY_MISMATCH[]; // orig, cur
extern const char CMO_MSG_STARTBAL_EXPR_MISSING[];    // "pb_cdu_startbal_toptkn unexpectedly missing"
// The two built-in prepayment ramps of deals with reverse mortgages, as DEFINE PREPAY PPC texts.
extern const char CMO_DEFAULT_RAMP_1[];
extern const char CMO_DEFAULT_RAMP_2[];

// GENERIC_INSTR_SETUP: the collateral of a generic debt instrument comes from the public
// structure maker, which is not built: "Generic instrument builder ocmo_make_struct is not
// supported yet".
void cm_generic_instr_setup(cmop deal);

// EXCESS_CAPACITY: when the deal defines a variable named EXCESS_CAPACITY (bit 0x20 of
// cmo_coll_value_flags) and the error-check level is EXTENDED or more, the check of a top deal
// opened as of its settlement, with its collateral parsed and a collateral tranche, when the
// PREPRICING_REREMIC setting is off.
void cm_drive_excess_capacity(cmop deal);
void cm_validate_excess_capacity(cmop deal);
// The comparison of the check: |orig - cur| above the deal's ORIG_EXCESS_CAPACITY tolerance
// (5.0 by default) is reported at EXTENDED, "Value of ORIG_EXCESS_CAPACITY (%f) does not match
// EXCESS_CAPACITY (%f) at pricing". 1 when the values disagree.
int cm_check_excess_capacity_values(cmop deal, double orig, double cur);

// BLOCK_START_BALANCES: every block whose factor carries the STARTBAL_EXPR marker (or whose
// CDU_STARTBAL is an override) takes its factors from its start-balance expression: the value
// over the original balance (0 for a block without one). A block without the expression is the
// fatal "pb_cdu_startbal_toptkn unexpectedly missing".
void cm_drive_block_start_balances(cmop deal);

// GENERALIZED_EXCHANGES: the NULL-terminated vector of the deal's exchanges (the exchange
// section's, REFI exchanges left out, then those of the top classes other than the root that
// combine classes), built before the class credit model reads it; NULL when the deal has no
// exchange and no top class.
void cm_build_generalized_exhanges(cmop deal);

// DEFAULT_RAMPS: a deal tree with reverse mortgages gets the two default ramps, parsed by the
// DEFINE PREPAY PPC curve parser, which is not built yet; other trees get none.
void cm_setup_default_ramps(cmop deal);

// EVAL_CONSTANT_EOP: with CONSTANT or EXPORT DEFINE variables, cm_eval_constant_EOP_definevars.
void cm_drive_eval_constant_eop(cmop deal);
// At the latest update date (period and date of the deal clock put back afterwards, also when
// an evaluation fails): each CONSTANT variable takes its formula's value and loses the formula;
// each EXPORT variable without a value stored for that date evaluates and stores it (0 as
// 1e-20) and its symbol variable takes it.
void cm_eval_constant_EOP_definevars(cmop deal);
