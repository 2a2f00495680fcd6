#include <cstdio>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::fputs("usage : vxr-recomp EXE DOSSIER [module] [préfixe] [version] [--runtime DOSSIER]\n", stderr);
  return 2;
}
