// Binding an environment slot to the calling thread, and the environment copy of a slot: the
// copy mirrors the shared environment of the deal part by part, with pointers shared where the
// entries never change and vectors of its own where the shared list grows, so that a worker
// reads its copy without a lock while another thread adds to the shared environment.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/threads/thread_control.h"

// Parts of an environment copy, refreshed one by one (0: all of them).
enum : int32_t {
  CMOTH_PART_ALL = 0,
  CMOTH_PART_CURRENCY = 2,
  CMOTH_PART_FOREX = 3,
  CMOTH_PART_INDEX_LIST = 5,
  CMOTH_PART_TRTYPES = 6,
  CMOTH_PART_RATE_CURVES = 7,
  CMOTH_PART_STDTYPE_NAMES = 8,
  CMOTH_PART_ASSETINF = 9,
  CMOTH_PART_QWORDS = 10,
  CMOTH_PART_MAPLEGND = 12,
  CMOTH_PART_ABSSUMID = 13,
  CMOTH_PART_FOOTNOTE = 14,
};

// Binds a slot the calling thread has taken for the deal: keys, bound slot, allocation hooks,
// the error nesting kept at the last unbind, the slot set up for the current mode; unless `keep`
// is 1 and the slot is the one the thread had last, the environment copy is brought up to date
// and the slot's memory blocks grown to the deal's.
void cm_thread_connect_cmoth_envp(cmop deal, cmoth_envp slot, int keep);
// The top deal whose run the deal record works for: a worker copy is a tree of its own, linked
// to the deal it was made from only through its owner link, and works for that deal's run.
cmop cm_thread_run_top_cmop(cmop deal);

// Carries the error state of one record into another: the checking level and hidden-message
// flag, the error-set flag, the message and the error information. The caller's thread of a
// threaded run reports into its slot's record from the bind on: the deal's record hands its state
// to the slot's at the bind and takes the slot's back before the unbind, where the caller reads it.
void cm_thread_carry_error_state(cmoerrp to, const cmoerr *from);
// Unbinds the calling thread's slot (NULL: the one bound), keeping its error nesting for the next
// bind. The slot stays taken.
void cm_thread_disconnect_cmoth_envp(cmop deal, cmoth_envp slot);

// Brings `copy` up to date with `source` for one part or all (CMOTH_PART_ALL); with no source the
// copy gives up everything it shares or owns of the parts. `locked` 1: the caller holds the
// part's mutex; 0: each part is copied under its mutex (when the deal has a control block).
void cm_thread_update_cmoth_env_cmoenv(cmop deal, cmoenv *copy, cmoenv *source, int32_t part,
                                       int locked);
// The part copies that own vectors of their own.
void cm_copy_cmoenv_forexp(cmop deal, cmoenv *copy, cmoenv *source);
void cm_copy_cmoenv_index(cmop deal, cmoenv *copy, cmoenv *source);
void cm_copy_cmoenv_std_typename(cmop deal, cmoenv *copy, cmoenv *source);

// Gives the pool block (and a shifted pool block of its own) of the deal's bound slot the
// additional vectors the deal's pool block carries, at the slot block's capacity; the deal's two
// vector-length settings are as before afterwards, also when an error passes through.
void cm_thread_realloc_addlvects_for_env_pool_mbp(cmop deal);

// Points the pool block of a slot rebound during a threaded cash-flow run at the scenario's
// speeds (`cfa_n_speeds`, `cfa_vspeeds`): shared when the block keeps no vector of its own, else
// copied into its own (grown to the deal's period capacity first; freed when there are none).
struct cfassum;
void cm_thread_rebind_pool_mbp_speeds(cmop deal, mb *block, const cfassum *cfa);

// The scenario's per-pool settings for the pool block of a slot rebound during a threaded
// cash-flow run (the slot's deal, its block, the active assumptions). The interface layer, which
// builds them, installs the function when a cash-flow run starts; a rebound block whose
// scenario needs them while none is installed stops the run with "... is not supported yet".
using cmoth_rebind_scenario_fcn = void (*)(cmop deal, mb *block, const cfassum *cfa);
void cm_thread_set_rebind_scenario_fcn(cmoth_rebind_scenario_fcn fcn);
// Hands the scenario's per-pool settings to a block the deal runs pools on besides its own pool
// block (a rebound slot's, the scratch block of a phase loan) through the installed function; a
// scenario that needs them while none is installed stops the run with "<what> is not supported
// yet".
void cm_thread_apply_pool_scenario(cmop deal, mb *block, const cfassum *cfa, const char *what);

// Grows the pool, utility and shifted pool blocks of the deal's bound slot to the deal's own
// where those are larger, and drops the slot's student-loan-status blocks.
void cm_thread_realloc_pool_mbp_etc(cmop deal);
