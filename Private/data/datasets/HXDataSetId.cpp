/*
 * Makes a data-set id from text that passes the file-name check, otherwise nullopt.
 */
#include "Private/data/datasets/HXDataSetId.h"

#include "Private/data/caches/HXSafeFileName.h"

namespace corvella {

std::optional<HXDataSetId> HXDataSetId::make(std::string_view text) {
  if (!HXIsSafeFileName(text)) return std::nullopt;
  return HXDataSetId(text);
}

}  // namespace corvella
