// A small program that the signing tests copy and sign: it carries a version
// block and the "VYNCC_MAIN" icon group, and ends with a known exit code so
// that a test sees it still runs after its resources were rewritten.
int main() { return 42; }
