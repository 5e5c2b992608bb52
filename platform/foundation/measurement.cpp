/*
 * Converts values by way of their dimension's base unit and writes them as text. The formatter
 * settles the unit first, then rounds, and only then trims zeros from the finished text, so
 * trimming never alters the rounded value.
 */
#include "platform/foundation/measurement.h"

#include <algorithm>

#include "platform/foundation/number_text.h"

namespace corvella::platform {

MeasurementUnit MeasurementUnit::kelvin() { return {"temperature", "K", 1.0, 0.0}; }
MeasurementUnit MeasurementUnit::celsius() { return {"temperature", "°C", 1.0, 273.15}; }
MeasurementUnit MeasurementUnit::fahrenheit() {
  // The constant is 0 °F in kelvin, about 255.37, so 32 °F gives 273.15 K.
  return {"temperature", "°F", 5.0 / 9.0, 273.15 - 32.0 * 5.0 / 9.0};
}
MeasurementUnit MeasurementUnit::partsPerMillion() { return {"concentration", "ppm", 1.0, 0.0}; }

std::optional<Measurement> Measurement::converted(const MeasurementUnit& to) const {
  if (to.dimension != unit.dimension) return std::nullopt;
  // Skips the round trip through the base unit, which could disturb the last bits.
  if (to == unit) return *this;
  return Measurement{to.fromBase(unit.toBase(value)), to};
}

std::string MeasurementFormatter::string(const Measurement& measurement) const {
  Measurement shown = measurement;
  if (outputUnit)
    if (auto converted = measurement.converted(*outputUnit)) shown = *converted;
  const int most = std::max(0, maximumFractionDigits);
  // A minimum above the maximum is cut to the maximum.
  const int least = std::clamp(minimumFractionDigits, 0, most);
  std::string number = formatFixed(shown.value, most);
  if (const auto point = number.find('.'); point != std::string::npos) {
    // With least 0, "21.50" becomes "21.5" and "21.00" becomes "21"; with least 1 the latter stays
    // "21.0".
    std::size_t keep = number.size();
    while (keep > point + 1 + static_cast<std::size_t>(least) && number[keep - 1] == '0') --keep;
    if (keep == point + 1) --keep;  // no fraction digits left: no point either
    number.resize(keep);
  }
  // For example, -0.001 at two digits is trimmed from "-0.00" to "-0".
  if (number == "-0") number = "0";
  const std::string& symbol = shown.unit.symbol;
  const bool attached = symbol.rfind("°", 0) == 0 || symbol.rfind("%", 0) == 0;
  return symbol.empty() ? number : number + (attached ? "" : " ") + symbol;
}

}  // namespace corvella::platform
