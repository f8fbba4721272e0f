// A stand-in for the maker's flashing tool: it flashes nothing. It writes
// the arguments it was started with, one a line, and then its working
// folder as "cwd=<folder>", to the file named by VORRAK_STANDIN_RECORD, or
// to standard output when that is not set. Exit code 0.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + "\n";
  char cwd[4096];
  text += std::string("cwd=") + (getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
  const char* record = std::getenv("VORRAK_STANDIN_RECORD");
  FILE* out = record && *record ? std::fopen(record, "wb") : stdout;
  if (!out) return 1;
  std::fwrite(text.data(), 1, text.size(), out);
  if (out != stdout) std::fclose(out);
  return 0;
}
