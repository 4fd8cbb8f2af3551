// The records that every part of the expression language shares: the expression header that lies
// in front of a handle's kept text, the tree node, the tokenizer's reader, the evaluation context,
// the string table's operations, and the error routines with the traps they unwind to.
//
// The language's errors are thrown as `expr_error` and caught only by the public operations (each
// installs an `expr_trap`). Any other exception, such as a host's own error raised inside a
// callback, is never caught here and passes through unchanged.
#pragma once

#include <array>
#include <cstdint>

#include "expr/parseval.h"
#include "util/alloc.h"

struct orvexsys_hash_table;

// Bit value of expr_header::flags: an assignment is being passed to a host callback.
constexpr int16_t EXPR_FLAG_ASSIGN = 1;
// Relative tolerance of sums, differences and comparisons unless a host sets another.
constexpr double EXPR_DEFAULT_TOL = 1e-12;
// Longest word the tokenizer accepts.
constexpr int32_t EXPR_MAX_NAME = 29;
// Most arguments a function call can hold.
constexpr int32_t EXPR_MAX_ARGS = 200;
// Deepest nesting a formula may have: operands parsed one inside another, and levels of the
// tree. Parsing, evaluation, the optimiser, the analyses, the writer and the release all recurse
// once per level, a call level holding its argument values on the stack, so a bound well inside
// a thread's stack turns a formula nested beyond reason into a parse error instead of a stack
// overflow.
constexpr int32_t EXPR_MAX_DEPTH = 1000;

// The header of a parsed expression; the handle points just past it, at the kept text, and both
// share one zero-filled block. All the memory it owns goes through `sys`.
struct expr_header {
  struct tkn *root;      // root of the tree
  int32_t links;         // number of holders
  int32_t n_qwords_kept; // strings that survive from one evaluation to the next
  int32_t qword_slots;   // string entry blocks in `qwords` (in use plus reusable)
  int32_t n_qwords;      // strings currently in the table
  int16_t flags;         // EXPR_FLAG_ASSIGN; the other bits belong to the writing instance
  int16_t trap_depth;    // nesting depth of the active traps
  char **qwords;         // qword_slots string entry blocks (see qword_block_text)
  char *scratch;         // one string entry block for building string results, or NULL
  orvexsys_hash_table *qword_hash; // text -> index, or NULL for linear search
  void *sysp;                      // host context
  orvexsys sys;        // own context: expr_orvexsys_errdie, this header, the caller's hooks
  void *trap;          // the active trap (an expr_trap)
  double assign_value; // value being assigned while EXPR_FLAG_ASSIGN is set
  double tol;
  expr_noise_fcn noise_fcn;
  char *origexpr; // the expression this one was derived from, or NULL
  expr_err_callback err_callback;
  orvexsys_plain_errfcn pars_errfcn;
  int32_t warn_fcnno; // host function that receives warnings when positive
  char *errmsg;       // own copy, or ORVEX_OUT_OF_MEMORY_MSG
  char *host_text;    // used by the writing instance only
  char **arg_texts;   // used by the writing instance only
};

inline expr_header *expr_header_of(exprp handle) {
  return reinterpret_cast<expr_header *>(handle) - 1;
}
inline exprp expr_handle_of(expr_header *hdr) { return reinterpret_cast<exprp>(hdr + 1); }

// A tree node. Kinds (tkn_id): 'N' number or qword, 'S' symbol, 'F' function call, 'I' IF,
// '+' '-' '*' '/' '^' arithmetic, '<' '>' 'L' (<=) 'G' (>=) 'e' (==) 'n' (<>) comparisons,
// '&' AND, '|' OR, '~' NOT, '=' assignment. Every child belongs to its parent.
struct tkn {
  char tkn_id;
  uint8_t if_kind; // token sub-kind of 'I': 0 IF, 1 THEN, 2 ELSE (only 0 reaches a tree)
  uint16_t nargs;  // F: argument count
  uint32_t pos;    // 0-based position of the token's first character
  int32_t symno;   // S: index in the host symbol-name list
  int16_t fcnno;   // F: 0..61 built-in, negative: ~index in the host function-name list
  uint16_t height; // levels of the subtree from this node down, as the parser counted them
  double value;    // N
  tkn *left;       // operators: left operand (the only one of a unary operator)
  tkn *right;      // operators: right operand, NULL when unary
  tkn *cond;       // I: condition
  tkn *then_part;  // I
  tkn *else_part;  // I
  tkn **args;      // F: nargs argument nodes, NULL when there are none
};

// A token as the tokenizer leaves it. Kinds beyond the node kinds: '(' ')' ',' ';' punctuation,
// 'E' end of text or a character that starts no token, '.' a stray second point, '!' no token.
struct tkn_image {
  char kind;
  uint8_t sub_kind;
  uint32_t pos;
  double value;
  char name[EXPR_MAX_NAME + 1];
};

// The tokenizer's state, one per parse.
struct expr_reader {
  int32_t read_index; // next character to read; -1 once the end of the text was reached
  int32_t prev_pos;   // start of the previous token
  int32_t cur_pos;    // start of the current token
  uint8_t peeked;     // the current character was read but not consumed
  char cur_char;
  tkn_image token; // the current token
  const char *text;
  const char *const *symnames;
  const char *const *fcnnames;
  char *errmsg; // copy through the header's sys
  expr_header *hdr;
  int32_t depth; // operands being parsed one inside another (see EXPR_MAX_DEPTH)
};

struct expr_evalctx;
using expr_evaluator = double (*)(expr_evalctx *ctx, tkn *node);

// One evaluation (or one optimisation) of an expression.
struct expr_evalctx {
  void *cbarg; // first argument of the host callbacks
  expr_header *hdr;
  expr_sym_callback sym_callback;
  expr_fcn_callback fcn_callback;
  const char *optimizable;             // optimiser only: a byte per host function number
  expr_fcn_callback optimizable_check; // optimiser only
  char *out_text;                      // used by the writing instance only
};

// The language's own error: the message is already in the header (or the reader) when thrown.
struct expr_error {};

// A trap on one expression, installed by each public operation for its duration: errors raised
// below it are thrown as expr_error and caught by that operation. Restores the previous trap on
// every way out.
class expr_trap {
public:
  explicit expr_trap(expr_header *hdr)
      : hdr_(hdr), saved_depth_(hdr->trap_depth), saved_trap_(hdr->trap) {
    ++hdr->trap_depth;
    hdr->trap = this;
  }
  ~expr_trap() {
    hdr_->trap_depth = saved_depth_;
    hdr_->trap = saved_depth_ > 0 ? saved_trap_ : nullptr;
  }
  expr_trap(const expr_trap &) = delete;
  expr_trap &operator=(const expr_trap &) = delete;

private:
  expr_header *hdr_;
  int16_t saved_depth_;
  void *saved_trap_;
};

// ---- Error routines (they do not return) ----

[[noreturn]] void pars_expr_err(expr_reader *rd, const char *message);
[[noreturn]] void eval_expr_err(expr_evalctx *ctx, const char *message);
// Stores the message as the header's current error and throws; used by every routine that has
// the header but no reader or context at hand.
[[noreturn]] void expr_header_err(expr_header *hdr, const char *message);
// The error function of the header's sys (an allocation through it failed).
void expr_orvexsys_errdie(void *hdr, const char *message);
// Tells the host about a failed public operation: err_callback, else pars_errfcn, else nothing.
void expr_err_handler(exprp handle, expr_header *hdr);
// Copies a message into a caller's buffer of EXPR_MSG_MAX + 1 bytes, cut there.
void expr_copy_msg(char *buffer, const char *message);

// ---- String table (qwords) ----

// A string entry block is a uint32 capacity followed by the NUL-terminated text.
inline char *qword_block_text(char *block) { return block + sizeof(uint32_t); }
uint32_t qword_block_capacity(const char *block);

// The double that stands for the string of table index i.
inline double qword_of_index(int32_t i) { return (4.496e8 + i) * 1e-31; }
// The table index a double stands for, or -1 when it is a plain number.
int32_t qword_index(const expr_header *hdr, double value);

int32_t qword2int(expr_header *hdr, const char *text, int32_t add, int32_t blank_insensitive);
double qword2num(expr_header *hdr, const char *text, int32_t mode);
char *num2qword(const expr_header *hdr, double value);
// Drops the strings from index n on (out of the hash table too); their blocks stay for reuse.
void qword_truncate(expr_header *hdr, int32_t n);
// The text area of the scratch block, grown to hold at least `length` characters.
char *qword_scratch(expr_header *hdr, int32_t length);
void qword_hash_build(expr_header *hdr);
void qword_hash_free(expr_header *hdr);
// Releases every string entry block, the slot array, the scratch block and the hash table.
void qword_free_all(expr_header *hdr);

// ---- Reader, parser, evaluator ----

void nxtcharinit(expr_reader *rd, const char *text);
void parsnext(expr_reader *rd);
tkn *treegrow(expr_reader *rd, const tkn_image *image);
tkn *parsexpr(expr_reader *rd);

// Frees a subtree depth first and clears the slot.
void freeexpr(expr_header *hdr, tkn **slot);
// Frees everything the header owns and the expression block itself.
void free_exprp(expr_header *hdr);

extern const std::array<expr_evaluator, 128> evaluators;
inline double eval_node(expr_evalctx *ctx, tkn *node) {
  return evaluators[static_cast<unsigned char>(node->tkn_id) & 127](ctx, node);
}
double safdiv(double a, double b, double default_value);
// a op b as plain evaluation computes it, through the main instance's evaluators (so a zero
// divisor gives 0 as it does when evaluated).
double expr_eval_binary(expr_evalctx *ctx, char op, double a, double b);
double evalassign(expr_evalctx *ctx, tkn *target, double value);
double eval_func(expr_evalctx *ctx, tkn *node);
// Prepares an evaluation or optimisation start: sysp stored, temporary strings dropped, flags
// cleared.
void expr_eval_start(expr_header *hdr, void *sysp);
// One trapped evaluation of a handle, the body of both instances' eval_expr_full: a NULL handle
// copies and reports MSG_NULL_EXPR; otherwise `start` prepares the header and `node` evaluates
// the root under the trap; the language's error copies the message, runs the error handler and
// gives default_value. The instances differ only in their start and their node evaluator.
double expr_eval_trapped(void *sysp, exprp handle, expr_sym_callback sym_callback,
                         expr_fcn_callback fcn_callback, int32_t pass_handle,
                         expr_err_callback err_callback, char *errmsg, double default_value,
                         void (*start)(expr_header *, void *),
                         double (*node)(expr_evalctx *, tkn *));

// ---- Built-in functions ----

constexpr int32_t EXPR_N_BUILTINS = 62;
// The built-in names, NULL-terminated; the index is the function number.
extern const std::array<const char *, EXPR_N_BUILTINS + 1> funcnames;
constexpr int16_t BUILTIN_MOVAVG = 31;
constexpr int16_t BUILTIN_ERRDIE = 45;
constexpr int16_t BUILTIN_INT = 21;
// The argument bounds of a built-in; min_args -1 means that the function cannot be called.
struct builtin_arity {
  int16_t min_args;
  int16_t max_args;
};
builtin_arity builtin_args(int32_t fcnno);
double eval_builtin(expr_evalctx *ctx, tkn *node, double *args, int32_t nargs);
