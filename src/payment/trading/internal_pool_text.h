// Pool records from internal text: collateral that comes into being while a deal runs (a loan
// bought from its reinvestment template) is described as collateral-line records of the deal
// language and parsed with the ordinary collateral-line parser and completion. During a
// purchase the text is first rewritten so that the loan starts in the current collateral period:
// a PRESET record with XPREFUND set to that period goes in front, and the collateral line gets an
// end clause that sets its next payment date from its remaining term and payment frequency.
#pragma once

#include <cstdint>
#include <string>

#include "deal/record/deal.h"

struct cmpiserv;
struct pool;

// The pool's servicing record, made when it has none; NULL when it cannot be made.
cmpiserv *cm_trade_piserv(cmop deal, pool *pip);
// The collateral-line text of a reinvestment template as its section was read; NULL when none
// was kept.
const std::string *cm_trade_template_text(cmop deal, const pool *tmpl);
// 1 when the text starts with a PRESET record ("M", white space, "PRESET", then white space or
// the end), else 0; the second argument is not used.
int is_preset_record(const char *text, int unused);
// The text rewritten for a purchase in collateral period `collatper`.
std::string cm_trade_purchase_text(const char *text, int32_t collatper);
// Parses the text into *pipp; with *pipp NULL the call makes the pool records itself (a chain
// when the text holds several collateral lines) and returns the first through *pipp, which is
// NULL again when the parse fails. `not_threaded` 0 lets a threaded deal parse under its lock.
// The pools parsed carry the made-by-interface mark (cm_trading_made_by_interface).
void cm_pars_internal_string_to_pip(cmop deal, pool **pipp, const char *text, int not_threaded);
