// SAMPLE task file of KV for STL (made up).
// Task List1: given a list of strings, output it in reverse order.
// Use reverse iterators.
#include <list>
#include <string>
#include "kvstl.h"

void Solve() {
  Task("List1");
  std::list<std::string> l = ReadList<std::string>();
  // your solution here
}
