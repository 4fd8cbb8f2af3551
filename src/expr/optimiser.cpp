// The optimiser: folds every sub-expression whose operands are constants into a number node,
// moves constants of sums and products to the right and up the tree so that they meet and fold,
// and folds calls of host functions that the host declares free of side effects. Hosts run it
// once after parsing, since deal expressions are evaluated every period.
#include <cstring>

#include "expr/expr_handle.h"
#include "expr/expr_messages.h"

namespace {

bool is_num(const tkn *n) { return n && n->tkn_id == 'N'; }

// A constant that is a string, recognised by the qword range alone: such constants are never
// moved or merged.
bool is_string_value(double v) { return v >= 4.496e-23 && v <= 4.49699999e-23; }
bool is_plain_num(const tkn *n) { return is_num(n) && !is_string_value(n->value); }

bool is_arith(char k) { return k == '+' || k == '-' || k == '*' || k == '/'; }
bool is_product_op(char k) { return k == '*' || k == '/'; }

void replace_tkn_with_num(expr_evalctx *ctx, tkn **slot, double value) {
  const uint32_t pos = (*slot)->pos;
  freeexpr(ctx->hdr, slot);
  auto *node = static_cast<tkn *>(
      orvexsys_sizemalloc_exact(static_cast<int32_t>(sizeof(tkn)), &ctx->hdr->sys, nullptr));
  node->tkn_id = 'N';
  node->pos = pos;
  node->value = value;
  *slot = node;
}

void fold(expr_evalctx *ctx, tkn **slot) { replace_tkn_with_num(ctx, slot, eval_node(ctx, *slot)); }

// The merge of (X lop C1) op C2 into X outer K: {lop, op, outer, K's operator, K's operands
// swapped (C2 before C1)}.
struct merge_rule {
  char lop, op, outer, k_op;
  bool swapped;
};
constexpr merge_rule merge_rules[] = {
    {'*', '*', '*', '*', false}, // X * (C1 * C2)
    {'*', '/', '*', '/', false}, // X * (C1 / C2)
    {'/', '*', '*', '/', true},  // X * (C2 / C1)
    {'/', '/', '/', '*', false}, // X / (C1 * C2)
    {'+', '+', '+', '+', false}, // X + (C1 + C2)
    {'+', '-', '+', '-', false}, // X + (C1 - C2)
    {'-', '+', '+', '-', true},  // X + (C2 - C1)
    {'-', '-', '-', '+', false}, // X - (C1 + C2)
};

void optimizeexpr(expr_evalctx *ctx, tkn **slot);

// The rules of + - * /, applied after both operands were optimised; the first that applies.
void optimize_arith(expr_evalctx *ctx, tkn **slot) {
  tkn *node = *slot;
  tkn *l = node->left;
  tkn *r = node->right;
  if (node->tkn_id == '+' && !r) { // unary plus
    node->left = nullptr;
    *slot = l;
    freeexpr(ctx->hdr, &node);
    return;
  }
  if (is_num(l)) {
    if (!r || is_num(r)) {
      fold(ctx, slot);
    } else if (!is_string_value(l->value) && (node->tkn_id == '*' || node->tkn_id == '+')) {
      node->left = r;
      node->right = l;
    }
    return;
  }
  if (!r || !l || !is_arith(l->tkn_id) || !l->right) return;
  tkn *c1 = l->right;
  const char lop = l->tkn_id, op = node->tkn_id;
  if (is_plain_num(r) && is_plain_num(c1)) {
    for (const merge_rule &m : merge_rules) {
      if (m.lop != lop || m.op != op) continue;
      r->value = m.swapped ? expr_eval_binary(ctx, m.k_op, r->value, c1->value)
                           : expr_eval_binary(ctx, m.k_op, c1->value, r->value);
      node->tkn_id = m.outer;
      node->left = l->left;
      l->left = nullptr;
      freeexpr(ctx->hdr, &l);
      return;
    }
    return;
  }
  if (!is_num(r) && is_plain_num(c1) && is_product_op(op) == is_product_op(lop)) {
    // (X lop C1) op Y becomes (X op Y) lop C1: the constant moves up to meet the next one.
    l->right = r;
    node->right = c1;
    l->tkn_id = op;
    node->tkn_id = lop;
  }
}

// A call folds when all its arguments are constants and, for a host function, the host allows it.
void optimize_call(expr_evalctx *ctx, tkn **slot) {
  tkn *node = *slot;
  for (int32_t i = 0; i < node->nargs; ++i) optimizeexpr(ctx, &node->args[i]);
  for (int32_t i = 0; i < node->nargs; ++i)
    if (!is_num(node->args[i])) return;
  if (node->fcnno == BUILTIN_ERRDIE) return;
  if (node->fcnno < 0) {
    const int32_t host_fcn = ~node->fcnno;
    if (!ctx->optimizable && !ctx->optimizable_check) return;
    if (ctx->optimizable && !ctx->optimizable[host_fcn]) return;
    if (ctx->optimizable_check) {
      double args[EXPR_MAX_ARGS];
      args[0] = 0;
      for (int32_t i = 0; i < node->nargs; ++i) args[i] = node->args[i]->value;
      if (!ctx->optimizable_check(ctx->cbarg, host_fcn, args, node->nargs, 0, 0)) return;
    }
  }
  fold(ctx, slot);
}

void optimizeexpr(expr_evalctx *ctx, tkn **slot) {
  tkn *node = *slot;
  if (!node) return;
  switch (node->tkn_id) {
  case 'N':
  case 'S': return;
  case '=': optimizeexpr(ctx, &node->right); return;
  case '&':
  case '|':
  case '~':
  case '<':
  case '>':
  case 'L':
  case 'G':
  case 'e':
  case 'n':
  case '^':
    optimizeexpr(ctx, &node->left);
    optimizeexpr(ctx, &node->right);
    if (is_num(node->left) && (!node->right || is_num(node->right))) fold(ctx, slot);
    return;
  case 'I': {
    optimizeexpr(ctx, &node->cond);
    optimizeexpr(ctx, &node->then_part);
    optimizeexpr(ctx, &node->else_part);
    if (!is_num(node->cond)) return;
    const tkn *chosen = node->cond->value == 0 ? node->else_part : node->then_part;
    if (is_num(chosen)) replace_tkn_with_num(ctx, slot, chosen->value);
    return;
  }
  case 'F': optimize_call(ctx, slot); return;
  case '+':
  case '-':
  case '*':
  case '/':
    optimizeexpr(ctx, &node->left);
    optimizeexpr(ctx, &node->right);
    optimize_arith(ctx, slot);
    return;
  default: return;
  }
}

} // namespace

void optimize_expr2(void *sysp, exprp handle, const char *optimizable,
                    expr_fcn_callback optimizable_check, expr_fcn_callback fcn_callback) {
  if (!handle) return;
  expr_header *hdr = expr_header_of(handle);
  expr_evalctx ctx{handle, hdr, nullptr, fcn_callback, optimizable, optimizable_check, nullptr};
  try {
    expr_trap trap(hdr);
    expr_eval_start(hdr, sysp);
    optimizeexpr(&ctx, &hdr->root);
    hdr->n_qwords_kept = hdr->n_qwords;
  } catch (const expr_error &) {
    expr_err_handler(handle, hdr);
  }
}
