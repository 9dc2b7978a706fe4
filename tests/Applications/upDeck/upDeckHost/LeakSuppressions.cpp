// Leak checking of this test program: the font library that Qt's widgets load
// keeps caches it never frees, and JACK's client library now and then leaves
// the Berkeley DB handles of its metadata store; nothing of ours is matched.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdb-5.3.so\n"; }
