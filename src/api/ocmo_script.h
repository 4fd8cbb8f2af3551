/* Deal scripts as a caller sees them: the typed script value cm_dataval, the script parameter
 * record OCMO_SCRIPT that says where a script's text is and which symbols and functions of the
 * caller it may name, and the handlers that answer for those symbols and functions. */
#ifndef OCMO_SCRIPT_H
#define OCMO_SCRIPT_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Value type codes of cm_dataval (position in the list of type names). */
#define CM_DATAVAL_NONE 0
#define CM_DATAVAL_PTR 1    /* untyped pointer (a pool's memory block) */
#define CM_DATAVAL_STRING 2
#define CM_DATAVAL_INT 3
#define CM_DATAVAL_DOUBLE 4
#define CM_DATAVAL_PIP 5    /* pointer to a pool record */

/* Script kinds (script_type). */
#define OCMO_SCRIPT_ANY 0
#define OCMO_SCRIPT_PREPAYMENT 1
#define OCMO_SCRIPT_ASSET_QUERY 2
#define OCMO_SCRIPT_PAYRULE 3

typedef struct cm_dataval {
  int32_t type; /* CM_DATAVAL_* */
  union {
    char *s;   /* STRING */
    int32_t i; /* INT */
    double d;  /* DOUBLE */
    void *p;   /* ptr, pip */
  } v;
  int32_t owned; /* 1 when the text belongs to the value */
} cm_dataval;

/* The caller's handlers: (deal handle, script handle, number of the symbol or function within the
 * caller's list, the symbol's extra word or the argument values, argument count, 0). A handler
 * answers by setting the script's result value with a DOUBLE or a STRING and returns anything
 * but -999; -999 says it did not handle the request. */
typedef int32_t (*ocmo_script_symhandler_t)(OCMO *handle, void *script, int32_t symno,
                                            int32_t extra, int32_t zero1, int32_t zero2);
typedef int32_t (*ocmo_script_funchandler_t)(OCMO *handle, void *script, int32_t fcnno,
                                             cm_dataval *args, int32_t nargs, int32_t zero);

typedef struct OCMO_SCRIPT {
  char *script_string;   /* the script text, or NULL */
  char *script_filename; /* a file holding the script, or NULL */
  char script_name[24];  /* when not empty, replaces the SCRIPT_NAME of the header */
  int32_t script_type;   /* required kind: OCMO_SCRIPT_* (0 any) */
  int32_t script_loose;  /* syntax before the headers: 1 LOOSE, 0 FORMAL */
  const char **script_symlist; /* the caller's symbol names as scripts write them */
  int32_t script_nsymlist;
  const char **script_funclist; /* the caller's function names */
  int32_t script_nfunclist;
  ocmo_script_symhandler_t script_symhandler;
  ocmo_script_funchandler_t script_funchandler;
  char **script_errmsgs; /* out: NULL-terminated messages of the last parse through the record */
  void *script_private;  /* two words: current record loaded; back pointer to the record */
} OCMO_SCRIPT;

/* The kind code of ocmo_make_struct and ocmo_free_struct for one OCMO_SCRIPT record (its name,
 * at most 23 characters, is the maker's argument). */
#define OCMO_STRUCT_SCRIPT 7

/* Parses the script the record names against the handle's deal: the script handle, or NULL when
 * the record was refused (see ocmo_errinfo) or the script had errors (in script_errmsgs). */
OCMO_API void *ocmo_parse_script(OCMO *handle, OCMO_SCRIPT *record);
/* Makes the parsed script the deal's prepayment script (the deal owns it from now on and frees the
 * one it replaces): 0; 1 for a NULL script handle or a script parsed with another handle (see
 * ocmo_errinfo). */
OCMO_API int32_t ocmo_set_prepay_script(OCMO *handle, void *script);
/* The deal's prepayment script, or NULL; with `detach` non-zero the deal forgets it and the
 * caller owns it (free it with ocmo_free_script_handle). */
OCMO_API void *ocmo_get_prepay_script(OCMO *handle, int32_t detach);
/* Runs the script once: 0 when it ran to its end, 1 when a statement failed (the error is in
 * ocmo_errinfo; the error callback is not called) or the script handle is NULL. The script's
 * result is in its result value. */
OCMO_API int32_t ocmo_eval_script(OCMO *handle, void *script);
/* Copies the value (a STRING's text too) into the script's result value; NULL clears it. 1 for a
 * NULL script handle, else 0. Each run clears the result value at its start. */
OCMO_API int32_t ocmo_set_script_retval(OCMO *handle, void *script, const cm_dataval *value);
/* Frees the script *script (nothing for NULL) and sets *script to NULL. */
OCMO_API void ocmo_free_script_handle(OCMO *handle, void **script);

#ifdef __cplusplus
}
#endif

#endif
