// Access to the formula front end's per-deal state and the counting of sticky levels.
#include "parser/front/front_state.h"

cmo_front_state &cm_front_state(cmop deal) { return deal->front; }

void cm_front_sticky_level(cmop deal, int32_t flags) {
  cmo_front_state &s = deal->front;
  if (flags & CMO_STICKY_OPEN) ++s.sticky_depth;
  if (flags & CMO_STICKY_RECOMPUTE) ++s.sticky_recompute_marks;
  if ((flags & CMO_STICKY_CLOSE) && s.sticky_depth > 0) --s.sticky_depth;
}
