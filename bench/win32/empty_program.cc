// A program that does nothing: what starting any exe under Wine costs.
int main() { return 0; }
