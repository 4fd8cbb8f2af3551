// Tranche types: what the type string of a TRANCHE record marks on the tranche (OC, penalty and
// NIM markers, WAC_IO, the whole-loan classes, the modelling option), and the check of each
// part of a type against the deal environment's table of valid type names, read from the
// reference table TRTYPES.IDL (field TYPENAME) on first use.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_TRTYPES_MISSING_FILE[];   // "Missing or bad file: %s"
extern const char CMO_MSG_TRTYPES_MISSING_FIELD[];  // "Missing field %s in file: %s"
extern const char CMO_MSG_TRTYPES_MIN_RECLEN[];     // "Missing =MIN_RECORD_LENGTH in file: %s"
extern const char CMO_MSG_TRTYPES_FULL[];           // "max_n_valid_tranche_types reached!"
extern const char CMO_MSG_BAD_ITEM_TYPE[];          // "%s %s has bad %s type %s"
extern const char CMO_MSG_BAD_WL_TYPE[];            // "Invalid whole loan tranche type. ..."

// The reference table's file name, looked for in the reference-table directory (conv.idl_dir).
extern const char CMO_TRTYPES_FILE[]; // "TRTYPES.IDL"

// Loads the table into the environment (NULL: the calling thread's) unless it holds it already.
// A worker's environment copy asks cm_thread_load_trtypes_idl, which loads the shared table once
// under the tranche-type mutex and then gives the copy the table. 0 when loaded or already there; 1 when the file is missing or bad or has
// more records than its size allows, with the message left in the calling thread's error record
// (nothing is raised; the table stays unloaded).
int32_t cm_load_trtypes_idl(cmoenv *env, cmop deal);
// The load above for a worker's copy; the copy is refreshed only for the result 0.
int32_t cm_thread_load_trtypes_idl(cmoenv *copy, cmop deal);

// At error-check level EXTENDED: every underscore-separated part of the type of an item must be
// a name of the table, else "%s %s has bad %s type %s" (what, name, what, part) at code 12.
// The table is loaded first; a load failure is raised as a fatal error with its message.
void cm_validate_item_type(cmop deal, const char *what, const char *name, const char *type);

// The check above for an ordinary or exchange tranche (other kinds are not checked).
void cm_validate_tranche_types(cmop deal, trp tranche);

// The markers the tranche's type string gives it (OC, penalty, NIM, WAC_IO, the whole-loan
// classes, XRS strips and credit-support exclusions), then its modelling option; `modeling` says
// that the keyword MODELING was given. Returns 1 when a whole-loan tranche's type contains
// "REV" (its blocks are then taken out of credit support after they are read).
int cm_apply_tranche_type(cmop deal, trp tranche, bool modeling);
