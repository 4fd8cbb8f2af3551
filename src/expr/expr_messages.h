// The message texts of the expression language, each defined once so that an exact text is easy
// to find and to test. Texts with a printf placeholder are formats; the rest are used as they are.
#pragma once

#include <cstdint>

// Longest message the language hands to a caller's buffer; longer texts are cut there. Callers
// pass buffers of EXPR_MSG_MAX + 1 bytes.
constexpr int32_t EXPR_MSG_MAX = 2000;

// Tokenizer.
inline constexpr const char MSG_NO_MEMORY_PARSE[] = "Insufficient memory to parse user formula";
inline constexpr const char MSG_BAD_POWER_NOTATION[] = "Bad power of 10 notation";
inline constexpr const char MSG_BAD_DECIMAL_POINT[] = "Bad use of decimal point";
// The width pads and the precision cuts, so the quoted piece is always 20 characters: "abc" comes
// out followed by 17 blanks. At most 20 bytes of the argument are read, so it can point into the
// middle of a longer text.
inline constexpr const char MSG_BAD_SYMBOL_AFTER_NUMBER[] = "Bad symbol after number: %-20.20s";
inline constexpr const char MSG_POWER_TOO_LARGE[] = "Power-of-10 too large";
inline constexpr const char MSG_TOO_GREAT_POWER[] = "Too great a power of 10";
inline constexpr const char MSG_MISSING_STRING_QUOTE[] = "Missing closing quote of a string";
inline constexpr const char MSG_MISSING_CHAR_QUOTE[] = "Missing closing quote of a char";
// Takes the string first, then an int. The %s has no precision, so the format puts no limit on the
// name; the dots are printed even after a short one.
inline constexpr const char MSG_SYMBOL_TOO_LONG[] =
    "Symbol variable  %s... is too long for expression (max size=%d)";
inline constexpr const char MSG_TOO_MANY_STRINGS[] = "Limit on # of strings exceeded - %d";

// Parser.
inline constexpr const char MSG_CLOSING_PAREN_FOUND[] =
    "Expecting a closing right parenthesis but found the \"%s\" character";
inline constexpr const char MSG_CLOSING_PAREN[] = "Expecting a closing right parenthesis";
inline constexpr const char MSG_THEN_ELSE_WITHOUT_IF[] =
    "THEN or ELSE keyword does not belong to an IF";
inline constexpr const char MSG_THEN_MISSING[] = "THEN keyword is missing";
// The formula writer puts out both THEN and ELSE for each IF node, so text it produces carries
// both keywords.
inline constexpr const char MSG_ELSE_MISSING[] = "ELSE keyword is missing";
inline constexpr const char MSG_EXPECTING_OPERAND[] = "Expecting a number, symbolname, or function";
// The blank at the end belongs to the text, here and in MSG_UNKNOWN_FUNCTION; an exact comparison
// has to include it.
inline constexpr const char MSG_UNKNOWN_SYMBOL[] = "Unknown symbol variable %s ";
inline constexpr const char MSG_FUNCTION_AS_SYMBOL[] =
    "Function %s cannot be used as a symbol variable";
inline constexpr const char MSG_UNKNOWN_FUNCTION[] = "Unknown function %s ";
inline constexpr const char MSG_FUNCTION_ARG_ERROR[] = "Function argument error";
// The formula writer's write_func fills an array of EXPR_MAX_ARGS values without counting, so a
// call node must not hold more arguments than that.
inline constexpr const char MSG_TOO_MANY_ARGS[] = "Too many function args";
// The function name comes first and the int limit second, as in MSG_TOO_MANY_ARGS_OF.
inline constexpr const char MSG_TOO_FEW_ARGS_OF[] = "PARSFUNC: func %s need at least %d args";
inline constexpr const char MSG_TOO_MANY_ARGS_OF[] = "PARSFUNC: func %s can have at most %d args";
inline constexpr const char MSG_UNKNOWN_FUNCTION_NO[] = "PARSFUNC: unknown function %d";
inline constexpr const char MSG_NESTED_TOO_DEEPLY[] = "Formula nested too deeply (max depth=%d)";
inline constexpr const char MSG_BAD_ASSIGNMENT[] =
    "Invalid use of assignment op :=, left tkn must be user symbol/function";

// Evaluator and built-in functions.
inline constexpr const char MSG_NEGATIVE_POWER[] = "Negative number raised to a power";
inline constexpr const char MSG_ASSIGN_BAD_FUNCTION[] = "EVALASSIGN: bad tknfun_type";
inline constexpr const char MSG_ASSIGN_BAD_NODE[] = "EVALASSIGN: bad tkn_id";
// The formula writer raises this for a node kind it has no evaluator for, for a one-operand node
// other than + or -, and also when a symbol or host function has to be written but its callback is
// null.
inline constexpr const char MSG_BAD_NODE[] = "Bad symbol/number/func code";
inline constexpr const char MSG_ACOS_RANGE[] = "ACOS only valid between 1 & -1 ";
inline constexpr const char MSG_ASIN_RANGE[] = "ASIN only valid between 1 & -1 ";
inline constexpr const char MSG_LOG_NEGATIVE[] = "LOG of negative val";
inline constexpr const char MSG_LOG10_NEGATIVE[] = "LOG10 of negative val";
inline constexpr const char MSG_SQRT_NEGATIVE[] = "SQRT of negative val";
inline constexpr const char MSG_BAD_FUNCTION_CODE[] = "Bad function code#";
inline constexpr const char MSG_STRLPAD_NOT_STRING[] = "First arg to STRLPAD must be a string";
// The limit is spelled out in the text, not passed in, so changing it means changing this line as
// well.
inline constexpr const char MSG_DECIMAL_PRECISION[] =
    "precision arg to DECIMAL cannot be greater than 30";
inline constexpr const char MSG_STR2NUM_NOT_STRING[] = "arg to STR2NUM must be a string";
inline constexpr const char MSG_SUBSTR_NOT_STRING[] = "third arg to SUBSTR must be string";
inline constexpr const char MSG_FNPATH_NOT_STRING[] = "arg to FNPATH must be a string";
inline constexpr const char MSG_FNBODY_NOT_STRING[] = "arg to FNBODY must be a string";
inline constexpr const char MSG_FNEXT_NOT_STRING[] = "arg to FNEXT must be a string";
inline constexpr const char MSG_ERRDIE_NOT_STRING[] = "arg to ERRDIE must be a string";
inline constexpr const char MSG_LOCATE_NOT_STRING[] = "first 2 args to LOCATE must be string";
inline constexpr const char MSG_STRLEN_NOT_STRING[] = "arg to STRLEN must be a string";
inline constexpr const char MSG_CDATE_NOT_STRING[] = "arg to CDATE must be a string";
inline constexpr const char MSG_MOVAVG_NOT_SYMBOL[] = "MOVAVG 1st arg not a symbol";
inline constexpr const char MSG_MOVAVG_COUNT[] = "MOVAVG 2nd arg < 0";
// The # stands before the percent sign, so it is printed as it is and is not a printf flag: 2
// gives "Arg #2".
inline constexpr const char MSG_RATECONV_FREQUENCY[] =
    "RATECONV: Arg #%d is expected to be frequency per year";
// A floor of 5 and a cap of 3 print as 5.000000 and 3.000000. A %f can take up to 317 characters
// for the largest doubles, so the whole text can reach 67 + 2 * 317 + 200 = 901 characters, still
// within EXPR_MSG_MAX.
inline constexpr const char MSG_MINMAX_WARNING[] =
    "Inconsistent MINMAX parameters - floor (%f) > cap (%f) - in expression %.200s";
// A frequency above 12 would make NEXT_PAYDATE step by 0 months and never end.
inline constexpr const char MSG_NEXT_PAYDATE_FREQUENCY[] =
    "NEXT_PAYDATE: frequency %d is above 12 payments per year";

// Interface.
inline constexpr const char MSG_NULL_IN_STRING[] = "NULL in_string";
// Used by pars_expr_full as the fallback when a parse fails and the reader holds no message of its
// own.
inline constexpr const char MSG_PARSING_ERROR[] = "parsing error in expr";
// With a null handle there is no header to keep a message or callback, so expr_eval_trapped copies
// this text straight to the caller's buffer, passes it to the error callback given in the call, if
// there is one, and returns the default value.
inline constexpr const char MSG_NULL_EXPR[] = "NULL expr";

// Analysis.
inline constexpr const char MSG_LINEAR_BAD_TOKEN[] = "LINEAREXPR: bad token id = %c";

// Second instance: formula writer and balance-order analysis.
inline constexpr const char MSG_WRITE_TOO_LONG[] =
    "EXPR_WRITE: formula text does not fit in %d characters";
inline constexpr const char MSG_POWER_SCALES[] =
    "both side of ^ operator must not scale with asset balance";
