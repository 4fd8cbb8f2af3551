// The pool-id request (code 112): the unique identifier of a pool, or the check of an identifier
// against every pool of the deal tree through the environment's verification table.
#pragma once

#include "api/addlinfo/addl_info_results.h"
#include "api/ocmo.h"

struct pool;

// With a pool: its identifier (the CUSIP form for inpval_int 811) copied into retval_ptr.
// Without one (inpval_int 1, the top deal's handle, the identifier in inpval_str): the plain
// identifier of the pool it names in retval_ptr, unset when it names none.
int cm_addlinfo_pip_unique_id(const cm_addlinfo_request &r);
// The pool counter's callback that fills the verification table: the pool's plain identifier and,
// when it differs, its CUSIP form, both leading to the plain one.
void cmoi_make_hash_table_pip_unique_id_fcn(OCMO *handle, const char *deal_name, pool *pip,
                                            int32_t index, int32_t zero1, int32_t zero2);
