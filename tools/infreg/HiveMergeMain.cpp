#include "HiveMerge.h"

int main(int argc, char** argv) { return RunHiveMerge(argc, argv); }
