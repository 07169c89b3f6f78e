// Stands in for a system tool that Wine lacks (copied as pnputil.exe): leaves "<its name>.ran"
// beside itself with the arguments it got, and succeeds.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::FILE* ran = std::fopen((std::string(exe) + ".ran").c_str(), "w");
  if (ran == nullptr) return 1;
  for (int i = 1; i < argc; ++i) std::fprintf(ran, "%s%s", i > 1 ? " " : "", argv[i]);
  std::fclose(ran);
  return 0;
}
