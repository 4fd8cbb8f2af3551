// The script lister: a parsed script printed back in the script language, one statement a line
// with nested bodies indented by 4, to a file; or, while the script debugger steps (`dbg_mode`
// set), the one statement it stops at, to the debugger's output.
#pragma once

#include <cstdio>

#include "symbols/scripts/script_handle.h"

// Writes the whole script to the named file (opened "wb"; a failure is raised by the opener).
void cm_script_list(cmop deal, scrhdlp h, const char *filename);
// A function handle's header and body at indent + 4, a script's body at indent.
void cm_script_list_function(cmop deal, scrhdlp h, FILE *file, int indent);
// The statement list (list mode) or the one statement (one-statement mode: 1 when it was a
// statement of kind 3 to 14).
int cm_script_list_node(cmop deal, scrhdlp h, FILE *file, scriptnodep node, int indent);
// The handle's variable declarations, then its functions (list mode only).
void cm_script_list_varfcn(cmop deal, scrhdlp h, FILE *file, int indent);
// One assignment (or SERIES assignment) under the given name.
void cm_script_list_assignment_statement(cmop deal, scrhdlp h, FILE *file, scriptnodep node,
                                         int indent, const char *name);
// One line: to the file with a newline; else, in one-statement mode, to the debugger's output
// after its "(Line nnnn)" mark; else nowhere.
void cm_script_list_print(cmop deal, scrhdlp h, FILE *file, scriptnodep node, const char *text,
                          int indent);
// The PREPAY kind's statements: the assignment form under the keyword's name.
int cm_list_script_PREPAY(cmop deal, scrhdlp h, scriptnodep node, FILE *file, int indent);
// The PAYRULE kind's statements: CLASSIC as its keyword and "{....}", ACCRETE with its target,
// source and amount, the other two as their keyword; xxPAY prints nothing.
int cm_list_script_PAYRULE(cmop deal, scrhdlp h, scriptnodep node, FILE *file, int indent);
