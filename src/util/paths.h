// File names built from directory settings, normalisation of directory settings, directory
// separators, and the length of an open file.
//
// Every file of the deal database is found by a path made from a directory setting, a name and an
// extension, optionally with a four-digit number (an update file's period) as a subdirectory
// ("db/cdu/0812/DEAL.CDU") or as a suffix ("db/cdu/DEAL.CDU.0812", chosen by a directory setting
// that ends in '*'). Directory settings are allocated texts held by the caller through their
// address, so that normalising can replace them through the caller's allocation context.
#pragma once

#include <cstdint>
#include <cstdio>

#include "util/alloc.h"

// Builds the path of a file: the directory setting (normalised to end in '/'), the subdirectory
// and '/', then "name.extension". Numbered paths carry the number in four digits, as a
// subdirectory in front of the name, or after ".extension" when the directory setting ends in
// '*'. With the case switch on, the subdirectory is used lower-cased. Any of the directory
// address, the directory, the subdirectory may be absent. The result is allocated through the
// context and belongs to the caller; NULL when the allocation fails and the context returns.
char *orvexsys_make_filename(char **directory, const char *name, const char *extension,
                             const char *subdirectory, int32_t numbered, int32_t number,
                             orvexsysp ctx);

// With `add_separator` set, a non-empty directory that ends neither in '/' nor in ':' is replaced
// by a new allocation with '/' appended (the old text released); with it clear, one trailing '/'
// is removed in place. Absent or empty directories are left alone.
void orvexsys_fix_directory(char **directory, int32_t add_separator, orvexsysp ctx);

// Strips trailing blanks from `text` in place, then stores in *first a copy of the part before
// its first space and in *second a copy of what follows that space and the spaces after it. A
// text with no space gives two copies of itself; an absent text gives two absent results.
void orvexsys_split_directories(char *text, char **first, char **second, orvexsysp ctx);

// 1 when the character is a directory separator ('/'), else 0.
int32_t orvexsys_is_directory_separator(int c);

// The first (first set) or last (first clear) directory separator in the text, or NULL.
char *orvexsys_locate_directory_separator(const char *text, int32_t first);

// The length in bytes of an open stream, which is left positioned at its start; -1 when the
// seek to its end fails or the length does not fit a 32-bit signed integer.
int32_t file_length(FILE *stream);
