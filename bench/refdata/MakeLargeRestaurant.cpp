// make_large_restaurant: writes the large benchmark restaurant as a data file for vq7sim.
//   make_large_restaurant FILE [DISHES [MODIFIERS]]
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "bench/refdata/LargeRestaurant.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: make_large_restaurant FILE [DISHES [MODIFIERS]]\n";
    return 2;
  }
  LargeRestaurantSize size;
  if (argc > 2) size.dishes = std::atoi(argv[2]);
  if (argc > 3) size.modifiers = std::atoi(argv[3]);
  std::ofstream out(argv[1], std::ios::binary);
  out << LargeRestaurantXml(size);
  if (!out) {
    std::cerr << "cannot write " << argv[1] << "\n";
    return 1;
  }
  std::cout << argv[1] << ": " << size.dishes << " dishes, " << size.modifiers << " modifiers\n";
  return 0;
}
