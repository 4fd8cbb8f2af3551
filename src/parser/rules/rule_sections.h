// Payment-rule sections: the run of records after PAYMENT_RULES (or inside the braces of a
// DEFINE PAYRULE_SECTION_* statement, or a script's CLASSIC statement) read into a section
// holder. Separator records ("----" and more dashes) split the records into rule blocks and
// carry SECTION names, START_GROUP_RULES / END_GROUP_RULES groups and label texts; every rule
// record goes to the rule-record parser (parser/rules/rule_records.h). The section ends at a
// record of another type, at a "}" record or at the end of the input.
#pragma once

#include <cstdint>

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_GROUP_BEFORE_SECTION[];  // "END_GROUP_RULES: %d required before SECTION: "
extern const char CMO_MSG_SECTION_MUST_BE[];       // "SECTION name must be \"%s\""
extern const char CMO_MSG_SECTION_IN_SCRIPT[];     // "SECTION name not allowed inside a payrule script"
extern const char CMO_MSG_GROUP_BEFORE_START[];    // "END_GROUP_RULES: %d required before new ..."
extern const char CMO_MSG_START_GROUP_TRAILING[];  // "Unrecognized character(s) ... START_GROUP_RULES:"
extern const char CMO_MSG_END_GROUP_TRAILING[];    // "Unrecognized character(s) ... END_GROUP_RULES:"
extern const char CMO_MSG_END_GROUP_MISMATCH[];    // "END_GROUP_RULES: %d does not match ..."
extern const char CMO_MSG_GLUED_KEYWORD[];         // "unknown info after keyword: %s"
extern const char CMO_MSG_AFTER_PAY_AS_HOLD[];     // "Payrule segment must terminate ..."
extern const char CMO_MSG_RULE_TRAILING[];         // "Unrecognized character(s) ... payment rule"
extern const char CMO_MSG_BEFORE_SCRIPT_BLOCK[];   // "---------- record needed before ... script ..."
extern const char CMO_MSG_BEFORE_ACTION[];         // "---------- record needed before ... ACTION rule"
extern const char CMO_MSG_BEFORE_LABEL[];          // "---------- record needed before ... LABEL rule"
extern const char CMO_MSG_AFTER_SCRIPT_BLOCK[];    // "---------- record needed after ... script ..."
extern const char CMO_MSG_AFTER_ACTION[];          // "---------- record needed after ... ACTION rule"
extern const char CMO_MSG_FROM_WITHOUT_PAY[];      // "FROM rule without PAY rule"
extern const char CMO_MSG_LABEL_ON_EMPTY[];        // "Label on empty rule block"
extern const char CMO_MSG_EMPTY_SECTION[];         // "empty CLASSIC payrule section not allowed"
extern const char CMO_MSG_MISSING_END_GROUP[];     // "Missing END_GROUP_RULES: %d in payment rules "

// The record-start keywords, NULL-terminated; the position is the code.
extern const char *const rule_start_list[];
enum : int32_t {
  CMO_RS_BANG_SEPARATOR = 0, // "!----"
  CMO_RS_SEPARATOR = 1,      // "----"
  CMO_RS_WHEN = 2,
  CMO_RS_CALCULATE = 3,
  CMO_RS_FROM = 4,
  CMO_RS_SUBJECT = 5,
  CMO_RS_PAY = 6,
  CMO_RS_GOTO = 7,
  CMO_RS_RECEIVE = 8,
  CMO_RS_PRINT = 9,
  CMO_RS_ALLOCATE = 10, // handled as PAY
  CMO_RS_SET = 11,
  CMO_RS_SCRIPT = 12,   // "{"
  CMO_RS_END = 13,      // "}"
  CMO_RS_ACTION = 14,
  CMO_RS_LABEL = 15,
};

// Block states of the section parser, handed to the rule-record parser: a new block starts
// whenever the state is not CMO_BS_IN_BLOCK.
enum : int32_t {
  CMO_BS_IN_BLOCK = 0,
  CMO_BS_START = 1,
  CMO_BS_AFTER_SCRIPT = 101,
  CMO_BS_AFTER_ACTION = 102,
};

// Reads the section from the record after the current one into the holder. `in_script` is set
// for a script's CLASSIC statement; `required` is the section name a DEFINE statement gives, or
// NULL. On return the reader stands on the first record that is not part of the section (cursor
// at its start) or at the end of the input. The deal's index-reference tag, list and collection
// switch and its current rule group are put back on every way out; blocks already built stay in
// the holder when an error passes.
void cm_pars_rules(cmop deal, paysect *holder, int in_script, const char *required);
