/*
 * Checks unit conversion and the text made from measurements. Conversions are compared within a
 * small tolerance because they go through floating point, while formatted text must match exactly.
 */
#include "platform/foundation/measurement.h"

#include <gtest/gtest.h>

#include "tests/support/comma_decimal_locale.h"

namespace corvella::platform {
namespace {

TEST(Measurement, ConvertsWithinADimensionOnly) {
  const Measurement room{293.15, MeasurementUnit::kelvin()};
  EXPECT_NEAR(room.converted(MeasurementUnit::celsius())->value, 20.0, 1e-9);
  EXPECT_NEAR(room.converted(MeasurementUnit::fahrenheit())->value, 68.0, 1e-9);
  // -40 is the same temperature on both scales, so the scale factor and the offset must both be
  // right.
  const Measurement cold{-40.0, MeasurementUnit::fahrenheit()};
  EXPECT_NEAR(cold.converted(MeasurementUnit::celsius())->value, -40.0, 1e-9);
  // Kelvin and parts per million have no common dimension, so there is no result to give.
  EXPECT_EQ(room.converted(MeasurementUnit::partsPerMillion()), std::nullopt);
}

TEST(MeasurementFormatter, WritesLocaleFreeNumbersWithTheUnitsSymbol) {
  testing::CommaDecimalLocale comma;  // when it can be made: the text must not follow it
  struct Case {
    Measurement measurement;
    int minimum, maximum;
    std::optional<MeasurementUnit> output;
    const char* text;
  };
  // The maximum rounds (412.9 to 413) and trailing zeros go, down to the minimum: 412.5 stays
  // short with 0 to 3 digits, 412.0 keeps one with 1 to 3. An output unit of another dimension is
  // ignored, so kelvin stays kelvin. -0.2 rounds to 0 without a minus sign.
  const Case cases[] = {
      {{412.9, MeasurementUnit::partsPerMillion()}, 0, 0, std::nullopt, "413 ppm"},
      {{412.25, MeasurementUnit::partsPerMillion()}, 0, 2, std::nullopt, "412.25 ppm"},
      {{412.5, MeasurementUnit::partsPerMillion()}, 0, 3, std::nullopt, "412.5 ppm"},
      {{412.0, MeasurementUnit::partsPerMillion()}, 1, 3, std::nullopt, "412.0 ppm"},
      {{293.15, MeasurementUnit::kelvin()}, 0, 0, MeasurementUnit::celsius(), "20°C"},
      {{293.15, MeasurementUnit::kelvin()}, 0, 2, MeasurementUnit::partsPerMillion(), "293.15 K"},
      {{-0.2, MeasurementUnit::celsius()}, 0, 0, std::nullopt, "0°C"},
      {{45.0, {"humidity", "RH", 1.0, 0.0}}, 0, 2, std::nullopt, "45 RH"},
  };
  for (const auto& c : cases) {
    MeasurementFormatter formatter;
    formatter.minimumFractionDigits = c.minimum;
    formatter.maximumFractionDigits = c.maximum;
    formatter.outputUnit = c.output;
    EXPECT_EQ(formatter.string(c.measurement), c.text) << c.text;
  }
}

}  // namespace
}  // namespace corvella::platform
