// A large restaurant for benchmarks and load runs, in the POS simulator's data format: by default 10,000 dishes
// in nested folders and 2,000 modifiers in 200 groups, with schemes, combos, staff and the small lists.
#pragma once

#include <string>

struct LargeRestaurantSize {
  int dishes = 10000;
  int modifiers = 2000;
  int modifiersPerGroup = 10;
  int waiters = 100;
};

// The restaurant as the text of a data file for vq7sim (--data) or SimRestaurant::LoadText.
std::string LargeRestaurantXml(const LargeRestaurantSize& size = {});
