/* The index over which a tranche's discount margin is measured. */
#ifndef OCMO_DISC_MARGIN_H
#define OCMO_DISC_MARGIN_H

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ocmo_calc_disc_margin from this value on names the index itself: the index is the value less
 * OCMO_DISC_MARGIN_OVER. */
#define OCMO_DISC_MARGIN_OVER 10000

/* The index number for the tranche's discount margin; 0 when the call fails with
 * ocmo_return_if_error set. */
OCMO_API int32_t ocmo_disc_margin_over_which_index(OCMO *handle, int32_t trancheno);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_DISC_MARGIN_H */
