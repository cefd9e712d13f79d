// The readable form of the item files, from which a sysop authors
// TREASURE.DAT and SPECIAL.DAT (tools/itemc) and into which they list back.
//
//   # a comment
//   treasure 1                 <- item 1, record 1 of TREASURE.DAT
//     name        Short Sword
//     text        First line of the description (up to six "text" lines)
//     used_text   Shown when a use leaves uses
//     spent_text  Shown when the last use is spent
//     price       400
//     uses        0            <- 0 = passive, effects last while carried
//     strength_dice 1
//   special 6                  <- item -6, record 6 of SPECIAL.DAT
//
// Keys are the field names of the record; numbers omitted are 0. A value in
// double quotes keeps its blanks. Records not described (gaps) are empty.
// The text is UTF-8; the files hold code page 437.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "trade/item_record.h"

namespace kes {

struct ItemList {
  std::vector<ItemRecord> treasure;  // record 1 first
  std::vector<ItemRecord> special;
};

struct ItemListResult {
  ItemList list;
  std::string error;  // "line N: ..." when the text is wrong; empty when fine
  bool ok() const { return error.empty(); }
};

ItemListResult parse_item_list(std::string_view text);
// `kind` is "treasure" or "special"; the inverse of parse_item_list.
std::string format_item_list(const std::vector<ItemRecord>& items, std::string_view kind);

}  // namespace kes
