// Two questions hosts ask about an expression: does it depend on a symbol or a host function
// (sym_in_expr, with a callback through which the host declares indirect dependencies), and is
// it of the linear form a * X + b * Y (is_linear_axb_expr).
#include <cmath>
#include <cstdio>
#include <utility>

#include "expr/expr_handle.h"
#include "expr/expr_messages.h"

namespace {

struct dependency_question {
  void *arg;
  int32_t symno; // -1: none
  int32_t fcnno; // host function index, -1: none
  expr_dep_callback dep;
};

bool syminexpr(const dependency_question &q, const tkn *node) {
  if (!node || node->tkn_id == 'N') return false;
  switch (node->tkn_id) {
  case 'S':
    if (q.dep && q.dep(q.arg, 1, node->symno, 0, nullptr, 0)) return true;
    return q.symno != -1 && node->symno == q.symno;
  case 'F': {
    const bool host = node->fcnno < 0;
    if (q.dep && host) {
      double consts[EXPR_MAX_ARGS];
      consts[0] = 0;
      for (int32_t i = 0; i < node->nargs; ++i)
        consts[i] = node->args[i]->tkn_id == 'N' ? node->args[i]->value : -1.0;
      if (q.dep(q.arg, 0, ~node->fcnno, node->nargs, consts, 0)) return true;
    }
    if (q.fcnno != -1 && host && ~node->fcnno == q.fcnno) return true;
    for (int32_t i = 0; i < node->nargs; ++i)
      if (syminexpr(q, node->args[i])) return true;
    return false;
  }
  case 'I':
    return syminexpr(q, node->cond) || syminexpr(q, node->then_part) ||
           syminexpr(q, node->else_part);
  default: return syminexpr(q, node->left) || syminexpr(q, node->right);
  }
}

// The group number a call carries in its last argument: a non-negative whole number, else -1.
int32_t funcgroupno(const tkn *call) {
  if (call->nargs == 0) return -1;
  const tkn *last = call->args[call->nargs - 1];
  if (last->tkn_id != 'N' || !(last->value >= 0) || last->value > 2147483647.0 ||
      std::floor(last->value) != last->value)
    return -1;
  return static_cast<int32_t>(last->value);
}

struct linear_form {
  int32_t group = -1;
  double a = 0;
  int32_t x_symno = -1, x_is_call = 0, x_fcnno = -1;
  int32_t b_symno = -1, b_is_call = 0, b_fcnno = -1;
  double b = 1.0;
};

bool is_term(const tkn *n) { return n && (n->tkn_id == 'S' || n->tkn_id == 'F'); }

// Puts a symbol or call into the x outputs.
void set_variable(linear_form &f, const tkn *v) {
  if (v->tkn_id == 'S') {
    f.x_symno = v->symno;
  } else {
    f.x_is_call = 1;
    f.x_fcnno = v->fcnno;
    f.group = funcgroupno(v);
  }
}

// c * V or V * c, with c a number and V a symbol or call. Both orders count: the optimiser
// moves a product's constant to the right ('0 * A' becomes 'A * 0'), so a formula written
// c * V reaches the analysis as V * c once its expression is optimised.
bool product_term(linear_form &f, const tkn *n) {
  const tkn *c = n->left, *v = n->right;
  if (c && c->tkn_id != 'N') std::swap(c, v);
  if (!c || c->tkn_id != 'N' || !is_term(v)) return false;
  f.a = c->value;
  set_variable(f, v);
  return true;
}

bool sum_form(linear_form &f, const tkn *root) {
  const tkn *second = root->right ? root->right : root->left;
  const tkn *first = root->right ? root->left : nullptr;
  if (root->tkn_id == '-') f.b = -1;
  if (!second) return false;
  switch (second->tkn_id) {
  case 'F':
    f.b_is_call = 1;
    f.b_fcnno = second->fcnno;
    f.group = funcgroupno(second);
    break;
  case 'N': f.b *= second->value; break;
  case 'S': f.b_symno = second->symno; break;
  default: return false;
  }
  if (!first) {
    f.a = 0;
    return true;
  }
  if (is_term(first)) {
    f.a = 1;
    set_variable(f, first);
    return true;
  }
  return first->tkn_id == '*' && product_term(f, first);
}

bool linear(expr_header *hdr, linear_form &f, const tkn *root) {
  switch (root->tkn_id) {
  case 'N': f.b = root->value; return true;
  case 'S': f.b_symno = root->symno; return true;
  case 'F':
    f.b_is_call = 1;
    f.b_fcnno = root->fcnno;
    f.group = funcgroupno(root);
    return true;
  case 'I':
  case '/': return false;
  case '*': f.b = 0; return product_term(f, root);
  case '+':
  case '-': return sum_form(f, root);
  default: {
    char msg[101];
    std::snprintf(msg, sizeof msg, MSG_LINEAR_BAD_TOKEN, root->tkn_id);
    expr_header_err(hdr, msg);
  }
  }
}

} // namespace

int32_t sym_in_expr(void *arg, exprp handle, int32_t symno, int32_t fcnno, expr_dep_callback dep) {
  if (!handle) return 0;
  expr_header *hdr = expr_header_of(handle);
  try {
    expr_trap trap(hdr);
    return syminexpr(dependency_question{arg, symno, fcnno, dep}, hdr->root) ? 1 : 0;
  } catch (const expr_error &) {
    expr_err_handler(handle, hdr);
    return 0;
  }
}

int32_t is_linear_axb_expr(exprp handle, int32_t *group, double *a, int32_t *x_symno,
                           int32_t *x_is_call, int32_t *x_fcnno, int32_t *b_symno,
                           int32_t *b_is_call, int32_t *b_fcnno, double *b) {
  linear_form f;
  int32_t result = 0;
  if (handle && expr_header_of(handle)->root) {
    expr_header *hdr = expr_header_of(handle);
    try {
      expr_trap trap(hdr);
      result = linear(hdr, f, hdr->root) ? 1 : 0;
    } catch (const expr_error &) {
      expr_err_handler(handle, hdr);
      result = 0;
    }
  }
  if (group) *group = f.group;
  if (a) *a = f.a;
  if (x_symno) *x_symno = f.x_symno;
  if (x_is_call) *x_is_call = f.x_is_call;
  if (x_fcnno) *x_fcnno = f.x_fcnno;
  if (b_symno) *b_symno = f.b_symno;
  if (b_is_call) *b_is_call = f.b_is_call;
  if (b_fcnno) *b_fcnno = f.b_fcnno;
  if (b) *b = f.b;
  return result;
}
