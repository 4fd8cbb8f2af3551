// What a deal's credit enhancements can still pay, and which of them take part: the ignore rules
// of the caller's credit switch, the balance cap of a credit, the amount a credit can pay as of
// the issue, the last file read, the latest update file or now, the amount credit support
// counts, and the share of a credit that belongs to one of the blocks it covers pro rata.
//
// Field readings: the balance and payout to date of a credit are the deal's cmo_vcred_balances
// and cmo_vcred_payouts by cr_number; the balance as of the issue is cr_starting_balance, as
// reported by the last file read cr_cdu_starting_balance (the deal file sets both), as of the
// latest update file that one when update files were read, else the issue's; the payout
// reported and as of the latest update is cr_total_payout_accum. The deal-wide switch is the
// handle's ocmo_ignore_credits; the model has no ignore setting per credit.
#pragma once

#include <cstdint>

#include "deal/items/credits.h"
#include "deal/record/deal.h"

// "Credit \"%s\" balance cap formula evaluates to negative amount - (%.2f)"
extern const char CMO_MSG_CREDIT_NEGATIVE_CAP[];

// The cap of a credit without BALANCE_CAP, and the amount of unlimited cover.
constexpr double CMO_CREDIT_UNLIMITED = 1e16;

// Purposes of the ignore rules.
enum : int32_t {
  CMO_CREDIT_FOR_SURPLUS = 1,
  CMO_CREDIT_FOR_PAYOUT = 2,   // payouts, draws, a rule's source, earnings
  CMO_CREDIT_FOR_INTEREST = 3, // interest, funding, reimbursement, the credit symbols
};
// As-of flags of the availability, tested in this order.
enum : int32_t {
  CMO_CREDIT_AS_OF_ISSUE = 1,
  CMO_CREDIT_AS_OF_REPORTED = 2,
  CMO_CREDIT_AS_OF_LATEST = 4,
};

// Non-zero when the credit (NULL: credits as a whole) is ignored for the purpose.
int32_t cm_credit_ignore_for(cmop deal, const cmo_credit *credit, int32_t purpose);
// The credit's balance cap now: 1e16 without BALANCE_CAP; a negative value is 0 (reported at
// the extended check level below -1.00, except for paid-down and old information-only deals).
double cm_credit_balance_cap(cmop deal, const cmo_credit *credit);
// What the credit can still pay as of the flags (0 or more).
double cm_credit_available(cmop deal, const cmo_credit *credit, int32_t flags);
// What credit support counts of the credit in the as-of mode: 0 outside the issue mode once its
// full coverage ended on or before the latest update's pay date, else cm_credit_available.
double cm_credit_available_for_credsupp(cmop deal, const cmo_credit *credit, int32_t mode);
// The fraction of the credit that belongs to the entity (2 BLOCK, 4 TRANCHE) among the blocks or
// tranches it covers, by original balances in mode 1, else current ones; 1.0 when the credit
// covers fewer than two items or items of another type.
double cm_credit_available_pro_rata_share(cmop deal, const cmo_credit *credit, int32_t mode,
                                          int32_t entity_type, int32_t entity_no);
