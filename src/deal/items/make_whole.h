// Make-whole definitions as formulas reach them: the deal's list in declaration order, each with
// its number (from 1), name, block (0 or less: every block), end date, cash-flow type, the index
// and index sub-name of its discounting, the derived flag of a default definition and the amount
// expression of a derived one, and the terms a MAKE_WHOLE_AMT record gives.
#pragma once

#include <cstdint>
#include <string>

#include "deal/record/deal.h"
#include "expr/exprdbl.h"

struct cmo_mwa {
  cmo_mwa *mwa_next = nullptr;
  int32_t mwa_no = 0;
  cmo_itemname mwa_name;
  int32_t mwa_blockno = 0;
  int32_t mwa_date = 0; // yyyymmdd
  int32_t mwa_cftype = 0;
  int32_t mwa_index = -1;     // -1: none
  int32_t mwa_subname_no = 0; // the index sub-name's number
  int32_t mwa_derived = 0;    // 1 for a default definition derived from MAKE_WHOLE_AMT
  char *mwa_expr = nullptr;   // expression handle, owned
  // The MAKE_WHOLE_AMT record's terms (parser/records/make_whole_record.h).
  std::string mwa_description;
  int32_t mwa_sched_no = 0;   // the schedule of its cash flows; 0 none
  int32_t mwa_disc_type = 0;  // 1 FLAT, 2 FWDCURVE
  int32_t mwa_disc_freq = 1;  // months between discounting steps
  exprdbl mwa_disc_rate;      // FLAT: the rate (formula owned)
  exprdbl mwa_margin;         // FWDCURVE: the margin over the index (formula owned)
};
using mwap = cmo_mwa *;

// The definition with that name; when there is none and `create` is set, a new one appended with
// the number after the last one's, and *created set to 1. NULL when missing without `create`.
mwap cm_name_mwap(cmop deal, const char *name, int create, int *created);
// The definition with that number (from 1), or NULL.
mwap cm_mwano_p(cmop deal, int32_t number);
// The first definition for that block number, or NULL.
mwap cm_blockno_mwap(cmop deal, int32_t blockno);
// Releases the deal's make-whole definitions.
void cm_free_mwas(cmop deal);
