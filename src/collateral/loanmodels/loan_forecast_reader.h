// The loan-data forecast reader that the loan callback's period start asks for a loan's NOI. It
// belongs to the interface layer, which keeps the forecasts a caller set, so the engine's
// installation hands it over; until then the period start cannot read forecasts.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb_work;
struct pool;

// (deal, pool record, work record, item number or -1, item name, scale switch, value out, text
// out, message buffer of CM_LOAN_FORECAST_MESSAGE_SIZE bytes): 0 when a value was produced.
using cm_loan_forecast_fn = int32_t (*)(cmop deal, const pool *pip, const mb_work *work,
                                        int32_t number, const char *name, int32_t scale,
                                        double *out, const char **text, char *message);
constexpr int32_t CM_LOAN_FORECAST_MESSAGE_SIZE = 256;

void cm_set_loan_forecast_reader(cm_loan_forecast_fn fn);
cm_loan_forecast_fn cm_loan_forecast_reader();
