// What the FROM HEDGE and PAY HEDGE rules ask of a hedge leg: its direction and the mark that a
// payment rule names it. The hedge-leg record does not carry a direction yet, so the question
// is answered with "not supported yet" until it does.
#pragma once

#include <cstdint>

#include "deal/items/hedges.h"
#include "deal/record/deal.h"

// Leg directions.
enum : int32_t { CMO_LEG_DEAL_PAYS = 1, CMO_LEG_DEAL_RECEIVES = 2 };

// 1 when the leg has the direction (the leg is then marked as named in a payment rule), 0 when
// it has another, -1 after an error that came back.
int32_t pra_mark_rule_leg(cmop deal, hleg *leg, int32_t direction);
