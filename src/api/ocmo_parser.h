/* Keyword-level access to a deal's record reader: open a deal-language file (or none) as a
 * numbered parser, step through it record by record, and parse one typed item at a time at a
 * cursor. A parser is one of the deal's ten saved reader states; each call installs it in the
 * deal's reader, runs one primitive of the deal language and parks it again. */
#ifndef OCMO_PARSER_H
#define OCMO_PARSER_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The caller's parser error callback: (handle, record number, column, file name, text1, text2,
 * text3). A parse error gives the three parts of its message; any other error its message and
 * two empty texts. The return value is not used. */
typedef int32_t (*ocmo_parser_errfcn_t)(OCMO *handle, int32_t recno, int32_t column,
                                        char *fname, char *text1, char *text2, char *text3);

/* The callbacks of an EXPR EVAL request, as the expression language calls them:
 * (callback argument, symbol number, periods back) and (callback argument, function number,
 * argument values, argument count, 0, 0). */
typedef double (*ocmo_parser_symfcn_t)(void *cbarg, int32_t symno, int32_t periods_back);
typedef double (*ocmo_parser_userfcn_t)(void *cbarg, int32_t fcnno, double *args, int32_t nargs,
                                        int32_t zero1, int32_t zero2);

/* The request record of the keyword EXPR, passed to ocmo_parser in place of a command text. */
typedef struct OCMO_PARSER_EXPR {
  char pe_command[12];        /* "EXPR PARS", "EXPR EVAL" or "EXPR FREE" */
  void *pe_expr;              /* the handle PARS gave: EVAL evaluates it, FREE releases it */
  const char **pe_symnames;   /* symbol names for PARS, or NULL for the deal's own */
  const char **pe_fcnnames;   /* function names for PARS, or NULL for the deal's own */
  ocmo_parser_symfcn_t pe_symfcn;   /* symbol values for EVAL, or NULL for the deal's */
  ocmo_parser_userfcn_t pe_userfcn; /* function values for EVAL, or NULL for the deal's */
} OCMO_PARSER_EXPR;

/* Opens the file (NULL: no file, for parsing the caller's texts) with records of at most
 * `maxreclen` characters: the parser number 0-9; -1 when all ten slots are taken, -2 when the file
 * cannot be opened. */
OCMO_API int32_t ocmo_parser_open(OCMO *handle, const char *fname, int32_t maxreclen,
                                  ocmo_parser_errfcn_t errfcn);
/* Closes parser `number` (0-9); a negative number closes every slot and releases the table.
 * 0; -1 when the call failed. */
OCMO_API int32_t ocmo_parser_close(OCMO *handle, int32_t number);
/* Sets the parser's file to the byte offset from its start: 0; -2 when the parser has no file;
 * -1 when the call failed. Text already read ahead is kept. */
OCMO_API int32_t ocmo_parser_fseek(OCMO *handle, int32_t number, long offset);
/* Runs one keyword (the command text, or for EXPR an OCMO_PARSER_EXPR record) at *cursor (NULL:
 * the parser's own cursor), leaving *cursor after what was parsed. Returns the result, valid until
 * the next call on the parser, or NULL on an error or for no open parser. The two trailing
 * arguments are not used; pass 0. */
OCMO_API void *ocmo_parser(OCMO *handle, int32_t number, char **cursor, char *command,
                           int32_t unused1, int32_t unused2);

#ifdef __cplusplus
}
#endif

#endif
