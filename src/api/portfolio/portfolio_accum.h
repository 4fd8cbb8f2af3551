// Laying a component's period vectors onto the portfolio's monthly calendar by payment date.
#pragma once

#include <cstdint>

#include "api/ocmo_portfolio.h"

// Sources of an accumulation.
enum : int32_t {
  PORTF_SOURCE_HANDLE = 0, // a public deal handle (or a dummy handle)
  PORTF_SOURCE_SAVED = 1,  // a component's saved cash-flow set
};

// Payment date of period k of the source (a PORTF_CFS or an OCMO by mode).
int32_t portf_cf_payment_date(int32_t mode, const void *source, int32_t k);
// Adds the source's cash flows times `weight` into the portfolio's set for the component.
void portf_accum_component_cfs(PORTFOLIO *portf, PORTFOLIO_COMPONENT *c, int32_t mode,
                               const void *source, double weight);
