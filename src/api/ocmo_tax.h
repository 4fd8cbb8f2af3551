/* REMIC tax information of a deal opened for taxable cash flows: completing and checking the
 * trusts and the tranches' issue prices, yields and tax methods, and a tranche's tax record. */
#ifndef OCMO_TAX_H
#define OCMO_TAX_H

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Completes the deal's tax information with defaults and validates every trust; the tax issue
 * deal opened for it is closed at the end. 0 done, else the error's jump value. */
OCMO_API int ocmo_validate_tax_info(OCMO *handle);
/* Completes one tranche's tax record (issue price or yield, method); the tax issue deal that it
 * may open stays open on the deal. 0 done, else the error's jump value. */
OCMO_API int ocmo_validate_tax_tranche(OCMO *handle, int32_t trno);

/* A tranche's REMIC tax record (it belongs to the deal and stays valid while the deal is open;
 * the caller must not free it), or NULL when the tranche has none. A number outside the deal's
 * tranches fails with "Bad tranche# %d "; the error value is NULL. */
struct tax_tranche;
OCMO_API struct tax_tranche *ocmo_tranche_taxinfo(OCMO *handle, int32_t trno);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_TAX_H */
