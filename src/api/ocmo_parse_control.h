/* Ready-made parse-control functions. A caller installs one in the settings record
 * (ocmomisc_alteruse.altu_parse_control_fcn, cast to ocmo_callback_fcn) before opening a deal;
 * the parser calls it at stage 1, before the collateral of the latest update file, and at
 * stage 2, after the collateral has been derived. Each function may switch the deal, typically
 * a child deal, into deal mode 7 (weighted-average collateral) and then answers 1; otherwise it
 * answers 0 and changes nothing. They decide only at stage 1 and only for a deal not already in
 * mode 7.
 *
 * The record holds three words: [0] the deal mode (the function's answer), [1] the deal's
 * descriptive-information setting, [2] the this-deal switch: when non-zero the deal is taken as
 * its own top deal. */
#ifndef OCMO_PARSE_CONTROL_H
#define OCMO_PARSE_CONTROL_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The deal mode the functions switch to. */
#define OCMO_PARSE_CONTROL_WAVG_MODE 7

/* A child deal of a top deal whose DEFINE SETTINGS say USE_OPTIMIZED_PARSING_RULES (or _IN_CHILD)
 * takes the common rule; a deal whose own settings say USE_OPTIMIZED_PARSING_RULES_THIS_DEAL is
 * switched whatever its kind. */
OCMO_API int32_t ocmo_default_parse_control_fcn(OCMO *handle, int32_t stage, int32_t *record,
                                                void *userp, int32_t reserved1,
                                                int32_t reserved2);
/* The same decisions; the function the DEFINE SETTINGS keywords install, and whose identity the
 * collateral parser recognises to skip extended agency pool data. */
OCMO_API int32_t ocmo_use_optimized_parse_control_fcn(OCMO *handle, int32_t stage,
                                                      int32_t *record, void *userp,
                                                      int32_t reserved1, int32_t reserved2);
/* The default's rules, and then the common rule for every deal under a CDO or CLN top deal. */
OCMO_API int32_t ocmo_typical_parse_control_fcn(OCMO *handle, int32_t stage, int32_t *record,
                                                void *userp, int32_t reserved1,
                                                int32_t reserved2);
/* As ocmo_typical_parse_control_fcn without the this-deal rule. */
OCMO_API int32_t ocmo_typical_parse_control_fcn2(OCMO *handle, int32_t stage, int32_t *record,
                                                 void *userp, int32_t reserved1,
                                                 int32_t reserved2);
/* The common rule on the deal's own handle: mortgage-like deals (no asset type with category
 * AGENCY, PRIVATE, WL, AGENCY_CREDIT, AGENCY_CREDIT_INSURANCE or AGENCY_REPERFORMING, or asset
 * type HOMEEQUITY, MANUHOUSE, EQUIPMENT, STUDENTLOANS or REVERSEMORTGAGE) get mode 7 and the
 * answer 1; any other deal 0. */
OCMO_API int32_t ocmo_typical_parse_control_common(OCMO *handle, int32_t *record);

#ifdef __cplusplus
}
#endif

#endif
