// Leaks inside system libraries that widget tests load (fontconfig's caches);
// not ours. Read by LeakSanitizer when the tests run with it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
