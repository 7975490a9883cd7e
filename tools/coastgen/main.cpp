// coastgen: writes the coastline table from Natural Earth land polygons (TopoJSON).
//   coastgen LAND_JSON OUTPUT_CPP
// Prints, per outline, the mean and worst distance of its points from the source coastline.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/coastgen/Outlines.h"
#include "tools/coastgen/TableWriter.h"

// Returns 0 on success, 1 when reading, building or writing throws, and 2 for a wrong argument
// count.
int main(int argc, char** argv) {
  using namespace coastgen;
  if (argc != 3) {
    std::fprintf(stderr, "usage: coastgen LAND_JSON OUTPUT_CPP\n");
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    // The outlines keep pointers to source rings, so this vector must stay alive and unchanged for
    // as long as they are used.
    const std::vector<Ring> land = ReadRings(ParseJson(text.str()), "land");
    std::vector<Outline> outlines;
    // Recipes run in table order and each call sees the outlines finished before it, which is what
    // lets entry 10 copy entry 9.
    for (const Recipe& recipe : Recipes()) outlines.push_back(BuildOutline(recipe, land, outlines));

    std::ofstream out(argv[2], std::ios::binary);
    out << WriteTable(Recipes(), outlines);
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);

    const std::vector<DistanceReport> report = MeasureDistances(outlines, land);
    double sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < report.size(); ++i) {
      std::printf("%2zu %-36s points %3d  mean %.3f  worst %.3f degrees\n", i + 1, Recipes()[i].name.c_str(),
                  report[i].points, report[i].mean, report[i].worst);
      for (const std::string& note : outlines[i].notes) std::printf("     %s\n", note.c_str());
      // Weighting by point count makes the total a mean over points, not over outlines: 10 points
      // at 0.1 and 30 at 0.3 give 10 / 40 = 0.25, not 0.2.
      sum += report[i].mean * report[i].points;
      count += report[i].points;
    }
    std::printf("all %d points: mean %.3f degrees\n", count, sum / count);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "coastgen: %s\n", e.what());
    return 1;
  }
}
