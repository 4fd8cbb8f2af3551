/* Snapshots of a payment-by-payment run between two months: a caller of ocmo_pay_1period freezes
 * the deal's per-period state, pays further months, thaws back to the frozen month (as often as
 * wanted) and pays the following months again, for instance under other choices. */
#ifndef OCMO_PMT_FREEZE_H
#define OCMO_PMT_FREEZE_H

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A new snapshot of the deal's current state; the caller owns it and frees it with
 * ocmo_pmt_to_pmt_toss (freeing the deal does not). NULL on error. */
OCMO_API void *ocmo_pmt_to_pmt_freeze(OCMO *handle);
/* Overwrites the snapshot with the deal's current state. */
OCMO_API void ocmo_pmt_to_pmt_refreeze(OCMO *handle, void *snapshot);
/* Puts the deal back into the snapshot's state: the next ocmo_pay_1period pays the month after
 * the frozen one. The snapshot stays the caller's. */
OCMO_API void ocmo_pmt_to_pmt_thaw(OCMO *handle, void *snapshot);
/* Frees the snapshot *snapshotp points to and sets *snapshotp to NULL; NULL or an empty pointer
 * is ignored. Needs no handle. */
OCMO_API void ocmo_pmt_to_pmt_toss(void **snapshotp);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_PMT_FREEZE_H */
