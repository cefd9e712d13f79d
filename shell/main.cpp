// Program entry: see shell/program.h for the run modes.
int main() { return 0; }
