#pragma once
// The id of a data set (an API key or a solution id), checked once. The id names the data
// set's folder below the caches folder and its files in it, so only a safe file name
// (HXIsSafeFileName: not empty, not "." or "..", no separator, at most 200 bytes) makes
// one; whatever holds an HXDataSetId may build paths from it without checking again.
#include <optional>
#include <string>
#include <string_view>

namespace corvella {

class HXDataSetId {
 public:
  // The id of `text`, or nullopt when it is no safe file name.
  static std::optional<HXDataSetId> make(std::string_view text);

  const std::string& text() const { return text_; }
  bool operator==(const HXDataSetId&) const = default;

 private:
  explicit HXDataSetId(std::string_view text) : text_(text) {}
  std::string text_;
};

}  // namespace corvella
