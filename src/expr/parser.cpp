// The parser of the expression language: precedence climbing over the tokens of the reader,
// building a tree of tkn nodes. Every symbol and function name is resolved here, against the
// host's name lists and the built-in table, so that evaluation never looks at a name.
//
// Subtrees under construction are held by node_guard until they are attached to their parent, so
// a parse error anywhere leaves nothing allocated once the partial expression is freed. Nesting,
// of operands inside operands and of levels of the tree, is bounded by EXPR_MAX_DEPTH, since
// every later stage recurses once per level.
#include <climits>
#include <cstdio>
#include <cstring>

#include "expr/expr_handle.h"
#include "expr/expr_messages.h"
#include "util/text.h"

namespace {

// Owns a subtree until it is released to its parent; frees it on an error.
class node_guard {
public:
  node_guard(expr_header *hdr, tkn *node) : hdr_(hdr), node_(node) {}
  ~node_guard() { freeexpr(hdr_, &node_); }
  node_guard(const node_guard &) = delete;
  node_guard &operator=(const node_guard &) = delete;
  tkn *get() const { return node_; }
  tkn *release() {
    tkn *n = node_;
    node_ = nullptr;
    return n;
  }
  // Takes a new subtree; the old one must have been released.
  void reset(tkn *node) { node_ = node; }

private:
  expr_header *hdr_;
  tkn *node_;
};

// The arguments of a call while it is being parsed.
class arg_guard {
public:
  explicit arg_guard(expr_header *hdr) : hdr_(hdr) {}
  ~arg_guard() {
    for (int32_t i = 0; i < count; ++i) freeexpr(hdr_, &args[i]);
  }
  arg_guard(const arg_guard &) = delete;
  arg_guard &operator=(const arg_guard &) = delete;
  tkn *args[EXPR_MAX_ARGS]{};
  int32_t count = 0;

private:
  expr_header *hdr_;
};

int32_t find_name(const char *name, const char *const *list) {
  return list ? cmpclist(name, list) : -1;
}

[[noreturn]] void pars_err_with(expr_reader *rd, const char *format, const char *text) {
  char msg[160];
  std::snprintf(msg, sizeof msg, format, text);
  pars_expr_err(rd, msg);
}

[[noreturn]] void pars_err_with(expr_reader *rd, const char *format, const char *text, int n) {
  char msg[160];
  std::snprintf(msg, sizeof msg, format, text, n);
  pars_expr_err(rd, msg);
}

[[noreturn]] void too_deep(expr_reader *rd) {
  char msg[80];
  std::snprintf(msg, sizeof msg, MSG_NESTED_TOO_DEEPLY, static_cast<int>(EXPR_MAX_DEPTH));
  pars_expr_err(rd, msg);
}

// Counts one operand parsed inside another for its lifetime; parsing deeper than EXPR_MAX_DEPTH
// fails before it can recurse further.
class nesting_guard {
public:
  explicit nesting_guard(expr_reader *rd) : rd_(rd) {
    if (rd->depth >= EXPR_MAX_DEPTH) too_deep(rd);
    ++rd->depth;
  }
  ~nesting_guard() { --rd_->depth; }
  nesting_guard(const nesting_guard &) = delete;
  nesting_guard &operator=(const nesting_guard &) = delete;

private:
  expr_reader *rd_;
};

uint16_t height_of(const tkn *node) { return node ? node->height : 0; }

// Sets a new inner node's height from its children's. A long chain of operators grows the tree
// without nesting the parse, so the tree's height is bounded as well.
void set_height(expr_reader *rd, tkn *node) {
  uint16_t h = height_of(node->left);
  for (const tkn *child : {node->right, node->cond, node->then_part, node->else_part})
    if (height_of(child) > h) h = height_of(child);
  for (int32_t i = 0; i < node->nargs; ++i)
    if (height_of(node->args[i]) > h) h = height_of(node->args[i]);
  if (h >= EXPR_MAX_DEPTH) too_deep(rd);
  node->height = static_cast<uint16_t>(h + 1);
}

bool okasbiop(const tkn_image &t) {
  return t.kind != '\0' && std::strchr("^*/+-<>LGen&|=", t.kind) != nullptr;
}

// Precedence of a binary operator; higher binds tighter.
int32_t opprecdn(const tkn_image &t) {
  switch (t.kind) {
  case '^': return 7;
  case '*':
  case '/': return 6;
  case '+':
  case '-': return 5;
  case '<':
  case '>':
  case 'L':
  case 'G':
  case 'e':
  case 'n': return 4;
  case '&': return 3;
  case '|': return 2;
  default: return 1; // '='
  }
}

tkn *parsrightexpr(expr_reader *rd, int32_t precedence);

// The current token is an operator: consumes it and parses its right operand. Without a left
// operand the operator is unary and its operand becomes the node's left child.
tkn *parsoper(expr_reader *rd, tkn *left) {
  node_guard lg(rd->hdr, left);
  const tkn_image op = rd->token;
  if (left && op.kind == '=' && left->tkn_id != 'S' && !(left->tkn_id == 'F' && left->fcnno < 0))
    pars_expr_err(rd, MSG_BAD_ASSIGNMENT);
  parsnext(rd);
  node_guard rg(rd->hdr, parsrightexpr(rd, left ? opprecdn(op) : 50));
  node_guard ng(rd->hdr, treegrow(rd, &op));
  tkn *node = ng.get();
  if (left) {
    node->left = lg.release();
    node->right = rg.release();
  } else {
    node->left = rg.release();
  }
  set_height(rd, node);
  return ng.release();
}

// Symbol node of a word not followed by '('.
tkn *parssym(expr_reader *rd, const tkn_image &word) {
  const int32_t index = find_name(word.name, rd->symnames);
  if (index < 0) {
    if (find_name(word.name, funcnames.data()) >= 0 || find_name(word.name, rd->fcnnames) >= 0)
      pars_err_with(rd, MSG_FUNCTION_AS_SYMBOL, word.name);
    pars_err_with(rd, MSG_UNKNOWN_SYMBOL, word.name);
  }
  tkn *node = treegrow(rd, &word);
  node->symno = index;
  return node;
}

// The function number of a name: built-ins are looked up first for names beginning with M, the
// host's functions first for every other name. INT32_MIN when the name is in neither list.
int32_t function_number(const expr_reader *rd, const char *name) {
  const int32_t builtin = find_name(name, funcnames.data());
  const int32_t host = find_name(name, rd->fcnnames);
  if (name[0] == 'M' && builtin >= 0) return builtin;
  if (host >= 0) return ~host;
  if (builtin >= 0) return builtin;
  return INT32_MIN;
}

// A call: the current token is the '(' after the function's name.
tkn *parsfunc(expr_reader *rd, const tkn_image &word) {
  const int32_t fcnno = function_number(rd, word.name);
  if (fcnno == INT32_MIN) pars_err_with(rd, MSG_UNKNOWN_FUNCTION, word.name);
  node_guard ng(rd->hdr, treegrow(rd, &word));
  ng.get()->tkn_id = 'F';
  ng.get()->fcnno = static_cast<int16_t>(fcnno);
  parsnext(rd);
  if (rd->token.kind == ')') {
    parsnext(rd);
    return ng.release();
  }
  arg_guard ag(rd->hdr);
  for (;;) {
    if (ag.count == EXPR_MAX_ARGS) pars_expr_err(rd, MSG_TOO_MANY_ARGS);
    ag.args[ag.count++] = parsexpr(rd);
    if (rd->token.kind == ',') {
      parsnext(rd);
    } else if (rd->token.kind == ')') {
      parsnext(rd);
      break;
    } else {
      pars_expr_err(rd, MSG_FUNCTION_ARG_ERROR);
    }
  }
  const auto bytes = static_cast<int32_t>(sizeof(tkn *) * static_cast<size_t>(ag.count));
  auto **array = static_cast<tkn **>(orvexsys_sizemalloc_exact(bytes, &rd->hdr->sys, nullptr));
  if (!array) pars_expr_err(rd, MSG_NO_MEMORY_PARSE);
  std::memcpy(array, ag.args, static_cast<size_t>(bytes));
  tkn *node = ng.get();
  node->args = array;
  node->nargs = static_cast<uint16_t>(ag.count);
  ag.count = 0;
  set_height(rd, node);
  return ng.release();
}

// Checks a built-in call's argument count (host calls take 0 to 200 arguments).
void validatefuncargs(expr_reader *rd, const tkn *node) {
  if (node->fcnno < 0) return;
  const builtin_arity a = builtin_args(node->fcnno);
  const char *name = funcnames[node->fcnno];
  if (a.min_args < 0) {
    char msg[64];
    std::snprintf(msg, sizeof msg, MSG_UNKNOWN_FUNCTION_NO, static_cast<int>(node->fcnno));
    pars_expr_err(rd, msg);
  }
  if (node->nargs < a.min_args) pars_err_with(rd, MSG_TOO_FEW_ARGS_OF, name, a.min_args);
  if (node->nargs > a.max_args) pars_err_with(rd, MSG_TOO_MANY_ARGS_OF, name, a.max_args);
}

// Number, symbol or function-call leaf.
tkn *parsleaf(expr_reader *rd) {
  if (rd->token.kind == 'N') {
    node_guard ng(rd->hdr, treegrow(rd, &rd->token));
    parsnext(rd); // may fail on the token after the number
    return ng.release();
  }
  if (rd->token.kind != 'S') pars_expr_err(rd, MSG_EXPECTING_OPERAND);
  const tkn_image word = rd->token;
  parsnext(rd);
  if (rd->token.kind != '(') return parssym(rd, word);
  node_guard ng(rd->hdr, parsfunc(rd, word));
  validatefuncargs(rd, ng.get());
  return ng.release();
}

// IF condition THEN expression ELSE expression; the current token is the IF.
tkn *parsif(expr_reader *rd) {
  const tkn_image image = rd->token;
  parsnext(rd);
  node_guard cond(rd->hdr, parsexpr(rd));
  if (rd->token.kind != 'I' || rd->token.sub_kind != 1) pars_expr_err(rd, MSG_THEN_MISSING);
  parsnext(rd);
  node_guard then_part(rd->hdr, parsexpr(rd));
  if (rd->token.kind != 'I' || rd->token.sub_kind != 2) pars_expr_err(rd, MSG_ELSE_MISSING);
  parsnext(rd);
  node_guard else_part(rd->hdr, parsexpr(rd));
  node_guard ng(rd->hdr, treegrow(rd, &image));
  tkn *node = ng.get();
  node->cond = cond.release();
  node->then_part = then_part.release();
  node->else_part = else_part.release();
  set_height(rd, node);
  return ng.release();
}

tkn *parsprimary(expr_reader *rd) {
  nesting_guard nesting(rd);
  switch (rd->token.kind) {
  case '(': {
    parsnext(rd);
    node_guard inner(rd->hdr, parsexpr(rd));
    if (rd->token.kind != ')') {
      if (rd->token.kind == 'S') pars_err_with(rd, MSG_CLOSING_PAREN_FOUND, rd->token.name);
      pars_expr_err(rd, MSG_CLOSING_PAREN);
    }
    parsnext(rd);
    return inner.release();
  }
  case '+':
  case '-':
  case '~': return parsoper(rd, nullptr);
  case 'I':
    if (rd->token.sub_kind != 0) pars_expr_err(rd, MSG_THEN_ELSE_WITHOUT_IF);
    return parsif(rd);
  default: return parsleaf(rd);
  }
}

// One primary, then every binary operator of strictly higher precedence than the given one.
tkn *parsrightexpr(expr_reader *rd, int32_t precedence) {
  node_guard result(rd->hdr, parsprimary(rd));
  while (okasbiop(rd->token) && opprecdn(rd->token) > precedence)
    result.reset(parsoper(rd, result.release()));
  return result.release();
}

} // namespace

tkn *parsexpr(expr_reader *rd) {
  node_guard result(rd->hdr, parsrightexpr(rd, 50));
  while (okasbiop(rd->token)) result.reset(parsoper(rd, result.release()));
  return result.release();
}
