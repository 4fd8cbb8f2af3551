// Effective collars of a scheduled (PAC-type) tranche: the band of prepayment speeds within
// which every schedule the tranche's payments depend on is met. The blocks whose schedules
// matter come from the deal's schedule SUBJECT clauses; those schedules are watched while the
// whole deal runs at trial speeds, a coarse scan around a starting speed finds one speed that
// passes, and a binary search on each side finds the lower and the upper collar.
// CMO_NO_COLLAR (9999999.0) stands for no collar.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/items/rule_args.h"
#include "deal/record/deal.h"
#include "deal/runstate/collar_fields.h"

// Message texts.
extern const char CMO_MSG_COLLAR_SCHED_A[];   // "TRANCHE_IN_ARGSECT: (A) building sched#0"
extern const char CMO_MSG_COLLAR_SCHED_B[];   // "TRANCHE_IN_ARGSECT: (B) building sched#0"
extern const char CMO_MSG_COLLAR_SPEED_TYPE[]; // "COLLARS: Illegal prepayment type\n"

// Modes of cmcollars_build_blklist.
enum : int32_t { CMO_COLLARS_TOP = 0, CMO_COLLARS_TRANCHE = 1, CMO_COLLARS_BLOCK = 2 };

// Appends the block number to the collar block list (made on first use with room for four
// entries a block and 10000 more).
void cmcollars_push_blklist(cmop deal, int32_t blockno);
// Empties the list, ends the search mark and clears every schedule's watch mark.
void cmcollars_free_blklist(cmop deal);

// Walks one argument section of a schedule SUBJECT clause (parts separated by THEN or a HOLD
// keyword with its amount, each part starting with its schedule number). push 0: 1 when a
// block of the tranche with a positive principal share (or, given, the block `blockno`) is
// named, with the schedule of its part in *sched (0 none); push 1: every named block (or
// `blockno`) enters the list and its part's schedule is watched; 0.
int tranche_in_argsect(cmop deal, trp tranche, prap *section, int push, int32_t *sched,
                       int32_t blockno);

// Fills the collar block list for a tranche (modes 0 and 1) or a block (mode 2), following
// notional balances down from the top tranche. Mode 0 returns 1 when the list stays empty or
// the tranche cannot be analysed, else 0; modes 1 and 2 return 1 when they added nothing.
int cmcollars_build_blklist(cmop deal, int32_t number, int32_t mode);

// Sets the forward prepayment speed in the deal and in the child deals behind its pools.
void set_forward_preprate(cmop deal, double speed);

// 1 when the deal run at the speed meets every watched schedule.
int cmo_pac_collars_check(OCMO *handle, cmop deal, double speed);
// The lowest (lower 1) or highest (lower 0) passing speed between low and high on the grid of
// `step`.
double cmo_pac_collars_bsearch(OCMO *handle, cmop deal, int32_t trno, double low, double high,
                               double step, int lower);
// The tranche's effective collars at the speed type (1 or 11, 2 or 12, 3 or 13), over the
// block list the caller built (built here when there is none); both stay CMO_NO_COLLAR when no
// speed passes or the search is stopped. 1 when the tranche has no block list, else 0. The
// list is freed at the end.
int cmcollars_calc(OCMO *handle, cmop deal, int32_t speed_type, int32_t trno, double *lower,
                   double *upper);

// Runs the deal's collateral and payment loop once at the speed of the type, keeping no
// tranche records (a collar trial).
void cmo_psa_gencf(OCMO *handle, int32_t speed_type, double speed);
