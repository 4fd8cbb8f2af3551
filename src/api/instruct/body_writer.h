// The deal body of a deal described through the INSTRUCT body callback: the caller's record is
// written as the deal file's text, with placeholder tranche, schedule and collateral sections
// that the tranche, schedule and pool writers fill, into a memory body that the record reader
// then reads in place of the deal file.
#pragma once

#include <cstdint>
#include <string>

#include "deal/record/deal.h"

// The deal's copy of the body record: the fields the body text is written from.
struct cm_instruct_body {
  std::string dealer;
  double deal_size = 0.0;
  double pricing_speed = 0.0;
  uint8_t pricing_speed_unit = 0;
  int32_t issue_date = 0;
  int32_t settle_date = 0;
  std::string business_center; // empty: none
  std::string optredeem;
  int32_t record_delay = 0;
  std::string payrules;
  uint8_t agency = 0;
  int32_t factor_date = 0;
  int32_t delay = 0;
  uint8_t use_bv_for_0psa = 0;
};

extern const char CMO_MSG_INSTRUCT_BODY_NULL[];   // "Parsing CDI body in memory  INSTRUCT_BODY_INFO = NULL "
extern const char CMO_MSG_INSTRUCT_BAD_AGENCY[];  // an agency code without a name
extern const char CMO_MSG_INSTRUCT_BODY_LONG[];   // a body longer than the memory body holds

// Appends the body text of the deal named `deal_name` to out.
void cm_write_cdi_body(const char *deal_name, const cm_instruct_body &body, std::string &out);

// Asks the body callback for its record, releases the record and writes the body into a fresh
// memory body of the deal; returns 1. Raises the errors above.
int cm_wrmem_cdi_body(cmop deal);
