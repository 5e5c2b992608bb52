#pragma once
// The range text of the nodes of a route network that path optimisation must keep:
// comma-separated node ids and inclusive ranges "a-b" (a not above b), such as
// "0-4,7,9-12"; blanks and line breaks around the parts are skipped and one comma after
// the last item is allowed.
#include <optional>
#include <string_view>

#include "platform/foundation/index_set.h"

namespace corvella {

// The set the text names; the empty set for an empty text or one of blanks only; none for
// no text and for a text that breaks the format.
std::optional<platform::IndexSet> hx_newWithImmutableNodesString(std::optional<std::string_view> text);

}  // namespace corvella
