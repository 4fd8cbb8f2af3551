// Teardown of a deal: the whole-deal teardown `cm_free` with its fixed order of stages, the final
// teardown `cmo_ifini` of a top-level record, the release of child deals, the clearing of the
// deal-specific part so that a record can be parsed into again, and the teardown helpers that
// other families use (embedded long names, define-variables).
//
// Every release goes through the deal's allocation context and nulls the field that held the
// part, so a teardown can run on a half-built record and never releases a part twice.
#pragma once

#include <cstdint>
#include <memory>

#include "deal/record/deal.h"

struct definevar;
struct group;
struct ppc;
struct xrs_band;

// Releases everything the deal record owns in its deal-specific part (and, for a top deal, the
// settings copies set-up made), then resets that part. The record itself stays. A NULL deal does
// nothing; `free_orphans` lets child deals that nothing references any more be freed.
void cm_free(cmop deal, int32_t free_orphans);
// Tears a top-level deal down completely, frees the record and nulls the variable. A NULL
// variable or one holding NULL does nothing.
void cmo_ifini(cmop *slot);
// Frees a child deal of `deal`'s tree once: marks it, runs cm_free on it and frees its record.
// A deal already marked as being freed is left alone.
void cm_free_pi_cmop(cmop deal, cmop child, int32_t free_orphans);
// Frees every deal on the top deal's chain whose deal-tree sub-level is 0.
void cm_free_unused_ch__cmops(cmop deal);
// Frees the deal's recursive-bullet list of child deals and empties it.
void cm_free_cmo_recursive_bullet_list(cmop deal);
// The top deal releases its four student-loan-status memory blocks; a child only drops its
// pointer to the top deal's.
void cm_free_cmo_stltsf_v_pool_mbps(cmop deal);
// Resets every field of the deal-specific part to its initial value; the lasting part keeps its
// values. Parts still owned by the deal-specific part are released on the way.
void cmo_clear_deal_specific(cmop deal);

// Releases the UPDATE_RULES lines from the first slot up to the first empty one, then the
// table, and nulls the deal's field (teardown stage 23).
void cm_free_update_rules(cmop deal);
// A prepayment or draw curve: its name and ramp, then the record; the slot nulled.
void cmo_free_prepcurve(cmop deal, ppc **slot);
// A collateral group with everything it owns (its per-period vectors and memory block, XRS band
// records, loan-status tables, OC structure, constituent vector, formulas, association table,
// note names and long name), then the record; the variable nulled. Its currency is a reference
// and stays. A NULL variable, or one holding NULL, does nothing.
void cm_free_group(cmop deal, group **slot);
// An XRS band record: its expression and vectors, the group it carries, then the record; the
// variable nulled.
void cm_xrs_free(cmop deal, xrs_band **slot);
// Every group of the deal (0 to top_groupno, empty slots skipped), then the group table. A deal
// without a table is left alone.
void cmo_groups_free(cmop deal);

// Frees the long name that a short name field carries ('@', short text, NUL, '@', address) and
// zeroes the address; the short text stays.
void cmo_free_embed_longname(cmop deal, char *field);
// Releases the deal's four saved parse-error message buffers.
void cmo_free_errbuffs(cmop deal);

// Day-count and business-day records: released, the slot nulled; an empty slot is left alone.
void cmo_free_daycountp(cmop deal, std::unique_ptr<daycount> *slot);
void cmo_free_businessdayp(cmop deal, std::unique_ptr<businessday> *slot);
// A stage: its name, sub-name, formula, WHEN condition, the expressions of its margin, ceiling
// and floor, its day-count and business-day records, then the record; the slot nulled.
void cm_free_stage(cmop deal, stagep *slot);
// A stage list through stage_next, each stage with cm_free_stage.
void cmo_free_stages_list(cmop deal, stagep first);
// An ORIGBAL_REDUCED_TO schedule, entry by entry; the slot nulled.
void cm_free_pbbr_list(cmop deal, pbbrp *slot);
// Everything a block owns: its expressions, cap/floor schedule and vectors, its day-count and
// business-day records, the parts of its base stage, its NEXTSTAGE and history stage lists, its
// ORIGBAL_REDUCED_TO schedule (with the references into it). The record itself stays (a block may be embedded in another record).
void cmo_free_blkp_elements(cmop deal, blkp block);
// The block's elements, then the block record; the slot nulled.
void cmo_free_blkp(cmop deal, blkp *slot);
// A tranche with its block links, type and full-name texts and long name; the slot nulled.
void cmo_free_tranche(cmop deal, trp *slot);

// Define-variables: every record of the deal's list; one record's per-period summary lists.
void cmo_definevars_free(cmop deal);
void cm_free_definevarp(cmop deal, definevar **slot);
void cm_free_definevar_stsump(cmop deal, definevar *dv);
