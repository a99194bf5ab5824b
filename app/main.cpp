#include <cstdio>

int main() {
  std::puts("whirlwood");
  return 0;
}
