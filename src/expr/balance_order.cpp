// The balance-order analysis of the second instance: evaluators that give, instead of a node's
// value, the power with which that value scales with the asset balance. Constants and logical
// results have the order 0, products add orders, quotients subtract them, and sums and selections
// combine the orders of their operands (see comb). Symbols and host functions get their orders
// from the host.
#include <array>
#include <cstring>

#include "expr/expr_handle.h"
#include "expr/expr_messages.h"
#include "expr/second_instance_eval.h"
#include "util/restore_on_exit.h"

namespace {

// Two orders of a sum or selection combined. An exact zero takes the other order; of two
// different orders the flags keep the lower (bit value 4, which wins) or the higher (8) one, and
// with neither the first.
double comb(const expr_evalctx *ctx, double a, double b) {
  if (a != b) {
    if (a == EXPR_ORDER_ZERO) a = b;
    if (b == EXPR_ORDER_ZERO) b = a;
  }
  if (a == b) return a;
  const int16_t flags = ctx->hdr->flags;
  if (flags & EXPR_FLAG_ORDER_LOWER) return a < b ? a : b;
  if (flags & EXPR_FLAG_ORDER_HIGHER) return a > b ? a : b;
  return a;
}

double product_order(double a, double b) {
  return a == EXPR_ORDER_ZERO || b == EXPR_ORDER_ZERO ? EXPR_ORDER_ZERO : a + b;
}

double quotient_order(double a, double b) {
  return a == EXPR_ORDER_ZERO || b == EXPR_ORDER_ZERO ? a : a - b;
}

double order_bad(expr_evalctx *ctx, tkn *) { eval_expr_err(ctx, MSG_BAD_NODE); }

// A zero constant is an exact zero; every other constant, strings and NaN included, is 0.
double order_num(expr_evalctx *, tkn *node) { return node->value == 0 ? EXPR_ORDER_ZERO : 0; }

double order_sym(expr_evalctx *ctx, tkn *node) {
  if (!ctx->sym_callback) eval_expr_err(ctx, MSG_BAD_NODE);
  return ctx->sym_callback(ctx->cbarg, node->symno & 0xFFFF, 0);
}

// + and -: negation keeps its operand's order.
double order_sum(expr_evalctx *ctx, tkn *node) {
  const double a = eval_bo::eval_node(ctx, node->left);
  if (!node->right) return a;
  return comb(ctx, a, eval_bo::eval_node(ctx, node->right));
}

double order_mult(expr_evalctx *ctx, tkn *node) {
  const double a = eval_bo::eval_node(ctx, node->left);
  return product_order(a, eval_bo::eval_node(ctx, node->right));
}

double order_div(expr_evalctx *ctx, tkn *node) {
  const double a = eval_bo::eval_node(ctx, node->left);
  return quotient_order(a, eval_bo::eval_node(ctx, node->right));
}

// A power has no order of its own unless both sides are free of the balance.
double order_power(expr_evalctx *ctx, tkn *node) {
  const double a = eval_bo::eval_node(ctx, node->left);
  const double b = eval_bo::eval_node(ctx, node->right);
  if (a > 0 || b > 0) {
    char *msg = qword_scratch(ctx->hdr, 100);
    std::strcpy(msg, MSG_POWER_SCALES);
    eval_expr_err(ctx, msg);
  }
  return 0;
}

// Orderings and inequality: both sides are analysed (a power in them is still checked).
double order_compare(expr_evalctx *ctx, tkn *node) {
  eval_bo::eval_node(ctx, node->left);
  eval_bo::eval_node(ctx, node->right);
  return 0;
}

// ==, AND, OR and NOT: the operands are not analysed.
double order_logical(expr_evalctx *, tkn *) { return 0; }

// The condition of an IF is not analysed.
double order_if(expr_evalctx *ctx, tkn *node) {
  const double t = eval_bo::eval_node(ctx, node->then_part);
  return comb(ctx, t, eval_bo::eval_node(ctx, node->else_part));
}

// Nothing is stored; the target is not analysed.
double order_assign(expr_evalctx *ctx, tkn *node) { return eval_bo::eval_node(ctx, node->right); }

// How a built-in's order follows from its arguments' orders.
enum class builtin_order : uint8_t {
  none,     // 0
  fold,     // comb folded over all arguments
  minmax,   // comb(comb(x, floor), cap)
  first,    // the first argument's
  quotient, // as '/', first over second
  third,    // the third argument's
};

constexpr std::array<builtin_order, EXPR_N_BUILTINS> make_builtin_orders() {
  std::array<builtin_order, EXPR_N_BUILTINS> t{};
  t[0] = builtin_order::fold;      // MIN
  t[1] = builtin_order::fold;      // MAX
  t[3] = builtin_order::minmax;    // MINMAX(floor, x, cap)
  t[8] = builtin_order::first;     // ROUND
  t[16] = builtin_order::fold;     // AVG
  t[17] = builtin_order::first;    // CEIL
  t[20] = builtin_order::first;    // FLOOR
  t[24] = builtin_order::first;    // MOD
  t[25] = builtin_order::quotient; // SAFDIV(a, b, default)
  t[29] = builtin_order::fold;     // SUM
  t[57] = builtin_order::third;    // LEVEL_PMT(rate, n, balance [, periods per year])
  return t;
}
constexpr std::array<builtin_order, EXPR_N_BUILTINS> builtin_orders = make_builtin_orders();

// The parser guarantees each built-in its minimum number of arguments.
double order_builtin(expr_evalctx *ctx, tkn *node) {
  double orders[EXPR_MAX_ARGS];
  const int32_t n = node->nargs;
  for (int32_t i = 0; i < n; ++i) orders[i] = eval_bo::eval_node(ctx, node->args[i]);
  if (node->fcnno >= EXPR_N_BUILTINS) eval_expr_err(ctx, MSG_BAD_FUNCTION_CODE);
  switch (builtin_orders[static_cast<size_t>(node->fcnno)]) {
  case builtin_order::fold: {
    double r = orders[0];
    for (int32_t i = 1; i < n; ++i) r = comb(ctx, r, orders[i]);
    return r;
  }
  case builtin_order::minmax: return comb(ctx, comb(ctx, orders[1], orders[0]), orders[2]);
  case builtin_order::first: return orders[0];
  case builtin_order::quotient: return quotient_order(orders[0], orders[1]);
  case builtin_order::third: return orders[2];
  case builtin_order::none: break;
  }
  return 0;
}

// Inside a host call's arguments a host call is not made: it yields 0.
double no_host_call(void *, int32_t, double *, int32_t, int32_t, int32_t) { return 0.0; }

// A host call's arguments are evaluated for their plain values, with the flags at exactly
// EXPR_FLAGS_ARGUMENTS, by the main instance's evaluators; the host then gives the call's order
// from those values.
double order_host_call(expr_evalctx *ctx, tkn *node) {
  if (!ctx->fcn_callback) eval_expr_err(ctx, MSG_BAD_NODE);
  double args[EXPR_MAX_ARGS];
  args[0] = 0;
  {
    const cm_restore_on_exit<int16_t> restore(ctx->hdr->flags, EXPR_FLAGS_ARGUMENTS);
    expr_evalctx plain = *ctx;
    plain.fcn_callback = no_host_call;
    for (int32_t i = 0; i < node->nargs; ++i) args[i] = ::eval_node(&plain, node->args[i]);
  }
  return ctx->fcn_callback(ctx->cbarg, ~node->fcnno, args, node->nargs, 0, 0);
}

double order_func(expr_evalctx *ctx, tkn *node) {
  return node->fcnno < 0 ? order_host_call(ctx, node) : order_builtin(ctx, node);
}

constexpr std::array<expr_evaluator, 128> make_order_evaluators() {
  std::array<expr_evaluator, 128> t{};
  for (auto &e : t) e = order_bad;
  t['N'] = order_num;
  t['S'] = order_sym;
  t['F'] = order_func;
  t['I'] = order_if;
  t['+'] = order_sum;
  t['-'] = order_sum;
  t['*'] = order_mult;
  t['/'] = order_div;
  t['^'] = order_power;
  for (char k : {'<', '>', 'L', 'G', 'n'}) t[static_cast<size_t>(k)] = order_compare;
  for (char k : {'e', '&', '|', '~'}) t[static_cast<size_t>(k)] = order_logical;
  t['='] = order_assign;
  return t;
}

} // namespace

namespace eval_bo {
extern const std::array<expr_evaluator, 128> order_evaluators = make_order_evaluators();
} // namespace eval_bo
