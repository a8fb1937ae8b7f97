// The target that compiles the test binaries' shared precompiled header
// (tests/support/CMakeLists.txt); the program itself does nothing.
int main() { return 0; }
