// A second TAVO process for the lock tests: opens one Vault folder with its own registry,
// prints the answer as JSON and keeps the Vault open until it exits.
#include <iostream>

#include "operations/lifecycle.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vault_open_probe <app data dir> <vault root>\n";
    return 2;
  }
  tavo::vault::VaultRegistry registry(argv[1]);
  auto opened = tavo::vault::vault_open(registry, argv[2], false);
  if (!opened) {
    std::cout << tavo::vault::to_json(opened.error()).dump() << "\n";
    return 1;
  }
  std::cout << tavo::vault::to_json(*opened).dump() << "\n";
  return 0;
}
