// The outlines of the table, in table order: point counts, bounds and first points, the land
// masses each one takes in, and the points that are fixed.
#include "tools/coastgen/Outlines.h"

namespace coastgen {

// The lambda fills the list on the first call, and later calls return a reference to the same
// list. An entry's position is its 0-based number, which copyOf refers to, so inserting or moving
// an entry above a copied one means changing that number too.
const std::vector<Recipe>& Recipes() {
  static const std::vector<Recipe> recipes = [] {
    std::vector<Recipe> r;
    // The 13 points include the closing one, so index 12 repeats {50.5, -7} from index 0.
    Recipe britain{"Great Britain", 13, 50.5, 58, -7.5, 1, {50.5, -7}, {53, -1.5}};
    const LatLon britainPoints[] = {{50.5, -7}, {50.5, -2.5}, {51, 1},  {53, 1},    {53, 0},    {55, -2.5}, {56, -4},
                                    {57, -3.5}, {58, -5},     {58, -7}, {56, -7.5}, {53.5, -5}, {50.5, -7}};
    // Every record of this outline is given exactly, so the limit 13 has to match both the point
    // count above and the length of the array.
    for (int i = 0; i < 13; ++i) britain.fixed.push_back({i, britainPoints[i]});
    r.push_back(britain);
    // The final 2 is closingCopies: of the 7 records the last two repeat {51, -10}, which leaves 5
    // before the closing.
    r.push_back({"Ireland", 7, 51, 54.5, -10, -7, {51, -10}, {53, -8}, {}, {}, 2});
    r.push_back({"Iceland", 6, 63, 66, -25, -15, {66, -25}, {65, -18}, {}, {}, 2});
    r.push_back({"Greenland", 26, 60.5, 85, -70, -15, {76, -70}, {72, -40}, {}, {}, 2});
    r.push_back({"Axel Heiberg Island", 5, 78, 82, -95, -88, {82, -95}, {79.5, -91}});
    Recipe ellesmere{
        "Ellesmere Island with Devon Island", 12, 74, 83, -90, -70, {82, -77}, {80, -80}, {{75.5, -86}}, {{76.5, -89}}};
    // Index 5 is pinned to the corner where the lowest latitude, 74, meets the lowest longitude,
    // -90, of the bounds.
    ellesmere.fixed = {{5, {74, -90}}};
    r.push_back(ellesmere);
    // The eastern bound is written as 190 so that the longitude range stays one increasing
    // interval across the 180 line. The point {37.5, 14} marks a second land mass, joined at {38,
    // 15.5}.
    Recipe eurasia{"Africa and Eurasia", 327, -35, 77, -17.5, 190, {35.5, 0}, {50, 60}, {{37.5, 14}}, {{38, 15.5}}};
    const LatLon bering[] = {{62, 178},    {64, 180},  {64.5, 176}, {65, -179},
                             {64, -172.5}, {67, -170}, {69, 180},   {70, 170}};
    // The eight points take the consecutive indices 189 to 196. Their negative longitudes are the
    // same meridians as values above 180: -179 is 181 and -170 is 190, the eastern bound.
    for (int i = 0; i < 8; ++i) eurasia.fixed.push_back({189 + i, bering[i]});
    r.push_back(eurasia);
    r.push_back({"Madagascar", 7, -26, -16, 43, 51, {-23, 43}, {-20, 46.5}});
    r.push_back({"Australia", 48, -39, -11, 110, 153, {-22, 115}, {-25, 135}});
    r.push_back({"Tasmania", 7, -44.5, -41, 144, 149, {-41, 144}, {-42, 146.5}});
    // The copy is taken while Tasmania is still the last entry, at index 9, so it must directly
    // follow that push. It becomes entry 10 with the same name and bounds, and copyOf points back
    // to 9, an outline already built by then.
    Recipe tasmania2 = r.back();
    tasmania2.copyOf = 9;
    r.push_back(tasmania2);
    r.push_back({"North Island of New Zealand", 15, -41, -33, 173, 178.5, {-33, 173}, {-38.5, 176}});
    r.push_back({"South Island of New Zealand", 9, -47, -40.5, 167, 174, {-40.5, 172}, {-43.5, 171}});
    Recipe americas{"North and South America", 219,           -54.5, 74, -169, -34.5, {53, -167.5}, {45, -100},
                    {{49.7, -125.5}},          {{49, -123.5}}};
    // These are indices into the 219 records. 182 and 183 are neighbours, so two successive points
    // both lie on the meridian.
    americas.onMeridian90W = {135, 177, 182, 183};
    r.push_back(americas);
    r.push_back({"Newfoundland", 7, 47.5, 52, -59, -53, {47.5, -59}, {48.5, -56}});
    r.push_back({"Southampton Island", 8, 63, 66, -87.5, -80, {64, -87.5}, {64.5, -84}});
    Recipe baffin{"Baffin Island", 22, 63, 73, -90, -61, {73, -87.5}, {70, -72}};
    // Longitude -90 is also this outline's western bound. Index 21 is the closing copy of index 0,
    // so 1 and 20 are the points on either side of the first one.
    baffin.onMeridian90W = {1, 20};
    r.push_back(baffin);
    Recipe victoria{"Victoria Island with Banks Island",
                    17,
                    68.5,
                    74,
                    -124,
                    -101,
                    {74, -124},
                    {71, -110},
                    {{72.5, -121}},
                    {{71, -117.5}}};
    victoria.doubledCorner = 3;
    r.push_back(victoria);
    r.push_back({"Cuba", 11, 19.5, 23.5, -84, -74, {23, -84}, {22, -79}});
    r.push_back({"Hispaniola", 6, 18, 19.5, -74, -70, {18, -74}, {19, -71}});
    r.push_back({"Kyushu", 9, 31, 34, 129.5, 131.5, {32.5, 129.5}, {32.5, 131}});
    r.push_back({"Shikoku", 8, 32.5, 34, 132, 134.5, {33, 132}, {33.7, 133.5}});
    r.push_back({"Honshu", 22, 32.5, 41.5, 131, 142, {34, 131}, {36, 138}});
    r.push_back({"Hokkaido", 14, 41.5, 45.5, 139.5, 145, {42.5, 139.5}, {43.5, 142.5}});
    r.push_back({"Sakhalin", 10, 46, 54, 141.5, 145, {46, 141.5}, {50, 142.8}});
    r.push_back({"Taiwan", 5, 23, 25.5, 120.5, 122.5, {23, 121}, {23.7, 121}});
    // Three further land masses are joined here, so the two last lists have three entries each and
    // have to stay in the same order.
    r.push_back({"Hawaii",
                 5,
                 19,
                 20,
                 -160,
                 -155.5,
                 {19.5, -156.5},
                 {19.6, -155.5},
                 {{20.75, -156.3}, {21.45, -157.95}, {22.05, -159.5}},
                 {{20.25, -156}, {21.1, -157.3}, {21.6, -158.3}}});
    r.push_back({"Luzon", 11, 13, 19, 119.5, 123.5, {16.5, 119.5}, {16, 121}});
    r.push_back({"Mindanao", 13, 5, 10, 122.5, 126.5, {7, 122.5}, {7.5, 125}});
    r.push_back({"New Guinea", 28, -10.5, -1, 131, 151, {-2, 131}, {-5, 142}});
    r.push_back({"Hainan", 6, 18, 20, 109, 111.5, {19, 109}, {19.2, 109.8}});
    r.push_back({"Sumatra", 13, -6, 6, 95, 106, {6, 95}, {0, 102}});
    Recipe borneo{"Borneo", 20, -4, 7, 108.5, 120, {1, 108.5}, {1, 114}};
    // Indices 17 and 18 are the last two points before the closing copy of {1, 108.5} at index 19.
    borneo.fixed = {{17, {2, 111.5}}, {18, {2.5, 109}}};
    r.push_back(borneo);
    return r;
  }();
  return recipes;
}

}  // namespace coastgen
