// The keywords of the public parser access: the table of keywords that one ocmo_parser call
// runs at the deal's reader cursor, and the expression requests of EXPR.
#pragma once

#include "deal/record/deal.h"

// What one keyword works with: the deal whose reader holds the parser's state, the parser's
// 200-byte work area (which holds the command word on entry and most results on return), the
// command text as the caller passed it and the argument (the command's text after its word).
struct cmo_parser_request {
  cmop deal;
  char *work;
  char *command;
  char *argument;
};

// Runs the keyword whose name is the work area's text (whole, case-sensitive) and returns the
// result pointer: the work area for most keywords, a new string or record for the others, NULL
// where a keyword gives none. A word that is no keyword is the fatal
// "ocmo_parser: parse type unknown - %s" with the whole command text.
void *cm_parser_run_keyword(const cmo_parser_request &r);

// Releases a record that the keyword `word` handed over (the pointer the caller read from its
// result, or the string of STRING and CASESTR) with everything it owns; a note list's tranches
// let go of its notes first. A word that hands nothing over is the fatal
// "ocmo_parser_free: %s hands over nothing to free".
void cm_parser_release(cmop deal, const char *word, void *record);
