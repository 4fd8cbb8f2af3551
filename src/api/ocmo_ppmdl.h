/* The prepayment models a deal selects when it is opened (ocmomisc_alteruse.altu_ppmdl_type,
 * one of the OCMOSPDT_PPMDL_* model types of ocmo_speeds.h) and the rates they forecast from
 * (altu_ppmdl_ratetype), with the public queries of a deal's model. */
#ifndef OCMO_PPMDL_H
#define OCMO_PPMDL_H

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Rate types of altu_ppmdl_ratetype. */
enum {
  ALTU_PPMRATE_TSY = 0,  /* Treasury rates */
  ALTU_PPMRATE_SWAP = 1, /* swap rates */
  ALTU_PPMRATE_MTGS = 2  /* mortgage rates; only with OCMOSPDT_PPMDL_AFT_DEFAULT */
};

/* 1 when the deal's model depends on the index (it declared it), 0 when it does not, the deal
 * has no model or the number lies outside the model's index tables. */
OCMO_API int ocmo_ppmdl_index_dep(OCMO *handle, int32_t indexno);

/* The model type of the deal's model, 0 when the deal has none. */
OCMO_API int ocmo_ppmdl_speed_type(OCMO *handle);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_PPMDL_H */
