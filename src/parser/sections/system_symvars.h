// The system variables that the parse set-up defines before the deal file is read: the ones
// that tell the deal file in which mode it is read (a make-update run, an aggregated one, an
// ABS run without prepayments) and whether the caller gave a deal-file user function.
#pragma once

#include "deal/record/deal.h"

// Defines, for a deal without parent deal, the make-update variables of its closing-schedule
// case (1: "#_MAKECDU", "#MAKECDU", "#_MKABS_NPREP"; 2: "#_MCDUAGG" and the three of case 1; 3:
// "#_MKABS_NPREP"; 5: "#_MAKECDU_REMITDATA" and the three of case 1; none otherwise), then for
// every deal "#_CDI_UFCN" when the caller gave a deal-file user function. Each is created as an
// ordinary variable of value 0.0, so that the deal file finds it defined. The record and the
// cursor are left as they were.
void cm_define_system_symvar(cmop deal);
