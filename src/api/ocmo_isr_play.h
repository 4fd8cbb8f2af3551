/* Playing a recording of interface calls (the ISR file that a settings record's ocmomisc_isr_fn
 * names) against a deal of the player's own. */
#ifndef OCMO_ISR_PLAY_H
#define OCMO_ISR_PLAY_H

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds of the play message. */
enum {
  OCMO_ISR_PLAY_START = 0,
  OCMO_ISR_PLAY_BEFORE_CALL = 1,
  OCMO_ISR_PLAY_AFTER_CALL = 2,
  OCMO_ISR_PLAY_ERROR = 3,
  OCMO_ISR_PLAY_END = 4
};

/* Room of the play message's text: 16384 characters and the terminator. */
#define OCMO_ISR_PLAY_TEXT_SIZE 16385

/* What the play callback receives: the kind, the call concerned (its number in the recording's
 * list of calls: 1 ocmo_deal to 12 ocmo_free, 13 the index callback; 0 none), the player's handle
 * once ocmo_deal has given one, the player's settings record, the recording file name and the
 * message text (empty but for errors). */
typedef struct OCMO_ISR_PLAY_MSG {
  int32_t isrmsg_kind;
  int32_t isrmsg_call;
  OCMO *isrmsg_ocmop;
  OCMOMISC *isrmsg_ocmomiscp;
  const char *isrmsg_fn;
  char isrmsg_text[OCMO_ISR_PLAY_TEXT_SIZE];
} OCMO_ISR_PLAY_MSG;

/* The play callback: (message, 0); returning 1 stops the play. */
typedef int (*ocmo_isr_play_fcn)(OCMO_ISR_PLAY_MSG *msg, int zero);

/* Plays the recording file: 0 every command played, 1 the callback asked to stop, 2 an error was
 * reported (or the player ran out of memory), 3 no callback was given. */
OCMO_API int ocmo_isr_play(const char *isr_fn, ocmo_isr_play_fcn callback);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_ISR_PLAY_H */
