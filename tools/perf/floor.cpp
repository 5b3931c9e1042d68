// The floor of a whole-process measurement: a C++ program that only starts and exits.
int main() { return 0; }
