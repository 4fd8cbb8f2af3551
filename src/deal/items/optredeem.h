// Optional redemptions as formulas reach them: the deal's list of optional-redemption records in
// declaration order, each with its number (from 1) and name, and the look-up by name. The
// redemption declarations fill the rest of the record when they are built.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cmo_optredeem {
  cmo_optredeem *optr_next = nullptr;
  int32_t optr_no = 0; // 1 and up
  cmo_itemname optr_name;
};
using optrp = cmo_optredeem *;

// The optional redemption with that name, or NULL. A name longer than the 20-character field is
// compared with the records' full names.
optrp cm_name_to_optrp(cmop deal, const char *name);
// Appends a record with the next number and a copy of the name to the deal's list.
optrp cm_add_optredeem(cmop deal, const char *name);
// Releases the deal's optional-redemption records and clears the list.
void cm_free_optredeems(cmop deal);
