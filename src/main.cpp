// Entry point of the desktop program. The window and the command surface are assembled
// in src/lib; until they exist the program only reports that it has no window yet.
#include <cstdio>

int main() {
  std::fputs("TAVO: the desktop window is not part of this build yet.\n", stderr);
  return 1;
}
