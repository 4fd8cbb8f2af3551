// Typical payment rules for an information-only deal, which carries tranches, blocks, classes
// and collateral but no rules of its own: interest to every ground class from its coupon, and
// principal to the blocks in order, out of the whole cash account or, with collateral groups,
// group by group in proportion to each group's collections. The rules are deal-language text
// put in merge buffer 0, where the rule parser reads them as part of the deal file.
#pragma once

#include <cstdint>
#include <string>

#include "deal/items/classes.h"
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_INFO_ONLY_NO_GROUP[]; // "Info-only deal has collateral groups, but ..."
// Where the finished rules are copied for debugging.
extern const char CMO_TYPICAL_RULES_DEBUG_FILE[]; // "/temp/info_only_rules.txt"

// Appends the typical rules to merge buffer 0 and writes the whole buffer to the debug file.
void cm_build_set_of_typical_rules(cmop deal);
// Appends "pay:  SEQUENTIAL(" with the non-notional blocks of the class (NULL: of the deal) in
// group `groupno` (a negative number: of any group), then the closing line.
void cm_build_pay_sequential_blocks(cmop deal, std::string &text, const cmo_class *cls,
                                    int32_t groupno);
// Appends one block name (after a "," from the second on; notional blocks are skipped) and
// counts it; a NULL block appends the closing ")\n------------\n".
void cm_build_pay_sequential(cmop deal, std::string &text, const block *b, int32_t *count);
// Writes the text to the file, appending when `append` is non-zero; a file that cannot be
// opened is passed over.
void cm_debug_to_ascii_file(const char *name, const char *text, int append);
