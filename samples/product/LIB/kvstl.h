// SAMPLE library header of KV for STL (made up): the declarations the task
// files use. Not a working library.
#pragma once
#include <list>
#include <string>
#include <vector>
void Task(const char* name);
template <typename T> std::vector<T> ReadVector();
template <typename T> std::list<T> ReadList();
