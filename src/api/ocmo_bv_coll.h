/* Bond-value collateral and the scheduled cash flows of one pool: how runs value the collateral,
 * and what the caller's time-series prepayment callback may have the library compute for the
 * pool it is asked about. */
#ifndef OCMO_BV_COLL_H
#define OCMO_BV_COLL_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

struct pool;

/* Modes of ocmo_use_bv_coll besides off (below 0, or 0, which also selects the remaining-term
 * collateral period count), on (999) and on when the deal has bond-value data (any other). */
#define OCMO_USE_BV_SWITCHABLE_ON 2  /* bond-value use may change inside the prepayment callback */
#define OCMO_USE_BV_SWITCHABLE_OFF 3 /* clears that mark */

/* Flags of ocmo_eval_sched_cashflows; they combine. */
#define OCMO_EVAL_SCHED_LOANCF_VECTS 1 /* connect the handle's loan cash-flow vectors first */
#define OCMO_EVAL_SCHED_YM_FORMULA 2   /* compute the pool's yield-maintenance amounts */
#define OCMO_EVAL_SCHED_SHARED_YM 4    /* into the deal's shared buffer */
#define OCMO_EVAL_SCHED_WAL 8          /* the scheduled average life at the current period */

/* Sets the bond-value collateral mode of the deal and (unless ocmo_cluster_toplevel_only is set)
 * of its child deals, and prepares the collateral for the next run; inside the prepayment
 * callback only an ordinary mode of a deal marked OCMO_USE_BV_SWITCHABLE_ON before the run. */
OCMO_API void ocmo_use_bv_coll(OCMO *handle, int32_t bv_mode);

/* From inside the time-series prepayment callback: projects the pool's scheduled cash flows
 * (no prepayment) for n_periods periods (0 all), evaluates its yield-maintenance terms, or puts
 * its scheduled average life into ocmot_wal_3, as sched_flags ask. 0 after an evaluation, 1 when
 * there is nothing to evaluate; 0 on an error. */
OCMO_API int ocmo_eval_sched_cashflows(OCMO *handle, struct pool *pool, int32_t n_periods,
                                       int32_t sched_flags);
/* ocmo_eval_sched_cashflows with flags 6 when ym_shared is 1, else 2. */
OCMO_API int ocmo_eval_ym_formula(OCMO *handle, struct pool *pool, int32_t ym_shared);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_BV_COLL_H */
