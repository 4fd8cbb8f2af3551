/* The prepayment models a deal selects when it is opened (ocmomisc_alteruse.altu_ppmdl_type,
 * one of the OCMOSPDT_PPMDL_* model types of ocmo_speeds.h) and the rates they forecast from
 * (altu_ppmdl_ratetype), with the public queries of a deal's model. */
#ifndef OCMO_PPMDL_H
#define OCMO_PPMDL_H

#include "ocmo.h"
#include "ocmo_cashflows.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Rate types of altu_ppmdl_ratetype. */
enum {
  ALTU_PPMRATE_TSY = 0,  /* Treasury rates */
  ALTU_PPMRATE_SWAP = 1, /* swap rates */
  ALTU_PPMRATE_MTGS = 2  /* mortgage rates; only with OCMOSPDT_PPMDL_AFT_DEFAULT */
};

/* Sets up model `type` (an OCMOSPDT_PPMDL_* model type, 0 none) on the top deal's handle: a
 * record the handle had is freed, the new model's library is opened and its rate indexes and
 * those of the pools' adjustable-rate steps are declared. Type 70 keeps the model and declares
 * again the indexes of the pools present now. Returns 0, or the error's jump value when the
 * handle returns on errors. */
OCMO_API int ocmo_ppmdl_init(OCMO *handle, int32_t type);

/* Frees the handle's model information: its record, vectors, opened libraries and the pools'
 * ARM coupon vectors. A handle without a model is passed silently. */
OCMO_API void ocmo_ppmdl_free(OCMO *handle);

/* The insert step of a run: for a speed type naming the deal's model, the caller's speed vector
 * and loss vectors are kept, the run's speed settings become the model's (speed type 11, 360
 * months, the model's speed vector and prepayment function) and every pool's model record is
 * made or refreshed. Other speed types leave everything unchanged. */
OCMO_API void ocmo_ppmdl_3rd_party_insert(OCMO *handle, int32_t *speed_type, int32_t *n_speeds,
                                          double **vspeeds, ocmo_prepay_fcn_t *prepay_fcn);

/* The base case of the deal's model: its rate vectors filled, every pool's base case run and the
 * model's prepayment function installed for later runs. */
OCMO_API void ocmo_ppmdl_3rd_party_base_case(OCMO *handle);

/* Puts back the caller's speed vector and loss vectors that the last insert step of a top-level
 * run kept. */
OCMO_API void ocmo_ppmdl_restore_cfassum(OCMO *handle);

/* Fills the model's rate vectors from the deal's index forecasts (360 months, the last value
 * repeated; the current rate alone without a forecast). */
OCMO_API void ocmo_ppmdl_get_required_index_vect_vals(OCMO *handle);

/* 1 when the deal's model depends on the index (it declared it), 0 when it does not, the deal
 * has no model or the number lies outside the model's index tables. */
OCMO_API int ocmo_ppmdl_index_dep(OCMO *handle, int32_t indexno);

/* The model type of the deal's model, 0 when the deal has none. */
OCMO_API int ocmo_ppmdl_speed_type(OCMO *handle);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_PPMDL_H */
