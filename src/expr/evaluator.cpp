// The tree evaluator: one evaluator per node kind, chosen through the table `evaluators` by the
// node's kind byte. Sums, differences and comparisons snap to 0 within the expression's relative
// tolerance; + and - join and cut strings; division by zero gives 0; symbols and assignments go to
// the host through the evaluation context's callbacks.
#include <array>
#include <cmath>
#include <cstring>

#include "expr/expr_handle.h"
#include "expr/expr_messages.h"

namespace {

// A sum or difference d taken from the left operand a is 0 when it is below a's tolerance.
inline double snap(const expr_evalctx *ctx, double d, double a) {
  return std::fabs(d) < std::fabs(a) * ctx->hdr->tol ? 0.0 : d;
}

double badexpr(expr_evalctx *ctx, tkn *) { eval_expr_err(ctx, MSG_BAD_NODE); }

double eval_num(expr_evalctx *, tkn *node) { return node->value; }

double eval_sym(expr_evalctx *ctx, tkn *node) {
  if (!ctx->sym_callback) eval_expr_err(ctx, MSG_BAD_NODE);
  return ctx->sym_callback(ctx->cbarg, node->symno & 0xFFFF, 0);
}

double eval_if(expr_evalctx *ctx, tkn *node) {
  return eval_node(ctx, node->cond) != 0 ? eval_node(ctx, node->then_part)
                                         : eval_node(ctx, node->else_part);
}

// The qword of two texts joined, built in the scratch block.
double join_strings(expr_header *hdr, const char *a, size_t la, const char *b, size_t lb) {
  char *text = qword_scratch(hdr, static_cast<int32_t>(la + lb + 2));
  std::memmove(text, a, la);
  std::memmove(text + la, b, lb);
  text[la + lb] = '\0';
  return qword2num(hdr, text, 1);
}

double eval_plus(expr_evalctx *ctx, tkn *node) {
  const double a = eval_node(ctx, node->left);
  if (!node->right) return a;
  const double b = eval_node(ctx, node->right);
  if (b == 0) return a;
  double s = a + b;
  if (s > 0.1) return s;
  expr_header *hdr = ctx->hdr;
  const char *ta = num2qword(hdr, a);
  const char *tb = ta ? num2qword(hdr, b) : nullptr;
  if (tb) s = join_strings(hdr, ta, std::strlen(ta), tb, std::strlen(tb));
  return snap(ctx, s, a);
}

double eval_minus(expr_evalctx *ctx, tkn *node) {
  const double a = eval_node(ctx, node->left);
  if (!node->right) return -a;
  const double b = eval_node(ctx, node->right);
  const double d = a - b;
  if (d > 0.1) return d;
  expr_header *hdr = ctx->hdr;
  const char *ta = num2qword(hdr, a);
  const char *tb = ta ? num2qword(hdr, b) : nullptr;
  if (tb) {
    const char *at = std::strstr(ta, tb);
    if (!at) return a;
    const size_t before = static_cast<size_t>(at - ta);
    const char *after = at + std::strlen(tb);
    return join_strings(hdr, ta, before, after, std::strlen(after));
  }
  return snap(ctx, d, a);
}

double eval_mult(expr_evalctx *ctx, tkn *node) {
  const double a = eval_node(ctx, node->left);
  const double b = eval_node(ctx, node->right);
  return a == 0 ? 0.0 : a * b;
}

double eval_div(expr_evalctx *ctx, tkn *node) {
  const double a = eval_node(ctx, node->left);
  const double b = eval_node(ctx, node->right);
  return a == 0 ? 0.0 : safdiv(a, b, 0);
}

double eval_eq(expr_evalctx *ctx, tkn *node) {
  const double a = eval_node(ctx, node->left);
  const double b = eval_node(ctx, node->right);
  if (a == b) return 1;
  if (a >= b + 1) return 0;
  const char *ta = num2qword(ctx->hdr, a);
  const char *tb = ta ? num2qword(ctx->hdr, b) : nullptr;
  if (tb) return std::strcmp(ta, tb) == 0 ? 1 : 0;
  return snap(ctx, a - b, a) == 0 ? 1 : 0;
}

// a ^ b through exp and log, so whole powers may miss in the last bits ('2 ^ 3' is
// 7.999999999999998); a zero base gives 0 for every power.
double power(expr_evalctx *ctx, double a, double b) {
  bool sign_check = false;
  if (a <= 0 && std::floor(b) == b) {
    a = std::fabs(a);
    sign_check = true;
  }
  if (a == 0) return 0;
  if (a < 0) eval_expr_err(ctx, MSG_NEGATIVE_POWER);
  double r = 0; // also for a NaN base
  if (a > 0) r = std::exp(b * std::log(a));
  if (sign_check && std::fmod(b, 2.0) != 0) r = -r;
  return r;
}

// Ordering, inequality and power; strings compare by their texts.
double eval_op(expr_evalctx *ctx, tkn *node) {
  const double a = eval_node(ctx, node->left);
  const double b = eval_node(ctx, node->right);
  if (node->tkn_id == '^') return power(ctx, a, b);
  const char *ta = num2qword(ctx->hdr, a);
  const char *tb = ta ? num2qword(ctx->hdr, b) : nullptr;
  const double d = tb ? static_cast<double>(std::strcmp(ta, tb)) : snap(ctx, a - b, a);
  switch (node->tkn_id) {
  case '<': return d < 0;
  case '>': return d > 0;
  case 'L': return d <= 0;
  case 'G': return d >= 0;
  default: return d != 0; // 'n'; a NaN difference is unequal
  }
}

double eval_and(expr_evalctx *ctx, tkn *node) {
  if (eval_node(ctx, node->left) == 0) return 0;
  return eval_node(ctx, node->right) != 0 ? 1 : 0;
}

double eval_or(expr_evalctx *ctx, tkn *node) {
  if (eval_node(ctx, node->left) != 0) return 1;
  return eval_node(ctx, node->right) != 0 ? 1 : 0;
}

double unary_not(expr_evalctx *ctx, tkn *node) { return eval_node(ctx, node->left) == 0 ? 1 : 0; }

double eval_assign(expr_evalctx *ctx, tkn *node) {
  const double v = eval_node(ctx, node->right);
  return evalassign(ctx, node->left, v);
}

// Sets the assignment flag and value for the duration of one host callback.
class assignment_scope {
public:
  assignment_scope(expr_header *hdr, double value) : hdr_(hdr) {
    hdr->flags = EXPR_FLAG_ASSIGN;
    hdr->assign_value = value;
  }
  ~assignment_scope() { hdr_->flags = 0; }
  assignment_scope(const assignment_scope &) = delete;
  assignment_scope &operator=(const assignment_scope &) = delete;

private:
  expr_header *hdr_;
};

} // namespace

// Built once at compile time: every kind without an evaluator fails.
static constexpr std::array<expr_evaluator, 128> make_evaluators() {
  std::array<expr_evaluator, 128> t{};
  for (auto &e : t) e = badexpr;
  t['N'] = eval_num;
  t['S'] = eval_sym;
  t['F'] = eval_func;
  t['I'] = eval_if;
  t['+'] = eval_plus;
  t['-'] = eval_minus;
  t['*'] = eval_mult;
  t['/'] = eval_div;
  t['e'] = eval_eq;
  for (char k : {'<', '>', 'L', 'G', 'n', '^'}) t[static_cast<size_t>(k)] = eval_op;
  t['&'] = eval_and;
  t['|'] = eval_or;
  t['~'] = unary_not;
  t['='] = eval_assign;
  return t;
}

extern const std::array<expr_evaluator, 128> evaluators = make_evaluators();

double safdiv(double a, double b, double default_value) {
  const double ab = std::fabs(b);
  if (ab >= 1) return a / b;
  if (ab < 1 && ab * 1e32 > std::fabs(a)) return a / b;
  return default_value;
}

double expr_eval_binary(expr_evalctx *ctx, char op, double a, double b) {
  tkn left{}, right{}, node{};
  left.tkn_id = right.tkn_id = 'N';
  left.value = a;
  right.value = b;
  node.tkn_id = op;
  node.left = &left;
  node.right = &right;
  return eval_node(ctx, &node);
}

double evalassign(expr_evalctx *ctx, tkn *target, double value) {
  expr_header *hdr = ctx->hdr;
  if (target->tkn_id == 'S') {
    if (!ctx->sym_callback) eval_expr_err(ctx, MSG_BAD_NODE);
    assignment_scope scope(hdr, value);
    return ctx->sym_callback(ctx->cbarg, target->symno & 0xFFFF, 0);
  }
  if (target->tkn_id != 'F') eval_expr_err(ctx, MSG_ASSIGN_BAD_NODE);
  if (target->fcnno >= 0 || !ctx->fcn_callback) eval_expr_err(ctx, MSG_ASSIGN_BAD_FUNCTION);
  double args[EXPR_MAX_ARGS];
  args[0] = 0;
  for (int32_t i = 0; i < target->nargs; ++i) args[i] = eval_node(ctx, target->args[i]);
  assignment_scope scope(hdr, value);
  return ctx->fcn_callback(ctx->cbarg, ~target->fcnno, args, target->nargs, 0, 0);
}

void expr_eval_start(expr_header *hdr, void *sysp) {
  hdr->sysp = sysp;
  qword_truncate(hdr, hdr->n_qwords_kept);
  hdr->flags = 0;
}
