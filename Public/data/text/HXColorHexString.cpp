/*
 * Hands the text unchanged to platform::Color::fromHexString, which does all the parsing.
 */
#include "Public/data/text/HXColorHexString.h"

namespace corvella {

platform::Color colorFromHexString(std::string_view text) { return platform::Color::fromHexString(text); }

}  // namespace corvella
