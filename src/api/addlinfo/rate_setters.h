// The rate fields of OCMOADDLINFO_SET_PI_INFO: gross rate and servicing fee (the deal keeps the
// net rate, their difference), the current payment, the terms of the ARM steps and the gross
// rate of the pre-modification copy. Rates the deal keeps net (margin, life cap, life floor)
// come gross and are stored less the pool's servicing-fee rate.
#pragma once

#include "api/addlinfo/pool_setter.h"

int cm_set_pi_grossrate(const cm_pi_setter &c);        // SET_PI_GROSSRATE
int cm_set_pi_curpmt(const cm_pi_setter &c);           // SET_PI_CURPMT
int cm_set_pi_servfee(const cm_pi_setter &c);          // SET_PI_SERVFEE
int cm_set_pi_premod_grossrate(const cm_pi_setter &c); // SET_PI_PREMOD_GROSSRATE
int cm_set_pi_arm_index(const cm_pi_setter &c);        // SET_PI_ARM_INDEX
// SET_PI_GROSSMARGIN, SET_PI_ARM_RESETCAP, _RESETFLOOR, _LIFECAP, _LIFEFLOOR, _INIT_PERCAP and
// _MAXNEGAM: one term of every ARM step.
int cm_set_pi_arm_term(const cm_pi_setter &c);
// SET_PI_ARM_NTILLRESET and SET_PI_ARM_PAYM_NTILLRESET: the first ARM step only.
int cm_set_pi_arm_ntillreset(const cm_pi_setter &c);
