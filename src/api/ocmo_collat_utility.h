/* Small utility calls on an opened deal's collateral and on the handle's yield curve. */
#ifndef OCMO_COLLAT_UTILITY_H
#define OCMO_COLLAT_UTILITY_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

struct pool;

/* The handle's yield curve (ocmo_yldcrv_nodes, ocmo_yldcrv_vals) at the maturity by its spread
 * method; `maturity_used` (may be NULL) gets the maturity read. 0.0 after an error. */
OCMO_API double ocmo_yldcrv_yield_at_maturity(OCMO *handle, double maturity,
                                              double *maturity_used);
/* The user-data word the engine keeps for the pool, or NULL when it has none. */
OCMO_API void *ocmo_get_collat_userdata(OCMO *handle, struct pool *pip);
/* Installs `new_collat_list` (the first pool of a linked list) as the deal's pool list and redoes
 * what the deal derived from its collateral, so that the next run uses it. `free_old_list`
 * non-zero frees the previous pool records; bit value 1 of `replace_flags` skips the re-set-up,
 * bit value 2 keeps the weighted-average pools as they are. */
OCMO_API void ocmo_replace_collat_list(OCMO *ocmop, struct pool *new_collat_list,
                                       int free_old_list, char replace_flags);
/* Applies collateral transaction set `transact_set_num` read from the CDX file `cdx_fn`
 * (process_type 0: the next set number, at most 50), or undoes the sets from the latest down to
 * `transact_set_num` (process_type 1), then installs the deal's changed pool list as
 * ocmo_replace_collat_list does. `cdx_mem` (CDX text in memory) cannot be read yet;
 * `transact_opt` is only written into the call recording. Returns 0 when the set was applied or
 * the sets undone, 1 when no transaction file was given (no set is kept), 2 on an error. The
 * handle's ocmo_last_transact_set then holds the number of the latest set applied. */
OCMO_API int ocmo_apply_collat_transact_set(OCMO *ocmop, const char *cdx_fn, const char *cdx_mem,
                                            int process_type, int transact_set_num,
                                            void *transact_opt);

/* Room of the text outputs of ocmo_zipcode_to_msa (longer texts are cut). */
#define OCMO_ZIPCODE_TEXT_SIZE 200
/* The description of the MSA of a ZIP code (a ZIP+4 code counts by its first five digits), or
 * NULL; `msa_num` and `region` (each NULL or OCMO_ZIPCODE_TEXT_SIZE characters) get the MSA
 * number and region texts, empty when none. Mode 0 or 1: the ZIP code's MSA; 2: also every area
 * value of the ZIP code as result items on ocmo_zipcode_info; 3: the number is an area number,
 * whose description items go on ocmo_zipcode_info. The tables are read from ZIPCODE.IDL and
 * MSACODE.IDL in the deal's reference-table directory. Runs outside the entry protocol: a
 * NULL handle gives NULL. */
OCMO_API const char *ocmo_zipcode_to_msa(const char *zip, char *msa_num, char *region, int mode,
                                         OCMO *handle);
/* The full name of a region code ("W_SPA": "West / Pacific South"), or the code itself when it
 * is not one of the ten regions. */
OCMO_API const char *ocmo_format_region_id(const char *region);

/* Options of ocmo_deal_effective_collars (may be absent). */
typedef struct ocmo_collars_options {
  int32_t copt_single_pmt_not_flat; /* set: a tranche paid in one single period is never flat */
  int32_t copt_start_period;        /* first period the trial speed replaces the callback's */
  /* pool speed callback of every run (the type of ocmo_cashflows' prepay_fcn), or NULL */
  void (*copt_pool_speed_fcn)(OCMO *handle, void *pool, int32_t arg, int32_t deal_month,
                              int32_t n_speeds, double *vspeeds);
} ocmo_collars_options;

/* Methods of ocmo_deal_effective_collars. */
#define COLLARS_BY_FLAT_WAL 0
#define COLLARS_USING_PRECALC 1

/* For every tranche (0 when the deal has a residual, else 1, to ocmo_ntranches) the lowest and
 * highest constant speed in `speed_units` between which its WAL does not move. The flat-WAL
 * method runs the deal again and again on the handle (the run results left are the last run's);
 * 9999999.0 on both sides: no flat spot; an upper 9999999.0: flat to the top of the search. The
 * precalc method copies the deal's COLLARS (8888888.0: none in these units) and returns 0, or
 * the last tranche's alternative collar units when they differ from `speed_units`. */
OCMO_API int32_t ocmo_deal_effective_collars(OCMO *ocmop, int calc_method, int speed_units,
                                             double speed_step, double wal_tolerance,
                                             int cfs_mode, ocmo_collars_options *options,
                                             double *lower_collars, double *upper_collars);

#ifdef __cplusplus
}
#endif

#endif
