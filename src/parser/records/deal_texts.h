// The descriptive texts of a deal: its full name, trustees, servicers and country, the previous
// names, trustees and servicers, the collateral managers, the deal's user texts and the dealers
// that refinanced it.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_TOO_MANY_PARTS[]; // "%s has more than %d parts"
extern const char CMO_MSG_DEALER_REFI_DATE_FIRST[]; // "DEALER_REFI_DATE: needs a DEALER_REFI: name before it"

// The most parts of a PREVIOUS_* text and of MANAGER_COLLATERAL.
constexpr int32_t CMO_MAX_PREVIOUS_PARTS = 10;
constexpr int32_t CMO_MAX_MANAGER_COLLATERAL_PARTS = 2;

// The texts by code (`hdr.deal_texts`) and the part lists (`hdr.deal_text_parts`), in the order
// of their keywords.
enum : int32_t {
  CMO_TEXT_FULL_DEALNAME, CMO_TEXT_TRUSTEE_DEAL, CMO_TEXT_TRUSTEE_INDENTURE,
  CMO_TEXT_TRUSTEE_OWNER, CMO_TEXT_SERVICER_SUB, CMO_TEXT_SERVICER_MASTER,
  CMO_TEXT_SERVICER_SPECIAL, CMO_TEXT_COUNTRY, CMO_N_DEAL_TEXTS
};
enum : int32_t {
  CMO_PARTS_PREVIOUS_SERVICER_MASTER, CMO_PARTS_PREVIOUS_SERVICER_SPECIAL,
  CMO_PARTS_PREVIOUS_TRUSTEE_DEAL, CMO_PARTS_PREVIOUS_FULL_DEALNAME,
  CMO_PARTS_MANAGER_COLLATERAL, CMO_N_DEAL_TEXT_PARTS
};

// "KEYWORD [:] text": the rest of the record as written (without the double quotes around a
// quoted text) is the keyword's text; the PREVIOUS_* texts and MANAGER_COLLATERAL are split at
// "|" into at most 10 and 2 parts, more are refused ("%s has more than %d parts"). A later
// record replaces an earlier one. The COUNTRY code is checked against the COUNTRY_CODE column of
// the reference table COUNTRY (a graded check). Returns 0.
int cm_pars_deal_text(cmop deal, int32_t rectype);

// "PORTFOLIO_STRING "text"": the deal's portfolio string (`portfolio`), the quoted text as
// written, which the driver decodes once the deal's indexes are set up; a later record replaces
// an earlier one. A deal without the record has none (the empty text). Returns 0.
int cm_pars_portfolio_string(cmop deal, int32_t rectype);

// "DEAL_USERSTR text": a user text of the deal (the rest of the record as written), kept in
// order with the others; in an update file a text the deal already holds is not added again.
// Returns 0.
int cm_pars_deal_userstr(cmop deal, int32_t rectype);

// "DEALER_REFI: name": appends the name (the rest of the record as written) with no date.
// "DEALER_REFI_DATE: yyyymmdd": the date of the last name; refused before any name. Return 0.
int cm_pars_dealer_refi(cmop deal, int32_t rectype);
int cm_pars_dealer_refi_date(cmop deal, int32_t rectype);
