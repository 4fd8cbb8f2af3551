// The dispatch table of the function-argument parser and the forms that many argument types
// share: quoted and bare keywords of a list, failing (silently with must 0, with the type's own
// message with must 1), the parenthesis form and expression arguments. Internal to the parser.
#pragma once

#include <cstdint>
#include <span>

#include "deal/record/deal.h"

// Result of a handling that does not fit.
constexpr int32_t CMO_ARG_FAIL = -1;
inline bool cm_arg_failed(int32_t result) { return result == CMO_ARG_FAIL; }

// One argument type's handling: (deal, type, must, argument start) -> result.
using cmo_arg_handler = int32_t (*)(cmop deal, int32_t type, int must, char *start);
struct cmo_arg_case {
  int32_t type;
  cmo_arg_handler handle;
};

// The cases of each family, terminated by a {0, NULL} entry.
extern const cmo_arg_case cmo_arg_cases_items[];
extern const cmo_arg_case cmo_arg_cases_collateral[];

// The message of a group argument that names no group, shared by the item and collateral types.
constexpr const char *CMO_BAD_GROUP_MSG = "Bad GROUP name in expr";

// Keyword matching modes (parser/lexer/keywords.h).
constexpr int32_t CMO_KW_PREFIX = 0;
constexpr int32_t CMO_KW_WHOLE = 2;

// Fails: with must set raises the formatted message (fatal), then (or at once with must 0)
// returns CMO_ARG_FAIL.
__attribute__((format(printf, 3, 4))) int32_t cm_arg_fail(cmop deal, int must, const char *fmt,
                                                           ...);
// A quoted keyword of the table in the mode; the span from start through the closing quote is
// replaced by the code (or by map[code] when map is given). The code, or CMO_ARG_FAIL.
int32_t cm_arg_quoted_keyword(cmop deal, int must, char *start, const char *const *table,
                              int32_t mode, const int32_t *map = nullptr);
// The same without quotes.
int32_t cm_arg_bare_keyword(cmop deal, int must, char *start, const char *const *table,
                            int32_t mode, const int32_t *map = nullptr);
// The parenthesis form: parses the expression at the cursor into the table and replaces the
// span from start with "9632,<index>".
void cm_arg_paren_form(cmop deal, char *start);
// An expression argument: parses it into the table and replaces it with its index. Returns the
// index.
int32_t cm_arg_expr(cmop deal, char *start);
// Parses the expression at the cursor with the deal's front end (the cursor moves past it) and
// returns the handle; `terminator` asks for the terminator check of an expression argument.
char *cm_arg_parse_expr(cmop deal, int terminator);
// An optional "," followed by the type: CMO_ARG_FAIL when the type failed, 0 when no comma.
int32_t cm_arg_optional(cmop deal, int32_t type, int must);
// The quoted name at the cursor into the deal's scratch field; its full text.
const char *cm_arg_quoted_tmp_name(cmop deal);
// The current function's name ("" when none is set).
const char *cm_arg_fcn(cmop deal);
// Raises the fatal error that a type's handling needs a part of the engine that is not built yet.
int32_t cm_arg_unavailable(cmop deal, int32_t type, const char *what);
// Adds a block number to a block's set of blocks its coupon formula references.
void cm_add_block_ref(cmop deal, blkp blk, int32_t blockno);
// Reads the number written at `at` without moving the cursor.
int32_t cm_arg_number_at(cmop deal, char *at);
// The pool-symbol name of an ASSET attribute code (a position in cmo_pool_symnames), or "" for
// a code outside the list.
const char *cm_pool_symname(int32_t code);
// The name of COLL item `code` ("" outside the 77 items).
const char *cm_coll_symname(int32_t code);

// A keyword-only argument type: a quoted keyword of `list` in `mode`, mapped through `map` when
// given; the type gives `result`, or its own code when `result` is -1.
struct cmo_keyword_type {
  int32_t type;
  const char *const *list;
  int32_t mode;
  const int32_t *map;
  int32_t result;
};
// Handles `type` as the entry of `table` for it: its result, or CMO_ARG_FAIL when the keyword
// does not fit or the table has no entry for the type.
int32_t cm_arg_keyword_type(cmop deal, int32_t type, int must, char *start,
                            std::span<const cmo_keyword_type> table);
