// The 33 outlines of the coastline table: what each one is drawn from and the rules it keeps, and
// the steps that turn source rings into the table's points.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/coastgen/Geo.h"

namespace coastgen {

struct Anchor {
  int index;  // position in the outline
  LatLon at;
};

struct Recipe {
  Recipe(std::string name, int points, double latMin, double latMax, double lonMin, double lonMax, LatLon first,
         LatLon seed, std::vector<LatLon> extraLand = {}, std::vector<LatLon> bridges = {}, int closingCopies = 1)
      : name(std::move(name)),
        points(points),
        latMin(latMin),
        latMax(latMax),
        lonMin(lonMin),
        lonMax(lonMax),
        first(first),
        seed(seed),
        extraLand(std::move(extraLand)),
        bridges(std::move(bridges)),
        closingCopies(closingCopies) {}

  std::string name;
  int points;                             // point records, closing repeats included
  double latMin, latMax, lonMin, lonMax;  // lonMax may pass 180 (outline 7 reaches -170 as 190)
  LatLon first;
  LatLon seed;                     // a point inside the outline's main land mass
  std::vector<LatLon> extraLand;   // a point inside each further land mass joined to the outline
  std::vector<LatLon> bridges;     // the corner at which each further land mass is joined
  int closingCopies = 1;           // how many times the first point is repeated at the end
  int doubledCorner = -1;          // a corner stored twice in a row
  std::vector<Anchor> fixed;       // points given exactly
  std::vector<int> onMeridian90W;  // points that lie on longitude -90, where the coast crosses it
  int copyOf = -1;                 // the outline repeats an earlier one (0-based)
};

const std::vector<Recipe>& Recipes();

struct Outline {
  std::vector<LatLon> points;  // all point records of the outline, repeats included
  std::vector<const Ring*> sources;
  std::vector<std::string> notes;  // where the outline had to leave the source (pushed bounds)
};

// Builds one outline from the land rings. `built` holds the outlines made so far (for copies).
Outline BuildOutline(const Recipe& recipe, const std::vector<Ring>& land, const std::vector<Outline>& built);

// The outline as a closed ring that starts at `first`, runs counter-clockwise and takes in the
// further land masses through their bridges.
Ring SourceRing(const Recipe& recipe, const std::vector<Ring>& land, std::vector<const Ring*>& used);

// Joins `island` into `main` at the corner: main up to its vertex nearest the corner, round the
// island from its vertex nearest the corner, and back to the same main vertex.
Ring Bridge(const Ring& main, const Ring& island, LatLon corner);

}  // namespace coastgen
