// Multi-substitution pools: a deal whose loans are replaced one by one names, in place of a pool
// number, a POOLPIPE file of the substituted loans ("MULT:" or "MT:" and the file's name).
#pragma once

#include <cstdint>

struct mpl;

// Puts the pool number of the file's next fitting record in place of the request's pool number
// (mpl_poolnum then points at mpl_multsubst_text), after converting its factor history: 0 when
// the pool number names no such file or the substitution was made, 1 after an error line.
int32_t pool_handle_multsubst_loans(mpl *m);
