// The formula slots of a servicing record (`cmpiserv`): what its release frees, and what the
// pool clustering asks about before it sums a member's record.
#pragma once

#include <span>

#include "deal/items/pools.h"

// Every formula slot of the record, in slot order.
std::span<exprp cmpiserv::*const> cm_serv_formula_slots();
// The record holds at least one formula.
bool cm_serv_has_formula(const cmpiserv *s);
