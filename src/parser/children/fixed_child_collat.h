// The collateral of a child deal set up again after its fix-up put the lines of its re-parse in
// place of its own: the tranches backed by notes are linked to the new lines' notes, the lines
// clustered with the weighted-average pools made afresh, and the collateral terms and vectors
// sized to the new lines.
#pragma once

#include "deal/record/deal.h"

// The set-up hook of the fix-up (cm_child_fixup_hooks::setup). `had_balloons` is the child's
// balloon mark before the fix-up: a child that has balloon loans only since then has its
// collateral vectors made again, so that they take the balloon vectors. Without the collateral
// layer's clustering it stops with "Collateral clustering after the fix-up of child deal <name>
// is not supported yet".
void cm_setup_fixed_child_collat(cmop deal, cmop child, bool had_balloons);
