// Optional redemptions: the deal's list of optional-redemption records in declaration order,
// each with its number (from 1), name, conditions, targets, prices and distribution, the look-ups
// by name and by number, and their release. The OPTREDEEM record of the deal file fills them
// (parser/records/optredeem_record.h); the update file adds the redemption's run state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "deal/record/deal.h"

// The target list has 260 slots: at most OPTR_MAX_TARGETS targets as written, then -1 and -1
// (the second -1 ends the ground groups that the group expansion appends behind the first).
constexpr int32_t OPTR_MAX_TARGETS = 258;
constexpr int32_t OPTR_TARGET_SLOTS = 260;

enum : int32_t { CMO_OPTR_TARGET_DEAL = 0, CMO_OPTR_TARGET_GROUP = 1, CMO_OPTR_TARGET_TRANCHE = 2 };
enum : int32_t {
  CMO_OPTR_DISTR_PROCEEDS = 0,
  CMO_OPTR_DISTR_PAR = 1,
  CMO_OPTR_DISTR_RULES = 2,
  CMO_OPTR_DISTR_WATERFALL = 3,
  CMO_OPTR_DISTR_WATERFALL_ALL_BLOCKS = 4,
};
enum : int32_t { CMO_OPTR_SUBTYPE_TERMINATE = 7 };

// A balance-fraction condition over groups (GROUP_FRAC, BEGIN_GROUP_FRAC) or tranches
// (TRANCHE_FRAC): the fraction and the items after OF.
struct cmo_optr_frac {
  uint8_t given = 0;
  double frac = 0.0;
  uint8_t begin = 0;            // BEGIN_GROUP_FRAC: the balance at the beginning of the period
  std::vector<int32_t> items;   // group or tranche numbers in the order written
};

struct cmo_optredeem {
  cmo_optredeem *optr_next = nullptr;
  int32_t optr_no = 0; // 1 and up
  cmo_itemname optr_name;
  int32_t optr_declared = -1; // below 0 until the record has been read completely
  int32_t mandatory = 0;
  int32_t subtype = 0;        // 1 CLEANUP .. 7 TERMINATE; 0 none
  std::string full_name, description;
  int32_t owner = 0;          // 0 ISSUER, 1 TRANCHE, 2 EXTERNAL
  int32_t owner_trno = -1;    // the owning tranche of OWNER TRANCHE
  // Conditions; a fraction below 0 is not given.
  double deal_frac = -1.0, supported_deal_frac = -1.0, coll_frac = -1.0, begin_coll_frac = -1.0;
  cmo_optr_frac group_frac, tranche_frac;
  std::string custom_frac_name; // CUSTOM_FRAC; empty none
  double custom_frac_limit = 0.0;
  char *custom_frac_expr = nullptr; // expression handles, owned; NULL none
  int32_t date = 0;                 // DATE, yyyymmdd; 0 none
  char *when_expr = nullptr;
  char *additional_expr = nullptr;
  std::string additional_name;      // ADDITIONAL_CONDITION's full name
  int32_t before_payrules = 0;
  int32_t paymonth_only = 0;        // 0 off, 1 pay-rule periods, 1000 + tranche number
  int32_t conditions_to_satisfy = 0; // 0 ANY, 1 ALL
  int32_t target_type = CMO_OPTR_TARGET_DEAL;
  int32_t targets[OPTR_TARGET_SLOTS] = {};
  int32_t as_termination = 0;
  char *price_p = nullptr, *price_i = nullptr, *price_fee = nullptr;
  double price_p_val = 0.0, price_i_val = 0.0, price_fee_val = 0.0; // 0 when no expression
  int32_t distr_p = CMO_OPTR_DISTR_PROCEEDS;
  std::string distr_p_section; // DISTR_P RULES: the section's name, upper-cased
  int32_t distr_i = 0;         // 0 NONE, 1 ACCRUE, 2 set with DISTR_P RULES and the waterfalls
  int32_t requested_date = 0;  // exercise date the caller asked for (termination only); 0 none
  // Run state and the update file's state of the same layout (FSTDATE, a date the update file
  // never sets, EXCDATE PARTIAL, EXCDATE FULL, the three amounts paid).
  int32_t fst_date = 0, trig_date = 0, first_exec_date = 0, exec_date = 0;
  double price_p_paid = 0.0, price_i_paid = 0.0, price_fee_paid = 0.0;
  int32_t cdu_fst_date = 0, cdu_trig_date = 0, cdu_exc_partial = 0, cdu_exc_full = 0;
  double cdu_price_p_paid = 0.0, cdu_price_i_paid = 0.0, cdu_price_fee_paid = 0.0;
};
using optrp = cmo_optredeem *;

// The optional redemption with that name, or NULL. A name longer than the 20-character field is
// compared with the records' full names.
optrp cm_name_to_optrp(cmop deal, const char *name);
// The optional redemption with that number (from 1), or NULL.
optrp cm_optrno_to_optrp(cmop deal, int32_t number);
// Appends a record with the next number and a copy of the name to the deal's list.
optrp cm_add_optredeem(cmop deal, const char *name);
// Releases the deal's optional-redemption records (their formulas included) and clears the list.
void cm_free_optredeems(cmop deal);
