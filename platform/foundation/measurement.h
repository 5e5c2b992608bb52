#pragma once
// Measured values with their units (a temperature in kelvin, a CO2 level in parts per
// million), conversions between the units of one dimension, and a formatter that writes
// them as text. Texts are locale-free: '.' as the decimal separator, no digit grouping.
#include <optional>
#include <string>

#include "platform/foundation/export.h"

namespace corvella::platform {

// A unit of one dimension. A value converts to the dimension's base unit as
// value * coefficient + constant; units of different dimensions never convert.
struct CORVELLA_EXPORT MeasurementUnit {
  std::string dimension;  // "temperature", "concentration", ...
  std::string symbol;
  double coefficient = 1.0;
  double constant = 0.0;

  double toBase(double value) const { return value * coefficient + constant; }
  double fromBase(double value) const { return (value - constant) / coefficient; }
  bool operator==(const MeasurementUnit&) const = default;

  // Temperature: kelvin is the base unit.
  static MeasurementUnit kelvin();
  static MeasurementUnit celsius();
  static MeasurementUnit fahrenheit();
  // Concentration by volume: parts per million is the base unit.
  static MeasurementUnit partsPerMillion();
};

struct CORVELLA_EXPORT Measurement {
  double value = 0.0;
  MeasurementUnit unit;

  // The same quantity in `to`; none when `to` is of another dimension.
  std::optional<Measurement> converted(const MeasurementUnit& to) const;
  bool operator==(const Measurement&) const = default;
};

// Writes a measurement as "<number> <symbol>" ("412 ppm"); a symbol starting with "°" or
// "%" follows the number directly ("21°C"). The number is rounded to
// `maximumFractionDigits`, and trailing zeros of the fraction are left out down to
// `minimumFractionDigits`.
struct CORVELLA_EXPORT MeasurementFormatter {
  int minimumFractionDigits = 0;
  int maximumFractionDigits = 2;
  // The unit the text is written in; none: the measurement's own. A unit of another
  // dimension is ignored.
  std::optional<MeasurementUnit> outputUnit;

  std::string string(const Measurement& measurement) const;
};

}  // namespace corvella::platform
