// Writes the outlines as the C++ source of the coastline table, and measures how far their points
// lie from the source coastline.
#pragma once

#include <string>
#include <vector>

#include "tools/coastgen/Outlines.h"

namespace coastgen {

std::string WriteTable(const std::vector<Recipe>& recipes, const std::vector<Outline>& outlines);

struct DistanceReport {
  int points = 0;
  double mean = 0, worst = 0;  // degrees
};
// Distance from each point to the nearest land ring's edge.
std::vector<DistanceReport> MeasureDistances(const std::vector<Outline>& outlines, const std::vector<Ring>& land);

}  // namespace coastgen
