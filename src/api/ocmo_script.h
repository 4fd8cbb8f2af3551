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

#ifdef __cplusplus
}
#endif

#endif
