// Leaks inside system libraries that widget tests load (fontconfig's caches;
// libdbus, which the xcb platform talks to); not ours. Read by
// LeakSanitizer when the tests run with it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}
