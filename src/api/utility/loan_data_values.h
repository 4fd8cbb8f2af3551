// The value side of loan data (see loan_data_values.cpp): forecasts attached to items, an item's
// value for a period, a named item of a pool or a loose list, and a loan's value from its
// properties.
#pragma once

#include <cstdint>

#include "deal/items/loan_data_forecast.h"
#include "deal/items/loan_data_values.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

struct mb_work;

// Marker texts, told apart by address: the item does not exist, the item has no text, texts
// gathered over several items differ.
extern const char CMO_LD_ABSENT[];
extern const char CMO_LD_NO_TEXT[];
extern const char CMO_LD_TEXTS_DIFFER[];

// Room of a caller's message buffer that the loan-data messages fill.
constexpr int32_t CMO_LD_MESSAGE_SIZE = 256;

// The item's value for a period (clamped to the forecast): 1 when a number was found, written to
// `number` (kept otherwise); the period's text to `text`. Either output may be NULL.
int32_t cm_get_loandata_val(cmop deal, const cmo_loandata_item *item, int32_t period,
                            double *number, const char **text);

// The named item (name number, or -1 and the name) of the pool, or without a pool of the loose
// list, for the period: 0 when it gave a number or a text, 1 otherwise. `out` gets the number
// (0.0 without one); `acc` accumulates texts over calls (a marker when absent, textless or
// differing).
int32_t cmo_get_pi_loandata(cmop deal, const pool *pip, int32_t number, const char *name,
                            cmo_loandata_item *list, int32_t period, double *out,
                            const char **acc);

// The loan's value of the item for the work record's period, scaled with the loan's payment
// scale when `scale` is set and a work record is given: 0 when produced, 1 otherwise with the
// reason in `message` (CMO_LD_MESSAGE_SIZE bytes, may be NULL).
int32_t cm_property_to_loan_forecast(cmop deal, const pool *pip, const mb_work *work,
                                     int32_t number, const char *name, int32_t scale,
                                     double *out, const char **text, char *message);
