// Returns the constant 1, takes no input and touches no state.
int dummyModel() { return 1; }
