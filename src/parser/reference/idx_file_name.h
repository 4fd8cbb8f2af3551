// The name of a deal's IDX index-rate file: the caller's setting, else the deal's DEFINE IDXFILE
// name, else a default chosen from the deal's category, agency series, first asset type and the
// first letters of its name.
#pragma once

#include <string>

#include "deal/record/deal.h"

// The base name of the deal's IDX file (no directory, no extension): ocmomisc_idx_filename when
// set, else the DEFINE IDXFILE name, else cm_default_idx_fn.
std::string cm_get_idx_fn(cmop deal);

// The default base name: the deal's own name for SWAP and DEBENTURE deals; "FHL" for agency
// series 1 and 2, "FHLG" for 3; a whole-loan deal whose first asset type is WL by the whole-loan
// prefix table; every other deal by the general prefix table ("POR" when no prefix matches).
std::string cm_default_idx_fn(cmop deal);

// The full path of the deal's IDX file: the caller's IDX directory when set, else the deal's
// update-file directory, the base name and the extension "IDX".
std::string cm_idx_file_path(cmop deal);

// The same path for another base name.
std::string cm_idx_file_path_of(cmop deal, const std::string &base);
