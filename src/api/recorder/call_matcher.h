// The value converters and the call matcher: for each recorded call, the kinds of its parameters
// in order, which give the format the recorder prints a CALL record's parameters with, the
// checks the player makes of a CALL record's value texts, and the converted values it performs
// the call with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/ocmo.h"
#include "api/ocmo_cashflows.h"
#include "api/recorder/play_context.h"

// Modes of the converters and of isr_match_fcn_call.
enum : int { ISR_MODE_FORMAT = 0, ISR_MODE_CHECK = 1, ISR_MODE_PERFORM = 2 };

// The size of the play message's text; a message is cut to fit it.
constexpr size_t ISR_PLAY_MSG_SIZE = OCMO_ISR_PLAY_TEXT_SIZE - 1;

// Appends the format of the call's parameter list, one conversion and a comma per parameter;
// nothing for a call number outside 1 to 13.
void isr_match_fcn_call_format(int call, std::string &format);

// Scalar converters: check mode counts the parameter, perform mode converts the text.
int32_t isr_conv_int(OCMO *handle, int mode, isr_play_ctx *ctx, const char *text);
long isr_conv_long(OCMO *handle, int mode, isr_play_ctx *ctx, const char *text);
double isr_conv_dbl(OCMO *handle, int mode, isr_play_ctx *ctx, const char *text);
// Perform mode: null for an absent text or "NULL"; otherwise the text with every "~" turned
// into a newline in place.
char *isr_conv_str(OCMO *handle, int mode, isr_play_ctx *ctx, char *text);
OCMO *isr_conv_ocmop(OCMO *handle, int mode, isr_play_ctx *ctx, const char *text);
void *isr_conv_null(OCMO *handle, int mode, isr_play_ctx *ctx, const char *text);
OCMOMISC *isr_conv_ocmomiscp(OCMOMISC *settings, OCMO *handle, int mode, isr_play_ctx *ctx,
                             const char *text);
OCMO **isr_conv_loc_ocmop(OCMO **handlep, int mode, isr_play_ctx *ctx, const char *text);

// Vector converters (index counted from 0): check mode reports a text that is not a "#"
// reference or names no defined variable; perform mode hands back the variable's values, which
// stay owned by the definevar list. The text is lower-cased in place.
double *isr_conv_dbl_vect(OCMO *handle, int mode, isr_play_ctx *ctx, int call, int index,
                          char *text);
int32_t *isr_conv_int_vect(OCMO *handle, int mode, isr_play_ctx *ctx, int call, int index,
                           char *text);

// Callback converter: only the index callback of ocmo_cashflows (its seventh parameter) plays
// back, as the player's own; any other recorded non-null callback fails the check.
ocmo_index_fcn_t isr_conv_callback(OCMO *handle, int mode, isr_play_ctx *ctx, int call, int index,
                                   const char *text);


// The first definevar entry whose name equals the name exactly, with its count through `count`;
// null when none (count left as it was).
isr_definevar *isr_lookup_definevar_list(isr_play_ctx *ctx, const char *name, int32_t *count);

// Runs the converters of the call's parameters over the value texts, in parameter order (texts
// past n are absent); in perform mode then makes the call with the converted values. `handlep`
// holds the player's handle (ocmo_free takes its location).
void isr_match_fcn_call(int mode, isr_play_ctx *ctx, int call, OCMOMISC *settings, OCMO **handlep,
                        char **texts, int n);

// Converts the texts of an ocmo_deal CALL in perform mode and opens the deal with them; the
// handle, or none.
OCMO *isr_perform_deal(isr_play_ctx *ctx, OCMOMISC *settings, char **texts, int n);
