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

#ifdef __cplusplus
}
#endif

#endif
