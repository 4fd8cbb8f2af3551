// The CCF file's record fields and the format lines its writer hands the datapipe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct cmo;

// The CCF field of each override cash-flow vector code, from code 0 (VPAYDATES) on; NULL ends it.
extern const char *const ocmo_ovrdcf_type_namelist[];

// Stores a copy of the line (or NULL) at entry *count of the array and adds 1 to the count. The
// copy is allocated zero-filled, two bytes longer than the text, through the deal's allocation
// context (without one when the deal is NULL); the array's room is the caller's to keep.
void cm_make_ccf_header_line(cmo *deal, char **lines, const char *line, int32_t *count);

// Releases the copies that cm_make_ccf_header_line stored in lines[0, count).
void cm_free_ccf_header_lines(cmo *deal, char **lines, int32_t count);
