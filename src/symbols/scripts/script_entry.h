// The parse entry of deal scripts: a script's text (a caller's string or file, or the deal
// file's records from the current one on) becomes a script handle, or, when anything was wrong,
// no handle and the messages in the parameter record.
#pragma once

#include "api/ocmo_script.h"
#include "deal/record/deal.h"
#include "parser/rules/cdi_scripts.h"
#include "symbols/scripts/script_handle.h"

// Parses the script the record names (with the parent's functions visible when given); NULL with
// the messages in `script_errmsgs` when the script had any error.
scrhdlp cm_pars_script(cmop deal, OCMO_SCRIPT *record, scrhdlp parent);

// The parameter record of a script with its private block; `name` (may be NULL) goes to
// `script_name`, cut to 23 characters; NULL when memory ran out. Released with
// cm_free_script_record.
OCMO_SCRIPT *cm_make_script_record(const char *name);
// Frees the record, its messages and its private block; 1 (nothing freed) for a record whose
// block does not point back at it, else 0. NULL is fine.
int cm_free_script_record(OCMO_SCRIPT **record);
// Frees the messages of the record's last parse.
void cm_free_script_errmsgs(OCMO_SCRIPT *record);
