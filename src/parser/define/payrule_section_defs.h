// Payment-rule sections that DEFINE records name and define: the rule block of a
// PAYRULE_SECTION_LAST_PAYRULES or PAYRULE_SECTION_NON_PAYMONTH definition, and the check of
// the two section names against the deal's list of obsolete sections.
#pragma once

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_LAST_PAYRULES_OBSOLETE[]; // "PAYRULE_SECTION_LAST_PAYRULES name ..."
extern const char CMO_MSG_NON_PAYMONTH_OBSOLETE[];  // "PAYRULE_SECTION_NON_PAYMONTH name ..."

// Reads the rule block that follows the current record: the next record must begin with "{",
// the rules up to the "}" record are filed under `section`, and the "}" is consumed (the rest of
// that record is left to the caller). The rules go into the deal's main section holder when the
// payment rules have been read already; otherwise into the pending holder that the PAYMENT_RULES
// record merges later (made on first use and shared by every such definition), which is back in
// its place on every way out.
void cm_pars_paysect_rules(cmop deal, const char *section);

// Fatal when the LAST_PAYRULES or the NON_PAYMONTH section name is on the obsolete list (exact
// comparison); nothing is checked while neither name is set or the list is empty.
void cm_validate_obsolete_payrule_section_names(cmop deal);
