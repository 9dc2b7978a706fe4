// Leak checking of this test program: the font library that Qt's widgets load
// keeps caches it never frees; nothing of ours is matched.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
