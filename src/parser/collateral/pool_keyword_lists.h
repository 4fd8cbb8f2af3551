// The permitted-keyword lists of collateral lines: pool keyword codes ended by -1.
#pragma once

#include <cstdint>

extern const int32_t cmo_premod_keywords_list[];                  // after UNMODIFIED
extern const int32_t allowed_collat_keywords_after_nextstage_list[];
extern const int32_t allowed_collat_keywords_for_arm_list[];
extern const int32_t cmo_whole_business_keywords_list[];
extern const int32_t allowed_collat_keywords_preset_list[];
extern const int32_t allowed_reremic_collat_keywords_list[];
extern const int32_t allowed_swap_collat_keywords_list[];
extern const int32_t allowed_collat_keywords_before_remterm_list[];

// True when the code is in the list.
bool cm_pool_keyword_in_list(const int32_t *list, int32_t code);
