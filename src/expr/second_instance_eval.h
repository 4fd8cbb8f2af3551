// What the second instance's evaluators share: the writing context, the two tables of node
// evaluators (one per mode) and the dispatch that picks the table from the header's flags.
#pragma once

#include <array>
#include <cstdint>

#include "expr/expr_handle.h"
#include "expr/second_instance.h"

// The context of a write: the evaluation context, whose out_text is the buffer being written,
// and that buffer's size. Every evaluation of the writing mode is started with one of these, so
// a writer may reach it from the context it is given.
struct expr_writectx {
  expr_evalctx ctx;
  int32_t out_size; // bytes of out_text, the NUL included
  bool overflowed;  // a text did not fit in its buffer
};

inline expr_writectx *expr_writectx_of(expr_evalctx *ctx) {
  return reinterpret_cast<expr_writectx *>(ctx);
}

namespace eval_bo {

// Writing mode: each evaluator appends its node's text to out_text and gives the node's value.
extern const std::array<expr_evaluator, 128> write_evaluators;
// Balance-order analysis: each evaluator gives its node's balance order.
extern const std::array<expr_evaluator, 128> order_evaluators;

// The mode is read from the flags at every node, since a host callback may change them. Only a
// write's context (an expr_writectx) carries out_text, so flags that a host sets to the writing
// mode during an analysis cannot send a plain context to the writers.
inline double eval_node(expr_evalctx *ctx, tkn *node) {
  const bool writing = ctx->hdr->flags == EXPR_FLAGS_WRITING && ctx->out_text;
  const auto &table = writing ? write_evaluators : order_evaluators;
  return table[static_cast<unsigned char>(node->tkn_id) & 127](ctx, node);
}

} // namespace eval_bo
