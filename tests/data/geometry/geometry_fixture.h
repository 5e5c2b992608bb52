/*
 * Loads a GeoJSON file by name from the source tree and returns it parsed.
 */
#pragma once
// GeoJSON fixtures of the geometry tests.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

using namespace corvella;

inline nlohmann::json loadGeometryFixture(const std::string& name) {
  const std::string path = std::string(CORVELLA_SOURCE_DIR) + "/tests/data/geometry/fixtures/" + name;
  std::ifstream file(path);
  // EXPECT records the failure without stopping; parsing the empty text then throws.
  EXPECT_TRUE(file) << "missing fixture " << path;
  std::stringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(text.str());
}
