// The loan-data list of a collateral line (COMMERCIAL_OP, ASSET_INFO) or of a property: named
// values after the keyword until the end of the record, ";" or "XEND" (both consumed):
//   COMMERCIAL_OP NOI ASOF 20230101 125000 TENANT_1 "Acme Corp" DSCR NA ;
// A name is a word or a quoted text (400 characters at most); a value is NA, a number (a
// parenthesised expression allowed) or a quoted text, which keeps its letter case. The values go
// to the loan data store (deal/items/loan_data.h); a few names also set the loan's unique
// identifiers, its rep-line names, the EQUITY category, lock-outs and deal-wide marks.
#pragma once

#include <cstdint>

#include "deal/items/loan_data.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_LD_NEED_SPACE[];      // "Need a space before %.20s "
extern const char CMO_MSG_LD_UNMATCHED_QUOTE[]; // "Unmatched quote in loandata name %s "
extern const char CMO_MSG_LD_EMPTY_NAME[];      // "Empty loandata name not allowed"
extern const char CMO_MSG_LD_UNDERSCORE[];      // "loandata name %s may not start with an ..."
extern const char CMO_MSG_LD_REREMIC_ID[];      // "For deal %.200s asset %s-%s \"%s\" is not ..."
extern const char CMO_MSG_LD_NO_CLOSING[];      // "For deal %.200s loan %s for commercial op ..."
extern const char CMO_MSG_LD_MAPLEGND[];        // "Internal error in check MAPLEGND_IDL: ..."
extern const char CMO_MSG_LD_DUP_VALUE[];       // "For deal %.200s loan %s COMMERCIAL_OP: ..."
extern const char CMO_MSG_LD_COMMON_ASSET[];    // "For deal %.200s with REAL_COLLAT ..."

// The names with an underscore prefix that a list may use, NULL-terminated.
extern const char *const loandata_special_namelist[];

// The loan-data names that identify a loan, in priority order (a lower position is better), and
// the prefix of the identifier made from each, position by position; both NULL-terminated.
extern const char *const unique_pip_id_ordered_list[];
extern const char *const unique_pip_id_prefix_list[];
// The position of "CUSIP" in both: it ranks only for the identifier with CUSIP.
constexpr int32_t CMO_UNIQUE_ID_CUSIP = 1;

// Reads the list at the cursor for the pool (or, with no pool, into *head: a property's list).
// `is_new` is the line's section flag, `line_kind` its kind letter (0 for a property), and
// `required_only` keeps only the names the deal requires.
void cm_pars_loandata_list(cmop deal, pool *pip, int is_new, int line_kind, int required_only,
                           cmo_loandata_item **head);

// The buffer slot of the name (its number, or -1 to look it up) for the list being read, *nslots
// slots in use (updated). NULL in required-only mode for a name that is unknown or not required;
// otherwise an unknown name is registered. The first slot of a list is seeded with the pool's
// packed entries (given up to be packed again) and the common-asset values. At EXTENDED level a
// name given twice on a line with another value is reported, and so is a common-asset name used
// on another pool of a REAL_COLLAT deal file.
cmo_loandata *cmo_set_to_tmpbuff_loandatap(cmop deal, pool *pip, int required_only,
                                           const char *name, int32_t namelen, int32_t number,
                                           int32_t *nslots);

// 4 when "ASOF" follows the blanks at the cursor (consumed), else 0.
int32_t pars_maybe_asof(cmop deal);

// A rep-line identifier: "ORVEX_DEALNAME" or "ORVEX_TRNAME" (with a pool) fills its slot with a
// copy of the value's text, or without one with the quoted text at the cursor; *left drops by
// one. 1 when the name was one of them, else 0 with nothing changed.
int cm_get_orvex_repline_id(cmop deal, pool *pip, const char *name, const char *value,
                            int32_t *left, char **deal_slot, char **tranche_slot);

// Disguises an explicit unique identifier in place: a text of 2 to 20 characters beginning with
// "CU" gets "X" as its second character and the rest moved and replaced by a fixed scheme; the
// length stays. Other texts are left as they are.
void cm_conv_explicit_unique_id(cmop deal, char *text, int32_t length);

// Stores the pool's first (which 1) or second (which 2) unique identifier, prefix and text
// joined, on its internal block (made private first); an earlier one is freed.
void cm_update_unique_pip_id(cmop deal, pool *pip, int which, const char *prefix,
                             const char *text);
