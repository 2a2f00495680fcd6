#include <cstdio>

int main() {
  std::fputs("Error: the launcher window is not available in this build\n", stderr);
  return 1;
}
