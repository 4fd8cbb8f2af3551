// Expansion of the deal language's macros while the record reader assembles a record: a
// reference is the macro's name in braces ("{#NAME}"), optionally followed at once by arguments
// in braces. One-line macros are substituted in place and scanned again; multi-line macros are
// fed to the reader line by line through the macro-content stack; dynamic macros are evaluated
// as an expression at each use; argument references ("{#1}") inside macro contents stand for
// the arguments of the macro being fed; the built-in `#VERCOMP` chooses between two texts by the
// library version.
//
// Also here: the macro look-up and the small record operations the expansion needs (content
// copies and releases, the set-up of a macro's kind and argument count).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The library version that #VERCOMP compares with.
extern const char *const CMO_LIBRARY_VERSION;

// The macro of that name ("#" not compared), or NULL; name NULL takes the word at the cursor.
// With create set a missing macro is made (reusing a record whose name was cleared); at
// error-check level 12 and above redeclaring a macro of kind below 5 while a deal file is read
// raises "Macro %s already declared" (code 12).
cmo_macro *cm_get_macro_by_name(cmop deal, const char *name, int create);

// Sets the macro's argument count (allocating its argument slots) and kind. A full name or
// description given (owned strings of the deal) replaces the macro's and is taken over; NULL
// keeps the macro's own.
void cmo_setup_macro(cmop deal, cmo_macro *mac, int32_t nargs, int32_t kind, char *full_name,
                     char *description);

// Expands the references in text (the record buffer, room for rec_maxlen characters) in place.
// With arg_ctx only argument references of that macro are expanded. Returns 1 when the text
// was replaced by a synthetic "_" or needs its next line joined, else 0.
int cm_macro_expand(cmop deal, char *text, cmo_macro *arg_ctx, int skip_multi_line);
// The reader's expansion of its record: cm_macro_expand with no argument context, for a text
// whose length the reader already knows (*len, the terminator's position), so that it is not
// measured again; *len becomes the length after expansion.
int cm_macro_expand_record(cmop deal, char *text, int32_t *len, int skip_multi_line);
int cm_expand_para_macro_only(cmop deal, char *text, cmo_macro *mac);

// Content line `line` (from 0) of the macro, or NULL. Lines of macros with arguments and of
// dynamic macros come in a temporary buffer that the caller gives back after copying.
const char *cm_get_macro_content(cmop deal, cmo_macro *mac, int32_t line);
const char *cm_eval_dynamic_macro_content(cmop deal, cmo_macro *mac, int32_t line);

// Reads argument i of the macro after *end (the "}" before it); 1 when the record must be
// joined with its next line first, else 0. *end moves to the argument's "}", or NULL for an
// argument read from the following records.
int cm_pars_macro_para(cmop deal, cmo_macro *mac, int32_t i, char **end);
// The "}" that closes the brace opened just before text, nested braces counted; NULL if none.
char *cm_macro_param_end(cmop deal, char *text);
// 1 when name ("#n" or "#n.#MACRO") is an argument reference of the macro (or, with mac NULL,
// of a macro on the content stack from the top down); *result receives the argument macro.
int cm_is_associated_para_macro_name(cmop deal, const char *name, cmo_macro *mac,
                                     cmo_macro **result);
// Sets a system macro's content before its use (for #VERCOMP by the version test); returns 1.
int cm_expand_system_macro_contents(cmop deal, cmo_macro *mac);

// Replaces dst by a copy of src's lines (count, lines and further word).
void cm_cpy_content(cmop deal, cmo_content *dst, const cmo_content *src);
// Frees the lines, positions, line numbers and vectors; the count is left.
void cm_free_cmo_content(cmop deal, cmo_content *content);
// Frees the deal's macros and empties the list.
void cm_free_macro_list(cmop deal);
// Frees the macro-content stack.
void cm_free_cmo_pars_block_macro_stack(cmop deal);
// Moves the content block into the macro (its old content released) and empties the block.
void cm_set_macro_contents_from_ccp(cmop deal, cmo_macro *mac, cmo_content *block);
// Frees the old content and stores n owned copies of the lines.
void cm_set_macro_contents(cmop deal, cmo_macro *mac, int32_t n, const char *const *lines);

// Reads the brace-delimited body that follows into the content record: the next record must
// begin with an opener ("{" to "{{{{{", the longest that matches); at SERIOUS, text after it is
// reported ("%s: unexpected info after %s"); every following record is a line (as read) until
// one whose first non-blank text begins with the matching closer, where the cursor is left
// after the closer. The end of the input first is fatal ("%s: missing closing %s"). `expand`
// turns macro expansion of the body lines on; `caller` names the construct in messages. The
// opener's level (0 for five braces to 4 for one) is kept in the content's further word.
void cm_pars_block_macro_contents(cmop deal, cmo_content *content, int32_t expand,
                                  const char *caller);
// Appends a copy of the text as a line of the content, with the current record number and,
// when the record comes from macro contents, the line-number trail of the reading position.
void cm_add_pars_tknp_to_ccp(cmop deal, cmo_content *block, const char *text);
// Writes the line-number trail of the reading position into buffer: the record number where
// the outermost macro was used, then "->" and the source line of each macro being fed.
void cm_append_linenum_buff_msp(cmop deal, const cmo_block_macro *entry, char *buffer);
