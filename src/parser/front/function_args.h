// The function-argument parser: before a deal formula is parsed, every argument of a deal
// function is checked against the argument type the function declares and rewritten in place in
// the record text (item names become item numbers, quoted keywords their codes, nested
// expressions an index into the deal's argument-expression table), while the deal records what
// the formulas will need.
//
// Argument types are int codes 1 to 128; the handling of each is a case of one dispatch table
// (parser/front/arg_types.h), filled by the deal-item types (arg_types_items.cpp), the collateral,
// valuation and utility types (arg_types_collateral.cpp) and the symbol-variable types
// (arg_types_symvars.cpp), a later family's entry replacing an earlier one.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// An argument rewritten as this number, a comma and an index refers to arg_expr_tab[index].
constexpr int32_t ARG_EXPR_REF = 9632;
// The CONTRIBUTED_AMT keyword of LOAN, POOL and ASSET.
constexpr int32_t ARG_CONTRIBUTED_AMT = 9635;
// The result that stops rewriting: the caller scans the remaining arguments itself.
constexpr int32_t CMO_ARGS_STOP = 30;

// Reads the argument of type `argtype` at the cursor (some types read several), rewrites it and
// leaves the cursor after it. Returns the type of the next argument, 0 when ")" must follow, 30
// to stop rewriting, or -1 when the argument does not fit and `must` is 0 (cursor back at the
// argument start; text rewritten before the failure stays).
int32_t cm_pars_args(cmop deal, int32_t argtype, int must);

// Replaces the text from start up to end (exclusive) with the len bytes of text: a shorter
// replacement is padded with blanks, a longer one moves the tail. Inside the record buffer the
// as-read copy changes alike, and a record that would reach 16383 characters is the fatal
// "Record too long for expression replacement". The cursor is not moved.
void cm_pars_replace_tknp(cmop deal, char *start, char *end, const char *text, int32_t len);
// Replaces the text from start up to *endp with value in decimal; *endp ends after the digits.
void cm_replace_arg(cmop deal, char *start, char **endp, int32_t value);

// (first - 'A') * 26 + (second - 'A') for two or more characters, else 0.
int32_t cm_state_chars_to_int(const char *s);
// Reads a quoted two-letter state code and rewrites it as its number.
void cm_pars_state_arg(cmop deal);
// After the attribute ID of LOAN: records the identifier the formula compares with (the cursor
// is left where it was).
void cm_add_to_vref_loan_ids(cmop deal);
// Records an index that a block's coupon formula references.
void cm_set_block_coupon_formula_indextype(cmop deal, blkp blk, int32_t indexno,
                                           const char *subname);

// Adds an expression handle to the deal's argument-expression table; returns its index (from 1).
int32_t cm_add_arg_expr(cmop deal, char *expr);
