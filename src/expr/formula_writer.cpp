// The writing mode of the second instance: evaluators that append each node's formula text to the
// context's out_text while they compute the node's value, so that a tree parsed from a deal file
// can be written back as text the parser reads again. Operators are written fully bracketed;
// symbols and host functions are written by the host, which knows their names, into the header's
// host_text.
//
// Every text is bounded by the size of the buffer it goes to: a text that does not fit fails the
// write rather than being cut, since a cut formula reads as another formula.
#include <array>
#include <cstdio>
#include <cstring>

#include "expr/expr_handle.h"
#include "expr/expr_messages.h"
#include "expr/second_instance_eval.h"
#include "util/restore_on_exit.h"

namespace {

// Appends n characters of text at the end of the current buffer.
void append_n(expr_evalctx *ctx, const char *text, size_t n) {
  expr_writectx *w = expr_writectx_of(ctx);
  const auto size = static_cast<size_t>(w->out_size);
  const size_t used = strnlen(ctx->out_text, size);
  if (used + n >= size) {
    w->overflowed = true;
    char msg[100];
    std::snprintf(msg, sizeof msg, MSG_WRITE_TOO_LONG, static_cast<int>(w->out_size - 1));
    eval_expr_err(ctx, msg);
  }
  std::memcpy(ctx->out_text + used, text, n);
  ctx->out_text[used + n] = '\0';
}

void append(expr_evalctx *ctx, const char *text) { append_n(ctx, text, std::strlen(text)); }

// A zero-filled buffer of the writing mode, allocated and released through the header's sys.
class text_buffer {
public:
  text_buffer(expr_header *hdr, int32_t size)
      : hdr_(hdr), size_(size),
        text_(static_cast<char *>(orvexsys_sizemalloc_exact(size, &hdr->sys, nullptr))) {}
  ~text_buffer() { orvexsys_free(text_, size_, &hdr_->sys); }
  text_buffer(const text_buffer &) = delete;
  text_buffer &operator=(const text_buffer &) = delete;
  char *text() const { return text_; }
  int32_t size() const { return size_; }

private:
  expr_header *hdr_;
  int32_t size_;
  char *text_;
};

// The argument texts of one call: an array of buffers of EXPR_ARG_TEXT_SIZE, which is what a
// host reads through arg_texts.
class arg_text_set {
public:
  arg_text_set(expr_header *hdr, int32_t count)
      : hdr_(hdr), count_(count > 0 ? count : 1),
        texts_(static_cast<char **>(orvexsys_sizemalloc_exact(
            static_cast<int32_t>(sizeof(char *)) * count_, &hdr->sys, nullptr))) {}
  ~arg_text_set() {
    for (int32_t i = 0; i < count_; ++i)
      if (texts_[i]) orvexsys_free(texts_[i], EXPR_ARG_TEXT_SIZE, &hdr_->sys);
    orvexsys_free(texts_, static_cast<int32_t>(sizeof(char *)) * count_, &hdr_->sys);
  }
  arg_text_set(const arg_text_set &) = delete;
  arg_text_set &operator=(const arg_text_set &) = delete;
  char *add(int32_t i) {
    texts_[i] =
        static_cast<char *>(orvexsys_sizemalloc_exact(EXPR_ARG_TEXT_SIZE, &hdr_->sys, nullptr));
    return texts_[i];
  }
  char **array() const { return texts_; }

private:
  expr_header *hdr_;
  int32_t count_;
  char **texts_;
};

// Makes another buffer the one written to, for the lifetime of the scope.
class out_text_scope {
public:
  out_text_scope(expr_evalctx *ctx, char *text, int32_t size)
      : w_(expr_writectx_of(ctx)), saved_text_(ctx->out_text), saved_size_(w_->out_size) {
    w_->ctx.out_text = text;
    w_->out_size = size;
  }
  ~out_text_scope() {
    w_->ctx.out_text = saved_text_;
    w_->out_size = saved_size_;
  }
  out_text_scope(const out_text_scope &) = delete;
  out_text_scope &operator=(const out_text_scope &) = delete;

private:
  expr_writectx *w_;
  char *saved_text_;
  int32_t saved_size_;
};

// Sets host_text and arg_texts for the duration of one host callback.
class host_text_scope {
public:
  host_text_scope(expr_header *hdr, char *text, char **args) : hdr_(hdr) {
    hdr->host_text = text;
    hdr->arg_texts = args;
  }
  ~host_text_scope() {
    hdr_->host_text = nullptr;
    hdr_->arg_texts = nullptr;
  }
  host_text_scope(const host_text_scope &) = delete;
  host_text_scope &operator=(const host_text_scope &) = delete;

private:
  expr_header *hdr_;
};

// Appends what the host left in host_text, when the host kept the writing mode. The text is
// read no further than its buffer, whether the host ended it or not.
void append_host_text(expr_evalctx *ctx, const text_buffer &buffer) {
  if (ctx->hdr->flags != EXPR_FLAGS_WRITING) return;
  append_n(ctx, buffer.text(), strnlen(buffer.text(), static_cast<size_t>(buffer.size() - 1)));
}

double write_bad(expr_evalctx *ctx, tkn *) { eval_expr_err(ctx, MSG_BAD_NODE); }

double write_num(expr_evalctx *ctx, tkn *node) {
  if (const char *text = num2qword(ctx->hdr, node->value)) {
    append(ctx, "\"");
    append(ctx, text);
    append(ctx, "\"");
  } else {
    char number[40];
    std::snprintf(number, sizeof number, "%.12g", node->value);
    append(ctx, number);
  }
  return node->value;
}

double write_sym(expr_evalctx *ctx, tkn *node) {
  if (!ctx->sym_callback) eval_expr_err(ctx, MSG_BAD_NODE);
  expr_header *hdr = ctx->hdr;
  text_buffer host_text(hdr, EXPR_HOST_TEXT_SIZE);
  double value = 0;
  {
    host_text_scope scope(hdr, host_text.text(), nullptr);
    value = ctx->sym_callback(ctx->cbarg, node->symno & 0xFFFF, 0);
  }
  append_host_text(ctx, host_text);
  return value;
}

// An operand of a binary operator. The parser reads the ELSE part of an IF as far as the
// expression goes, so an IF written as a left operand is bracketed: unbracketed, the operator
// after it would be read into its ELSE part.
double write_left_operand(expr_evalctx *ctx, tkn *node) {
  if (node->tkn_id != 'I') return eval_bo::eval_node(ctx, node);
  append(ctx, "(");
  const double value = eval_bo::eval_node(ctx, node);
  append(ctx, ")");
  return value;
}

// The operator texts of binary nodes, by kind.
constexpr std::array<const char *, 128> make_binary_texts() {
  std::array<const char *, 128> t{};
  t['+'] = " + ";
  t['-'] = " - ";
  t['*'] = " * ";
  t['/'] = " / ";
  t['^'] = " ^ ";
  t['<'] = " LT ";
  t['>'] = " GT ";
  t['L'] = " LE ";
  t['G'] = " GE ";
  t['n'] = " NE ";
  t['e'] = " eq ";
  t['&'] = " AND ";
  t['|'] = " OR ";
  t['='] = " := ";
  return t;
}
constexpr std::array<const char *, 128> binary_texts = make_binary_texts();

// The value of a written binary node. Sums and differences are plain (no string joining, no
// tolerance snap); AND and OR have evaluated both operands; an assignment stores nothing.
double binary_value(expr_evalctx *ctx, char op, double a, double b) {
  switch (op) {
  case '+': return a + b;
  case '-': return a - b;
  case '&': return a != 0 && b != 0 ? 1 : 0;
  case '|': return a != 0 || b != 0 ? 1 : 0;
  case '=': return b;
  default: return expr_eval_binary(ctx, op, a, b);
  }
}

// A unary minus "-(" L ")"; a unary plus likewise "+(" L ")", which reads back as the same node.
double write_unary(expr_evalctx *ctx, tkn *node) {
  if (node->tkn_id != '+' && node->tkn_id != '-') eval_expr_err(ctx, MSG_BAD_NODE);
  const bool minus = node->tkn_id == '-';
  append(ctx, minus ? "-(" : "+(");
  const double a = eval_bo::eval_node(ctx, node->left);
  append(ctx, ")");
  return minus ? -a : a;
}

double write_binary(expr_evalctx *ctx, tkn *node) {
  if (!node->right) return write_unary(ctx, node);
  const char op = node->tkn_id;
  append(ctx, "(");
  const double a = write_left_operand(ctx, node->left);
  append(ctx, binary_texts[static_cast<unsigned char>(op)]);
  const double b = eval_bo::eval_node(ctx, node->right);
  append(ctx, ")");
  return binary_value(ctx, op, a, b);
}

double write_not(expr_evalctx *ctx, tkn *node) {
  append(ctx, " NOT (");
  const double a = eval_bo::eval_node(ctx, node->left);
  append(ctx, ")");
  return a == 0 ? 1 : 0;
}

double write_if(expr_evalctx *ctx, tkn *node) {
  append(ctx, " IF ");
  const double c = eval_bo::eval_node(ctx, node->cond);
  append(ctx, " THEN ");
  const double t = eval_bo::eval_node(ctx, node->then_part);
  append(ctx, " ELSE ");
  const double e = eval_bo::eval_node(ctx, node->else_part);
  return c != 0 ? t : e;
}

// "NAME(" the argument texts separated by "," ")", then the built-in's value. The built-in runs
// with the writing mode off: the callbacks it makes itself (MOVAVG's earlier periods, the MINMAX
// warning) are plain calls whose text is no part of the formula, and a host that writes in the
// writing mode has no host_text for them.
double write_builtin(expr_evalctx *ctx, tkn *node, double *args, const arg_text_set &texts) {
  append(ctx, funcnames[static_cast<size_t>(node->fcnno)]);
  append(ctx, "(");
  for (int32_t i = 0; i < node->nargs; ++i) {
    if (i > 0) append(ctx, ",");
    append(ctx, texts.array()[i]);
  }
  append(ctx, ")");
  const cm_restore_on_exit<int16_t> plain(ctx->hdr->flags, 0);
  return eval_builtin(ctx, node, args, node->nargs);
}

// The host writes the call's text. Its buffer holds EXPR_HOST_TEXT_SIZE - 1 characters of the
// host's own besides the argument texts, so a host that writes its name and the argument texts
// cannot run past it however long they are.
double write_host_call(expr_evalctx *ctx, tkn *node, double *args, const arg_text_set &texts) {
  if (!ctx->fcn_callback) eval_expr_err(ctx, MSG_BAD_NODE);
  int32_t size = EXPR_HOST_TEXT_SIZE;
  for (int32_t i = 0; i < node->nargs; ++i)
    size += static_cast<int32_t>(std::strlen(texts.array()[i])) + 1;
  expr_header *hdr = ctx->hdr;
  text_buffer host_text(hdr, size);
  double value = 0;
  {
    host_text_scope scope(hdr, host_text.text(), texts.array());
    value = ctx->fcn_callback(ctx->cbarg, ~node->fcnno, args, node->nargs, 0, 0);
  }
  append_host_text(ctx, host_text);
  return value;
}

// Each argument is written into a buffer of its own while its value is computed; the call's
// text is put together from them afterwards.
double write_func(expr_evalctx *ctx, tkn *node) {
  double args[EXPR_MAX_ARGS];
  args[0] = 0;
  arg_text_set texts(ctx->hdr, node->nargs);
  for (int32_t i = 0; i < node->nargs; ++i) {
    out_text_scope scope(ctx, texts.add(i), EXPR_ARG_TEXT_SIZE);
    args[i] = eval_bo::eval_node(ctx, node->args[i]);
  }
  if (node->fcnno >= 0) return write_builtin(ctx, node, args, texts);
  return write_host_call(ctx, node, args, texts);
}

constexpr std::array<expr_evaluator, 128> make_write_evaluators() {
  std::array<expr_evaluator, 128> t{};
  for (auto &e : t) e = write_bad;
  t['N'] = write_num;
  t['S'] = write_sym;
  t['F'] = write_func;
  t['I'] = write_if;
  t['~'] = write_not;
  for (size_t k = 0; k < t.size(); ++k)
    if (binary_texts[k]) t[k] = write_binary;
  return t;
}

} // namespace

namespace eval_bo {
extern const std::array<expr_evaluator, 128> write_evaluators = make_write_evaluators();
} // namespace eval_bo
