// The index records of deal files: INITIAL INDEX gives an index (or one of its sub-series) its
// value at the deal's start, TAX_INDEX its tax value.
//   INITIAL INDEX <index> [=] <value> [FOR <n>]      INITIAL INDEX <index> [=] TRIGGER [FOR <n>]
//   TAX_INDEX <index> [=] <value>
// <index> is an index reference (parser/reference/index_refs.h) with an optional quoted
// sub-name: LIBOR_1MO("LOOKBK").
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_DUPLICATED_INITIAL_INDEX[]; // "For deal %.200s duplicated INITIAL ..."
extern const char CMO_MSG_PROXY_INITIAL_INDEX[];      // "Proxy index not allowed for INITIAL INDEX."

// The rest of an INITIAL record (the word INDEX, then the reference and its value).
int cm_pars_initindex(cmop deal, int32_t rectype);
// The rest of a TAX_INDEX record.
int cm_pars_taxindex(cmop deal, int32_t rectype);
