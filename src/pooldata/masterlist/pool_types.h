// Pool-prefix lists of the agencies (null-terminated): a pool type code is the position of the
// prefix in its agency's list.
#pragma once

#include <cstdint>

extern const char *const gnma_types[];
extern const char *const fnma_types[];
extern const char *const fhlmc_types[];
extern const char *const gnma_arm_types[];
extern const char *const fnma_arm_types[];
extern const char *const fhlmc_arm_types[];
extern const char *const gnma_construction_types[];
extern const char *const gnma_project_types[];
extern const char *const fhlmc_arm_pmt_capped_types[];
extern const char *const valid_postal_states[];

// Position of `text` in the list (the first equal entry), -1 when absent or without a list.
int32_t pool_type_position(const char *const *list, const char *text);
// The agency's pool-type list and ARM pool-type list (GNMA and GNM2, FNMA, FHLMC), null for
// other agencies.
const char *const *pool_types_of(int32_t agency);
const char *const *pool_arm_types_of(int32_t agency);
