// SAMPLE task file of KV for STL (made up).
// Task Vector1: given a vector of integers, output the number of its even
// elements. Use std::count_if.
#include <vector>
#include "kvstl.h"

void Solve() {
  Task("Vector1");
  std::vector<int> v = ReadVector<int>();
  // your solution here
}
