// The texts and from list of one reportable PAY record of the waterfall report: where the money
// comes from (the block's FROM record), where it goes and what it is (the PAY record), the
// ledger a record holds into, whether a FROM part or a PAY record touches anything the report
// shows, and the shared failure helpers of the set-up.
#pragma once

#include <cstdint>
#include <string>

#include "deal/items/payrules.h"
#include "deal/items/waterfall_records.h"
#include "deal/record/deal.h"

// Room of the from and to texts; a longer list is cut there, never run into the other text.
constexpr size_t CMO_WTR_TEXT_ROOM = 199;

// Appends `name` to a list text ("," between names, no space), cut at CMO_WTR_TEXT_ROOM.
void cm_wtr_append_name(std::string &text, const std::string &name);

// The printable name of a block with its double quotes removed.
std::string cm_wtr_block_name(cmop deal, int32_t blockno);

// Raises a set-up message at MODERATE (10) when the deal checks at that level, and gives 1
// either way: the set-up fails silently below the level.
__attribute__((format(printf, 2, 3))) int cm_wtr_fail(cmop deal, const char *fmt, ...);
// The message for a ledger that may not be used at `line` (the CLASS ledger form names the
// class); gives 1.
int cm_wtr_ledger_fail(cmop deal, const wtrledger *ledger, int32_t line);

// The from text and from list of the block (the list is handed to *list): 1 on failure.
int cm_wtr_get_wtra_from(cmop deal, const payrule *block, std::string &from, wtrf **list);
// The to and what texts of one PAY record: 1 on failure.
int cm_wtr_get_wtra_to_what(cmop deal, const payrule *block, const prp *pay, std::string &to,
                            std::string &what);
// The active SUBACCOUNT ledger the PAY record holds into, or NULL.
wtrledger *cm_get_pr_calcvar_ledger_p(cmop deal, const prp *pay);
// 1 when the block's FROM part, or the PAY record, touches something the report shows.
int cm_wtr_reportable_fromrule(cmop deal, const payrule *block);
int cm_wtr_reportable_payrule(cmop deal, const payrule *block, const prp *pay);
