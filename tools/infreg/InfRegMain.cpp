#include "InfReg.h"

int main(int argc, char** argv) { return RunInfReg(argc, argv); }
