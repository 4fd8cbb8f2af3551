/* Index forecasts given through the handle's forecast record (ocmo_index_fcastp). */
#ifndef OCMO_INDEX_SET_H
#define OCMO_INDEX_SET_H

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Forecast methods of inf_index_fcast_method. */
enum {
  OCMOINDEX_FCAST_BY_PERIOD = 0,        /* rate i for period i of the run */
  OCMOINDEX_FCAST_MONTHLY_ANCHORED = 1, /* one rate a month from inf_vindex_dates[1] */
  OCMOINDEX_FCAST_EXPLICIT_DATES = 2,   /* rate i from inf_vindex_dates[i] on */
  OCMOINDEX_FCAST_FOR_PORTFOLIO_DM = 3  /* a portfolio's discount-margin forecast */
};

/* ocmo_pmt_to_pmt_mode while a payment-by-payment set-up asks for index values. */
#define OCMO_PMT_TO_PMT_ASKS_INDEXES 888

/* Stores the forecast the handle's forecast record describes for the index. */
OCMO_API void ocmo_set_index_forecast(OCMO *handle, int32_t index);
/* Stores rates 1 to n_rates (element 0 copied with them) as the index's by-period forecast; the
 * forecast record keeps neither the count nor the vector afterwards. */
OCMO_API void ocmo_index_set(OCMO *handle, int32_t index, int32_t n_rates, double *rates);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_INDEX_SET_H */
