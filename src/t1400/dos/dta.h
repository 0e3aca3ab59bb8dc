// The DTA as find first and find next fill it: the search state DOS keeps in its first 21
// bytes, then the entry found, which programs that search (DIR) read.
#pragma once

#include "t1400/memory.h"

namespace t1400::dta {

constexpr offset_t drive = 0x00;  // 1 = A
constexpr offset_t pattern = 0x01;
constexpr offset_t search_attributes = 0x0C;
constexpr offset_t entry_index = 0x0D;
constexpr offset_t directory_number = 0x0F;
constexpr offset_t attributes = 0x15;
constexpr offset_t time = 0x16;
constexpr offset_t date = 0x18;
constexpr offset_t size = 0x1A;  // dword
constexpr offset_t name = 0x1E;  // "NAME.EXT" and a zero: 13 bytes at most

}  // namespace t1400::dta
