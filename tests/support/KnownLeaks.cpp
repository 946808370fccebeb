// Linked into every test program and the picture tool; read only by the sanitizer build's leak
// checker. Each entry is a library's own leak that our code cannot free:
// - Qt keeps the flick recognizer a QPdfView registers through QScroller after the view is gone (its
//   gesture manager frees an unregistered recognizer only once a gesture of that kind has ended);
// - fontconfig keeps a buffer from matching a fallback font.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QScroller::grabGesture\n"
           "leak:libfontconfig.so\n";
}

// The table of suppressions used would be printed at every exit, and the programs print nothing.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
