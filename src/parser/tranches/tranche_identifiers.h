// The tranche identifier sections of deal and update files: a TRANCHE CUSIP, TRANCHE FACTOR or
// TRANCHE MISCINFO header record, then one record per tranche up to a "!" record.
//
//     TRANCHE CUSIP
//     "A" 037833100 RECORD_DATE CUR_MONTH 10
//     !
//
// Each record names a tranche (or ALL_TRANCHES: every tranche with blocks and a name) and gives
// its identifier, an optional date and keywords; a TRANCHE FACTOR record also the reported
// coupon and factor (or $/AMT and a balance), and its reported values go to the tranche's
// reported history at the update file's period. Keywords: ISSUE_PRICE ($), ISSUE_YIELD (%),
// INTPMT, PRINPMT, WRITEDOWN, INTSHORT, COUPONCAPSHORT, PAYMENT_DATE, RECORD_DATE,
// LEGAL_MATURITY, ALT_CUSIP, ISIN, CINS, CSI, MUSIP, USED, CREDIT_SUPPORT, COMMENT, FULL_NAME,
// RATING(S), RATING_WATCH (parser/tranches/tranche_ratings.h), CREDIT_SUPPORT_FROM_CHILD_DEAL,
// CORRESPONDING_SERIES_ISSUANCE_TRANCHE.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_CUSIP_NOT_TRANCHE[];     // tranche name
extern const char CMO_MSG_CUSIP_TWICE[];           // tranche name
extern const char CMO_MSG_CUSIP_TOKEN_NOT_PARSED[]; // the rest of the record
extern const char CMO_MSG_CUSIP_UNEXPECTED[];
extern const char CMO_MSG_CUSIP_BAD_CHECK_DIGIT[]; // identifier, deal, tranche
extern const char CMO_MSG_CUSIP_BAD_CHARACTER[];   // identifier, deal, tranche
extern const char CMO_MSG_CUSIP_XXXXXXXXX[];       // deal, tranche
extern const char CMO_MSG_CUSIP_ONLY_IN_CDU[];     // tranche, deal
extern const char CMO_MSG_CINS_BAD_CHECK_DIGIT[];  // identifier, deal, tranche
extern const char CMO_MSG_CINS_BAD_CHARACTER[];    // identifier, deal, tranche
extern const char CMO_MSG_MUSIP_FORM[];            // identifier, deal
extern const char CMO_MSG_USED_NOT_FAKE[];         // deal, tranche
extern const char CMO_MSG_COMMENT_TWICE[];         // deal, tranche
extern const char CMO_MSG_CS_UNKNOWN_OPTION[];
extern const char CMO_MSG_CS_ORIG_NO_CREATION[];   // tranche
extern const char CMO_MSG_CSI_TWICE[];             // tranche
extern const char CMO_MSG_CSI_NOT_MASTER_TRUST[];
extern const char CMO_MSG_CSI_EMPTY_NAME[];
extern const char CMO_MSG_MUSIP_CONVERSION[];      // identifier, deal
extern const char CMO_MSG_RECORD_DATE_NO_BLOCK[];  // tranche name
extern const char CMO_MSG_RECORD_DATE_EARLY[];

// Section modes: MISCINFO 0 (keywords only), CUSIP 1, FACTOR 2, FACTOR in the second pass of a
// two-in-one update file 3.
constexpr int32_t CMO_TR_IDS_MISCINFO = 0;
constexpr int32_t CMO_TR_IDS_CUSIP = 1;
constexpr int32_t CMO_TR_IDS_FACTOR = 2;
constexpr int32_t CMO_TR_IDS_ADDL_FACTOR = 3;

// Reads the section's records after its header record; returns 0.
int32_t pars_tranche_cusips_etc(cmop deal, int32_t mode);

// Parses the rest of one record into the tranche. With a target other than the tranche (mode 3)
// the tranche is a scratch record: the identifier is only read, and at the end the reported
// values become an additional payment of the target, nothing else.
void pars_1tr_cusips_etc(cmop deal, trp t, int32_t mode, trp target);

// The value of RECORD_DATE into t_delay.
void cm_pars_tr_record_date(cmop deal, trp t);

// The dispatcher's handler of the three header records; the section's end record is left
// current when it is the end of the data.
int cm_pars_tranche_ids_record(cmop deal, int32_t rectype);
