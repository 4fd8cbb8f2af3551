// Strings and text utilities shared by every layer: trimming, case conversion, keyword-table
// look-ups, wildcard matching, tokenising, version comparison and number formatting.
//
// A blank is any character of code 1 to 32 or 127; all trimming treats every blank alike.
#pragma once

#include <cstdint>

// Upper-case letters A to Z of the text become lower case, in place.
void locasestr(char *text);
// Lower-case letters a to z of the text become upper case, in place.
void upcasestr(char *text);
