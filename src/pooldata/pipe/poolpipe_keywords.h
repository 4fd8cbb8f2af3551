// The POOLPIPE field names: the fixed table of keywords whose position is the keyword code, and
// the codes the pool-pipe reader itself looks at.
#pragma once

#include <cstdint>

// The number of POOLPIPE keywords (codes 0 to 441).
constexpr int32_t PP_N_KEYWORDS = 442;

// Codes the reader uses to find and filter pools.
constexpr int32_t PP_KW_POOLNUM = 2;
constexpr int32_t PP_KW_DEALNAME = 127;
constexpr int32_t PP_KW_ALTERNATE_ID = 380;

// NULL-terminated; names are matched whole, upper case as listed.
extern const char *const poolpipe_keyword_list[];
